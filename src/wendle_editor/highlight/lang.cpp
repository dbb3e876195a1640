/*
 * Turns the words written for a language into a `Lang` and a `Lang` back into text for display.
 * `language_word` cuts out and lower-cases the word, and `Lang::named` compares it byte for byte
 * with a table of lower-case names, so raw text has to go through the first before the second.
 */
#include "wendle_editor/highlight/lang.hpp"

#include "wendle_shared/utf8.hpp"

#include <array>
#include <utility>

namespace wendle_editor::highlight {

namespace {

    // Indexed by the variant's number, so it must keep the order of `Lang::Variant`, with `Plugin`
    // last.
    constexpr std::array<std::string_view, BUILT_IN_LANGS + 1> VARIANT_NAMES { "Rust", "Python", "JavaScript",
        "TypeScript", "Tsx", "Json", "Toml", "Bash", "C", "Cpp", "Go", "Zig", "Yaml", "Plugin" };

    constexpr std::array<std::pair<std::string_view, Lang::Variant>, 36> NAMES { {
        { "rs", Lang::Rust },
        { "rust", Lang::Rust },
        { "py", Lang::Python },
        { "python", Lang::Python },
        { "python3", Lang::Python },
        { "js", Lang::JavaScript },
        { "jsx", Lang::JavaScript },
        { "mjs", Lang::JavaScript },
        { "cjs", Lang::JavaScript },
        { "javascript", Lang::JavaScript },
        { "ts", Lang::TypeScript },
        { "mts", Lang::TypeScript },
        { "cts", Lang::TypeScript },
        { "typescript", Lang::TypeScript },
        { "tsx", Lang::Tsx },
        { "json", Lang::Json },
        { "jsonc", Lang::Json },
        { "toml", Lang::Toml },
        { "sh", Lang::Bash },
        { "zsh", Lang::Bash },
        { "bash", Lang::Bash },
        { "shell", Lang::Bash },
        { "c", Lang::C },
        { "h", Lang::C },
        { "cc", Lang::Cpp },
        { "hh", Lang::Cpp },
        { "cpp", Lang::Cpp },
        { "c++", Lang::Cpp },
        { "cxx", Lang::Cpp },
        { "hpp", Lang::Cpp },
        { "hxx", Lang::Cpp },
        { "go", Lang::Go },
        { "golang", Lang::Go },
        { "zig", Lang::Zig },
        { "yml", Lang::Yaml },
        { "yaml", Lang::Yaml },
    } };

} // namespace

std::optional<Lang> Lang::named(std::string_view name)
{
    for (auto const& [text, variant] : NAMES) {
        if (text == name)
            return Lang(variant);
    }
    return std::nullopt;
}

std::string Lang::display() const
{
    // A number beyond `Plugin` takes the last name instead of reading past the array, and gets no
    // id.
    std::string text(VARIANT_NAMES[variant <= Plugin ? variant : Plugin]);
    if (variant == Plugin)
        text += "(" + std::to_string(id) + ")";
    return text;
}

std::string language_word(std::string_view info)
{
    namespace utf8 = wendle_shared::utf8;
    std::string_view trimmed = utf8::trim(info);
    size_t end = 0;
    while (end < trimmed.size()) {
        char byte = trimmed[end];
        // Both are ASCII and never occur inside a multi-byte UTF-8 sequence, so a byte test is
        // enough; white space can be wider and needs decoding. "Rust,ignore" gives "rust", and
        // "{.py}" gives an empty word.
        if (byte == '{' || byte == ',')
            break;
        auto decoded = utf8::decode(trimmed, end);
        if (utf8::is_white_space(decoded.code_point))
            break;
        end += decoded.length;
    }
    std::string word(trimmed.substr(0, end));
    // Changing only A to Z leaves multi-byte characters intact.
    for (char& byte : word) {
        if (byte >= 'A' && byte <= 'Z')
            byte = static_cast<char>(byte - 'A' + 'a');
    }
    return word;
}

} // namespace wendle_editor::highlight
