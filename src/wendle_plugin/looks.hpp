#pragma once
// Looks a plugin adds through its manifest: named colours with a value for
// dark themes and one for light themes, or another colour they take after,
// and code languages.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_plugin::looks {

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

/// Most colours one plugin may declare.
inline constexpr std::size_t MAX_COLORS = 32;

/// What is wrong with a plugin's colours, in their order: the count, each
/// colour's name, label, values and `follows`, then every ring of colours
/// that follow each other, once. Empty when they are fine.
std::vector<std::string> check_colors(std::span<ColorSpec const> colors);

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
