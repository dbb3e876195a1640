#pragma once

// This computer's spell checker on Linux: the Hunspell dictionaries installed
// where Hunspell looks for them, the first found of a tag winning, and text
// cut into words as ICU cuts them.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "wendle_spell/hunspell.hpp"
#include "wendle_spell/system.hpp"

namespace wendle_spell::system {

class LinuxChecker final : public SystemChecker {
public:
    /// Over the dictionaries of `folders`, for the environment's language
    /// (`environment_language`) when one of them has it.
    LinuxChecker(std::vector<std::filesystem::path> folders, std::optional<std::string> environment);

    std::vector<std::string> available_languages() override { return m_available; }
    std::string current_language() override;
    long open_document() override { return ++m_documents; }
    void close_document(long tag) override { (void)tag; }
    /// Reads the language's dictionary; its failure is kept for `error`.
    void prepare(std::optional<std::string> const& language) override;
    std::optional<Range> next_misspelt(
        std::u16string_view text, std::size_t from, std::optional<std::string> const& language, long tag) override;
    std::optional<std::vector<std::string>> guesses(
        Range range, std::u16string_view text, std::optional<std::string> const& language, long tag) override;
    /// Only for this run: Hunspell keeps no list of its own, so the caller
    /// keeps the word.
    bool learn(std::string_view word) override;
    std::string source() override { return m_dictionary ? m_dictionary->source() : std::string(); }

    /// Why `prepare` left it without a dictionary; none when it has one.
    std::optional<std::string> const& error() const { return m_error; }

private:
    std::vector<std::filesystem::path> m_folders;
    std::vector<std::string> m_available;
    std::optional<std::string> m_environment;
    std::unique_ptr<hunspell::Hunspell> m_dictionary;
    std::optional<std::string> m_error;
    long m_documents = 0;
};

} // namespace wendle_spell::system

namespace wendle_spell::system {

/// The system dictionary of this computer for `language` (none: the
/// environment's), or why there is none. Reads files for a while.
std::variant<std::unique_ptr<Dictionary>, std::string> make_linux(std::optional<std::string> const& language);

/// The same over the dictionaries of `folders`, for an environment asking
/// for `environment`.
std::variant<std::unique_ptr<Dictionary>, std::string> make_from(std::vector<std::filesystem::path> folders,
    std::optional<std::string> environment, std::optional<std::string> const& language);

} // namespace wendle_spell::system
