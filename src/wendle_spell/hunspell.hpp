#pragma once

// Hunspell dictionaries from an affix file and the word list beside it. The
// files are read and decoded here, so the checker library only ever sees
// UTF-8 text, whatever character set the files were written in.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_shared/result.hpp"
#include "wendle_spell/dictionary.hpp"

class Hunspell;

namespace wendle_spell::hunspell {

/// Files bigger than this are refused rather than read whole.
inline constexpr std::uintmax_t MOST_BYTES = 32ull * 1024 * 1024;
/// Words longer than this get no suggestions: the library's search grows
/// fast with the length.
inline constexpr std::size_t MOST_SUGGESTED_BYTES = 360;

class Hunspell final : public Dictionary {
public:
    ~Hunspell() override;
    Hunspell(Hunspell const&) = delete;
    Hunspell& operator=(Hunspell const&) = delete;

    std::string language() const override { return m_language; }
    std::string source() const override { return m_source; }
    std::vector<bool> check(std::vector<std::string> const& words) override;
    std::vector<std::string> suggest(std::string_view word) override;
    /// Takes the word (a word list's line: the word, then "/" and its flags
    /// if it has any) into memory only; always false.
    bool learn(std::string_view word) override;

    bool spell(std::string_view word);

private:
    friend wendle_shared::Result<std::unique_ptr<Hunspell>> load(
        std::string language, std::filesystem::path const& aff);
    Hunspell(std::string language, std::string source, int affix, std::unique_ptr<::Hunspell> checker);

    std::string m_language;
    std::string m_source;
    /// The decoded affix rules the checker was made from, kept open while it
    /// lives so words added later read with the same rules.
    int m_affix = -1;
    std::unique_ptr<::Hunspell> m_checker;
};

/// The dictionary of the affix file `aff` and the ".dic" file beside it.
/// Fails with "{path}: over 32 MB", "{path}: {the system's reason}" or, for
/// rules or a word list the checker can't use, "{aff}: {what is wrong}".
wendle_shared::Result<std::unique_ptr<Hunspell>> load(std::string language, std::filesystem::path const& aff);

/// The file read whole, or the reason in the words above.
wendle_shared::Result<std::string> read_limited(std::filesystem::path const& path);

} // namespace wendle_spell::hunspell
