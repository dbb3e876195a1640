#pragma once
// Looks a plugin adds through its manifest: inline syntaxes drawn with a
// look of their own, named colours with a value for dark themes and one for
// light themes (or another colour they take after), code languages, TeX
// macros and spelling words and dictionaries; and the checks of each.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_plugin::looks {

/// One entry of a manifest's `syntax`: text between `open` and `close` is
/// drawn with the look. Registered under the plugin's id, a slash and `name`.
struct SyntaxSpec {
    std::string name;
    std::string open;
    std::string close;
    /// A hex colour, or a plain name: one of the plugin's colours, else a
    /// colour known by that name where the text is drawn.
    std::optional<std::string> color;
    std::optional<std::string> background;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool mono = false;

    bool operator==(SyntaxSpec const&) const = default;
};

/// One entry of a manifest's `colors`. The theme knows it by the plugin's id,
/// a slash and `name`.
struct ColorSpec {
    std::string name;
    std::string label;
    /// Straight "#rgb", "#rrggbb" or "#rrggbbaa" text, as written.
    std::optional<std::string> dark;
    std::optional<std::string> light;
    /// Another of the plugin's colours, or a theme key.
    std::optional<std::string> follows;

    bool operator==(ColorSpec const&) const = default;
};

/// One entry of a manifest's `languages`: either further names of one of the
/// highlighter's own languages (`like`, nothing else given), or a small
/// lexicon of its own under `names`.
struct LanguageSpec {
    /// The first is the language's name in messages.
    std::vector<std::string> names;
    /// A built-in language whose highlighting the names share.
    std::optional<std::string> like;
    std::vector<std::string> keywords;
    std::vector<std::string> types;
    /// Words drawn like numbers.
    std::vector<std::string> constants;
    /// Marks that start a comment running to the end of the line.
    std::vector<std::string> line_comments;
    /// Opener and closer.
    std::optional<std::pair<std::string, std::string>> block_comment;
    /// Marks that open a string; the same mark closes it.
    std::vector<std::string> strings;
    bool ignore_case = false;
    /// A word in none of the lists followed by "(" is drawn as a function.
    bool calls = false;

    bool operator==(LanguageSpec const&) const = default;
};

/// The manifest's [math]: TeX macros by name, each standing for its body.
struct MathSpec {
    std::map<std::string, std::string> macros;
    bool operator==(MathSpec const&) const = default;
};

/// The manifest's [spelling]: words to take as spelt right, and Hunspell
/// dictionaries (their .aff files) in the plugin's folder.
struct SpellingSpec {
    std::vector<std::string> words;
    std::vector<std::string> dictionaries;
    bool operator==(SpellingSpec const&) const = default;
};

/// Most syntaxes and colours one plugin may declare.
inline constexpr std::size_t MAX_SYNTAXES = 16;
inline constexpr std::size_t MAX_COLORS = 32;

/// What is wrong with a plugin's syntaxes and colours: the two counts, then
/// each colour's name, label, values and `follows` in order, every ring of
/// colours that follow each other (once), then each syntax's name,
/// delimiters and colours. Every entry is checked whatever came before.
/// Empty when they are fine.
std::vector<std::string> check(std::span<SyntaxSpec const> syntaxes, std::span<ColorSpec const> colors);

/// Most languages one plugin may add, and most words all of them list.
inline constexpr std::size_t MAX_LANGUAGES = 8;
inline constexpr std::size_t MAX_LANGUAGE_WORDS = 2000;

/// What is wrong with a plugin's languages: their count, the words of all
/// of them, then each entry's names (a repeat anywhere in the plugin at
/// every repetition), words and marks. The text of `like` isn't looked up:
/// the highlighter refuses what it doesn't know. Empty when they are fine.
std::vector<std::string> check_languages(std::span<LanguageSpec const> languages);

/// 1 to 32 bytes of a-z, 0-9, "-" and "_".
bool is_plain_name(std::string_view text);

/// "#" and 3, 6 or 8 hexadecimal digits, nothing trimmed.
bool is_hex_color(std::string_view text);

/// Most math macros one plugin may add.
inline constexpr std::size_t MAX_MACROS = 64;

/// What is wrong with a plugin's math macros: their count, then each macro
/// in name order by `check_macro`. Empty when they are fine.
std::vector<std::string> check_math(std::map<std::string, std::string> const& macros);

/// The problem of one macro, none when it is fine: a name of ASCII letters
/// after at most one backslash, and a body that isn't blank and is at most
/// 512 bytes. A script's own definition is judged by it too. It can't see a
/// macro that calls itself, or two that call each other: whoever expands
/// them has to bound the expansion.
std::optional<std::string> check_macro(std::string_view name, std::string_view body);

/// What is wrong with a plugin's spelling words and dictionaries; empty
/// when they are fine. The disk isn't looked at.
std::vector<std::string> check_spelling(SpellingSpec const& spelling);

} // namespace wendle_plugin::looks
