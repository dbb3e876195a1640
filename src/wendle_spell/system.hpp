#pragma once

// The system dictionary: this computer's own spell checker behind the
// speller's dictionary interface. The checker is reached through the few
// requests below, so tests can script it and each platform brings its own.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_spell/dictionary.hpp"

namespace wendle_spell::system {

/// A stretch of a text in UTF-16 code units.
struct Range {
    std::size_t location = 0;
    std::size_t length = 0;
};

/// The requests the system dictionary makes of this computer's checker.
/// Texts are counted in UTF-16 code units, as the checker counts them.
class SystemChecker {
public:
    virtual ~SystemChecker() = default;
    /// The languages it offers, in its own order.
    virtual std::vector<std::string> available_languages() = 0;
    /// The language it checks when asked for none.
    virtual std::string current_language() = 0;
    /// Starts a document of its own for one dictionary; every request names
    /// it, and it is closed when the dictionary goes.
    virtual long open_document() = 0;
    virtual void close_document(long tag) = 0;
    /// Called once the language is settled, before any check; a checker that
    /// reads files does it here, off the window's thread.
    virtual void prepare(std::optional<std::string> const& language) { (void)language; }
    /// The first misspelt stretch of `text` at or after `from`; none when
    /// there is none.
    virtual std::optional<Range> next_misspelt(
        std::u16string_view text, std::size_t from, std::optional<std::string> const& language, long tag)
        = 0;
    /// Its guesses for the stretch; none when it has no answer.
    virtual std::optional<std::vector<std::string>> guesses(
        Range range, std::u16string_view text, std::optional<std::string> const& language, long tag)
        = 0;
    /// True when it keeps the word across runs itself.
    virtual bool learn(std::string_view word) = 0;
    /// Where its words come from, as the settings show it.
    virtual std::string source() = 0;
};

/// The language among `available` that best matches `wanted`: the same tag
/// (hyphens read as underscores, ASCII case ignored), else the first of the
/// same primary language; none when nothing matches.
std::optional<std::string> pick(std::string_view wanted, std::span<std::string const> available);

class System final : public Dictionary {
public:
    /// A dictionary over `checker` for the wanted language, or the checker's
    /// current one when nothing is wanted or nothing matches.
    System(std::unique_ptr<SystemChecker> checker, std::optional<std::string> const& wanted);
    ~System() override;
    System(System const&) = delete;
    System& operator=(System const&) = delete;

    std::string language() const override { return m_language; }
    std::string source() const override { return m_checker->source(); }
    std::vector<bool> check(std::vector<std::string> const& words) override;
    std::vector<std::string> suggest(std::string_view word) override;
    bool learn(std::string_view word) override { return m_checker->learn(word); }

private:
    std::string m_language;
    std::unique_ptr<SystemChecker> m_checker;
    long m_tag = 0;
    /// The language sent with every request; none leaves it to the checker.
    std::optional<std::string> m_value;
};

/// The language the environment asks for: the first non-empty of LC_ALL,
/// LC_MESSAGES and LANG with its codeset and modifier cut off; "C" and
/// "POSIX" read as en_US. None when all three are empty.
std::optional<std::string> environment_language(char const* lc_all, char const* lc_messages, char const* lang);

/// Why there is no system dictionary when nothing is installed.
inline constexpr std::string_view NO_DICTIONARIES
    = "no spelling dictionaries are installed (hunspell-en-us, or another hunspell- package)";

} // namespace wendle_spell::system
