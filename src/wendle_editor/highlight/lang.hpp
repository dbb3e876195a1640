#pragma once
// The languages code is coloured in: thirteen with a grammar of their own and
// those plugins add, and the names fences and files give them.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace wendle_editor::highlight {

/// A code language. The variant numbers go into highlight keys, so their
/// order is fixed.
struct Lang {
    enum Variant : uint8_t {
        Rust = 0,
        Python = 1,
        JavaScript = 2,
        TypeScript = 3,
        Tsx = 4,
        Json = 5,
        Toml = 6,
        Bash = 7,
        C = 8,
        Cpp = 9,
        Go = 10,
        Zig = 11,
        Yaml = 12,
        /// A language a plugin registered, told apart by `id`.
        Plugin = 13,
    };

    constexpr Lang(Variant v = Rust)
        : variant(v)
    {
    }
    static constexpr Lang plugin(uint32_t id)
    {
        Lang lang(Plugin);
        lang.id = id;
        return lang;
    }

    /// The built-in language a lower-case name stands for exactly (no
    /// trimming, no case folding); plugin names are not consulted.
    static std::optional<Lang> named(std::string_view name);

    bool is_plugin() const { return variant == Plugin; }
    /// "Rust", ..., "Plugin(3)".
    std::string display() const;

    bool operator==(Lang const&) const = default;
    friend std::ostream& operator<<(std::ostream& out, Lang const& lang) { return out << lang.display(); }

    Variant variant;
    /// Only meaningful for `Plugin`; 0 otherwise.
    uint32_t id = 0;
};

inline constexpr size_t BUILT_IN_LANGS = 13;

/// The word of a fence info string or a file's language name that names its
/// language: trimmed of white space, up to the first white space, "{" or ",",
/// ASCII letters lower-cased. Empty when there is none.
std::string language_word(std::string_view info);

} // namespace wendle_editor::highlight
