#pragma once

// What enabled plugins add to how notes look without running a script (inline
// syntaxes, code languages, TeX macros, spelling words and dictionaries,
// icons and drawing stamps) and the macros their scripts define. Each load
// takes back what the one before put in place; syntaxes, languages and
// macros only when they changed, so open notes aren't parsed again for
// nothing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_plugin/looks.hpp"
#include "wendle_plugin/manifest.hpp"

namespace wendle_core::markdown::syntax {
class SyntaxRegistry;
} // namespace wendle_core::markdown::syntax
namespace wendle_editor::highlight {
class Highlighter;
} // namespace wendle_editor::highlight
namespace wendle_editor::spelling {
class Speller;
} // namespace wendle_editor::spelling

namespace wendle_app::app {

struct PluginStamps;

/// One plugin's spelling words and dictionaries as last given to the spell
/// checker.
struct PluginSpelling {
    std::string plugin;
    std::filesystem::path folder;
    wendle_plugin::looks::SpellingSpec spelling;
    friend bool operator==(PluginSpelling const&, PluginSpelling const&) = default;
};

/// An enabled plugin: installed, its manifest read, and switched on or never
/// switched either way.
struct LookingPlugin {
    std::filesystem::path folder;
    wendle_plugin::manifest::Manifest const* manifest = nullptr;
};

/// Most macros one plugin's script may define.
inline constexpr std::size_t SCRIPT_MACROS = 64;

struct PluginLooks {
    /// Stands for the syntaxes, languages and macros last registered.
    std::string key;
    std::vector<PluginSpelling> spelling;
    /// The manifests' macros, plugin by plugin, by name within one.
    std::vector<std::pair<std::string, std::string>> plugin_macros;
    /// What scripts defined, by plugin, then by name.
    std::map<std::string, std::map<std::string, std::string>, std::less<>> script_macros;
    /// The TeX preamble of both, which every formula in notes and boards
    /// is laid out after.
    std::string math_macros;

    /// Makes `math_macros` again: the manifests' macros, then the scripts'
    /// by plugin and name.
    void rebuild_macros();
    /// A script's macro defined (a body) or removed (none); the warning for
    /// its log when it isn't taken, none when it is.
    std::optional<std::string> script_macro(
        std::string const& plugin, std::string const& name, std::optional<std::string> const& body);
};

namespace plugin_looks {

    /// The same text exactly when the plugins' syntaxes, languages and
    /// macros are the same, in the same order; colours and spelling don't
    /// count.
    std::string key_of(std::span<LookingPlugin const> plugins);

    /// Puts the plugins' syntaxes, languages and macros in place of those
    /// registered before, unless nothing of them changed since. Gives the
    /// problems to show, in order.
    std::vector<std::string> register_looks(PluginLooks& looks, std::span<LookingPlugin const> plugins,
        wendle_core::markdown::syntax::SyntaxRegistry& syntaxes, wendle_editor::highlight::Highlighter* highlighter);

    /// Takes in the plugins' spelling; true when it differs from what the
    /// spell checker was last given.
    bool take_spelling(PluginLooks& looks, std::span<LookingPlugin const> plugins);
    /// Hands the plugins' spelling to the speller: sources of plugins no
    /// longer listed go, each listed one is put in place.
    void give_spelling(PluginLooks const& looks, wendle_editor::spelling::Speller& speller);

    /// Largest icon file read, and largest stamps file.
    inline constexpr std::uintmax_t ICON_BYTES = 256 * 1024;
    inline constexpr std::uintmax_t STAMPS_BYTES = 4 * 1024 * 1024;

    /// Unregisters the icons `registered` names, then registers the
    /// plugins' icons from their files again, naming them there; icons
    /// left to a script are made known with the plugin icon. Gives the
    /// problems.
    std::vector<std::string> load_icons(std::vector<std::string>& registered, std::span<LookingPlugin const> plugins);

    /// The plugins' stamps libraries, a library per file, in place of
    /// `stamps`. Gives the problems.
    std::vector<std::string> load_stamps(
        std::vector<std::shared_ptr<PluginStamps const>>& stamps, std::span<LookingPlugin const> plugins);

    /// Why `file` in the plugin's folder may not be read: it isn't there,
    /// or it lies outside the folder once links are followed; none when it
    /// may. `file` is worded as the manifest wrote it.
    std::optional<std::string> outside(std::filesystem::path const& folder, std::string const& file);

} // namespace plugin_looks

} // namespace wendle_app::app
