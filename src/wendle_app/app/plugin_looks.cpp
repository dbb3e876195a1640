// Plugins' looks put in place of the last load's: syntaxes, languages and
// macros when they changed, spelling when it changed, icons and stamps on
// every load.

#include "wendle_app/app/plugin_looks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "wendle_app/app.hpp"
#include "wendle_app/app/plugins.hpp"
#include "wendle_app/app/stamps.hpp"
#include "wendle_core/excalidraw/library.hpp"
#include "wendle_core/markdown/syntax.hpp"
#include "wendle_editor/highlight/highlighter.hpp"
#include "wendle_editor/spelling.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/icons/registry.hpp"
#include "wendle_ui/math.hpp"
#include "wendle_ui/theme/file.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
namespace looks = wendle_plugin::looks;

// Derives `math_macros` from both lists from scratch. Nothing keeps the text in step by itself, so
// whatever changes `plugin_macros` or `script_macros` has to call this afterwards, as script_macro
// and register_looks do.
void PluginLooks::rebuild_macros()
{
    // A copy, so the scripts' macros added below don't end up in the manifests' own list. A name
    // defined twice stays in the list twice; no duplicate is dropped here.
    std::vector<wendle_ui::math::Macro> all = plugin_macros;
    for (auto const& [plugin, defined] : script_macros) {
        for (auto const& [name, body] : defined)
            all.emplace_back(name, body);
    }
    math_macros = wendle_ui::math::macros(all);
}

// Checks first and changes last: a refused definition leaves an earlier body of the same name in
// force and `math_macros` as it was.
std::optional<std::string> PluginLooks::script_macro(
    std::string const& plugin, std::string const& name, std::optional<std::string> const& body)
{
    // Makes an empty entry for a plugin not seen before, even for a removal or a refusal;
    // rebuild_macros gets nothing from an empty one.
    std::map<std::string, std::string>& defined = script_macros[plugin];
    if (!body) {
        // Removing a name that isn't defined is no error, and the preamble needn't be made again
        // for it.
        if (defined.erase(name) == 0)
            return std::nullopt;
        rebuild_macros();
        return std::nullopt;
    }
    // The limit counts names within one plugin. With 64 defined, a 65th name is refused, while a
    // new body for one of the 64 still passes.
    if (!defined.contains(name) && defined.size() >= SCRIPT_MACROS)
        return fmt::format("Math macro {}: a script defines {} at most", name, SCRIPT_MACROS);
    // The body becomes part of the preamble that goes before every formula, so an unpaired brace
    // would reach past its own macro into what follows.
    if (!wendle_ui::math::balanced_braces(*body))
        return fmt::format("Math macro {}: its braces don't pair up, so it isn't defined", name);
    defined.insert_or_assign(name, *body);
    rebuild_macros();
    return std::nullopt;
}

namespace plugin_looks {

    namespace {

        /// Each text with its length before it, so no two lists of texts
        /// write alike.
        void put_text(std::string& key, std::string_view text)
        {
            // The length is in bytes. "ab" and "c" write 2:ab;1:c; while "a" and "bc" write
            // 1:a;2:bc;, though both pairs join to the same letters.
            key += fmt::format("{}:{};", text.size(), text);
        }
        void put_maybe(std::string& key, std::optional<std::string> const& text)
        {
            // A text starts with a digit, so the dash can't be taken for one: an absent text
            // writes - and an empty one 0:;.
            if (text)
                put_text(key, *text);
            else
                key += '-';
        }
        void put_list(std::string& key, std::vector<std::string> const& texts)
        {
            // The count goes first, so an empty list still leaves a mark, [0], and "a" with "b"
            // writes [21:a;1:b;].
            key += fmt::format("[{}", texts.size());
            for (std::string const& text : texts)
                put_text(key, text);
            key += ']';
        }
        void put_flag(std::string& key, bool flag)
        {
            key += flag ? '1' : '0';
        }

    } // namespace

    // Reads the manifests alone, no files. What register_looks uses of a syntax, language or macro
    // has to be written here too: a field left out could change without anything being registered
    // again.
    std::string key_of(std::span<LookingPlugin const> plugins)
    {
        std::string key;
        for (LookingPlugin const& plugin : plugins) {
            wendle_plugin::manifest::Manifest const& manifest = *plugin.manifest;
            // Written even for a plugin that adds none of the three: an id of demo with nothing to
            // register gives 4:demo;s0l0m0. Switching such a plugin on therefore changes the key
            // as well.
            put_text(key, manifest.id.text());
            key += fmt::format("s{}", manifest.syntax.size());
            for (looks::SyntaxSpec const& syntax : manifest.syntax) {
                put_text(key, syntax.name);
                put_text(key, syntax.open);
                put_text(key, syntax.close);
                // What a colour names depends on the plugin's own colours.
                put_maybe(key, syntax.color ? std::optional(manifest.color_ref(*syntax.color)) : std::nullopt);
                put_maybe(
                    key, syntax.background ? std::optional(manifest.color_ref(*syntax.background)) : std::nullopt);
                // One character each in this fixed order, so bold and mono alone write 10001.
                for (bool const flag : { syntax.bold, syntax.italic, syntax.underline, syntax.strike, syntax.mono })
                    put_flag(key, flag);
            }
            key += fmt::format("l{}", manifest.languages.size());
            for (looks::LanguageSpec const& language : manifest.languages) {
                put_list(key, language.names);
                put_maybe(key, language.like);
                put_list(key, language.keywords);
                put_list(key, language.types);
                put_list(key, language.constants);
                put_list(key, language.line_comments);
                // The opening and closing marks are two texts in the key; a language without a
                // block comment writes a dash for each.
                put_maybe(key, language.block_comment ? std::optional(language.block_comment->first) : std::nullopt);
                put_maybe(key, language.block_comment ? std::optional(language.block_comment->second) : std::nullopt);
                put_list(key, language.strings);
                put_flag(key, language.ignore_case);
                put_flag(key, language.calls);
            }
            key += fmt::format("m{}", manifest.math.macros.size());
            for (auto const& [name, body] : manifest.math.macros) {
                put_text(key, name);
                put_text(key, body);
            }
        }
        return key;
    }

    // Compares keys first, then replaces macros, syntaxes and languages in turn. One entry that
    // can't be taken is reported and skipped, and the others still go in.
    std::vector<std::string> register_looks(PluginLooks& looks, std::span<LookingPlugin const> plugins,
        wendle_core::markdown::syntax::SyntaxRegistry& syntaxes, wendle_editor::highlight::Highlighter* highlighter)
    {
        namespace syntax = wendle_core::markdown::syntax;
        std::string key = key_of(plugins);
        // An unchanged key gives no problems either, so a broken macro is told when the looks
        // change and not again on every load.
        if (key == looks.key)
            return {};
        looks.key = std::move(key);
        std::vector<std::string> problems;

        // Just the manifests' macros go. Those in `script_macros` stay, and the rebuild below puts
        // them after the new ones.
        looks.plugin_macros.clear();
        for (LookingPlugin const& plugin : plugins) {
            for (auto const& [name, body] : plugin.manifest->math.macros) {
                if (!wendle_ui::math::balanced_braces(body)) {
                    problems.push_back(fmt::format("{}: math macro {}: its braces don't pair up, so it isn't defined",
                        plugin.manifest->name, name));
                    continue;
                }
                looks.plugin_macros.emplace_back(name, body);
            }
        }
        // Once, after the last plugin, and also when no macro is left, so that the old ones leave
        // the preamble.
        looks.rebuild_macros();

        // Built-in syntaxes have no "/" in their ids; every plugin's has.
        syntaxes.unregister_where([](std::string_view id) { return id.find('/') != std::string_view::npos; });
        // Unlike the syntaxes, languages aren't told apart by id: the test accepts each one it is
        // handed.
        if (highlighter)
            highlighter->unregister_where([](std::string_view, auto const&) { return true; });
        for (LookingPlugin const& plugin : plugins) {
            wendle_plugin::manifest::Manifest const& manifest = *plugin.manifest;
            std::string const id = manifest.id.text();
            for (looks::SyntaxSpec const& spec : manifest.syntax) {
                // Colours go through the plugin's own manifest, just as key_of writes them, so a
                // colour that resolves differently is registered again.
                syntax::Look look { .color = spec.color ? std::optional(manifest.color_ref(*spec.color)) : std::nullopt,
                    .background = spec.background ? std::optional(manifest.color_ref(*spec.background)) : std::nullopt,
                    .bold = spec.bold,
                    .italic = spec.italic,
                    .underline = spec.underline,
                    .strike = spec.strike,
                    .mono = spec.mono };
                // The slash put into the id here is what the next registration finds the syntax
                // by. Without it the syntax would stay after its plugin is switched off.
                syntaxes.register_syntax(
                    std::make_shared<syntax::Delimited>(id + "/" + spec.name, spec.open, spec.close, std::move(look)));
            }
            // Syntaxes don't need the highlighter and are registered by now; languages do.
            if (!highlighter)
                continue;
            for (looks::LanguageSpec const& spec : manifest.languages) {
                if (auto const added = highlighter->add_language(id, spec); !added)
                    problems.push_back(fmt::format("{}: {}", manifest.name, added.error().message()));
            }
        }
        return problems;
    }

    // Builds the list afresh and compares it whole with the one kept, order and folders included.
    // Words and dictionary names are compared, not what the dictionary files hold.
    bool take_spelling(PluginLooks& looks, std::span<LookingPlugin const> plugins)
    {
        std::vector<PluginSpelling> now;
        for (LookingPlugin const& plugin : plugins) {
            looks::SpellingSpec const& spelling = plugin.manifest->spelling;
            // A plugin that gives neither is left out, so switching it on or off doesn't count as
            // a change.
            if (!spelling.words.empty() || !spelling.dictionaries.empty())
                now.push_back({ plugin.manifest->id.text(), plugin.folder, spelling });
        }
        if (now == looks.spelling)
            return false;
        looks.spelling = std::move(now);
        return true;
    }

    // Works from `looks.spelling`, so take_spelling has to run before it.
    void give_spelling(PluginLooks const& looks, wendle_editor::spelling::Speller& speller)
    {
        for (std::string const& source : speller.sources()) {
            // Sources are matched by plugin id, so a source under a name that isn't in the list is
            // removed, whoever added it.
            if (std::ranges::none_of(
                    looks.spelling, [&](PluginSpelling const& given) { return given.plugin == source; }))
                speller.remove_source(source);
        }
        for (PluginSpelling const& given : looks.spelling) {
            std::vector<std::string> dictionaries;
            for (std::string const& aff : given.spelling.dictionaries)
                dictionaries.push_back((given.folder / aff).string());
            speller.add_source(given.plugin, given.spelling.words, dictionaries);
        }
    }

    // Compares real paths part by part, not as text. With the folder /p/demo, the file
    // ../demo2/a.png resolves to /p/demo2/a.png: demo and demo2 differ, so it is refused, though
    // the one text begins with the other.
    std::optional<std::string> outside(fs::path const& folder, std::string const& file)
    {
        std::error_code failed;
        // The folder is resolved too, as it may be a link itself; against its unresolved path, its
        // own files would seem to lie elsewhere.
        fs::path const root = fs::canonical(folder, failed);
        if (failed)
            return fmt::format("there's no {}", file);
        fs::path const real = fs::canonical(folder / file, failed);
        if (failed)
            return fmt::format("there's no {}", file);
        auto const [left, right] = std::ranges::mismatch(root, real);
        // Stopping before the folder's end means one of its parts has no match in the file's path.
        if (left != root.end())
            return fmt::format("{} isn't in its folder", file);
        return std::nullopt;
    }

    namespace {

        /// The file's size, when it can be told, is at most `limit`.
        bool within(fs::path const& path, std::uintmax_t limit)
        {
            std::error_code failed;
            std::uintmax_t const size = fs::file_size(path, failed);
            // A size that can't be told passes, and reading the file then gives the real error. A
            // file of exactly `limit` bytes passes too.
            return failed || size <= limit;
        }

    } // namespace

    // Reads the images again on each load, so a changed image is taken up even when its manifest
    // stayed the same.
    std::vector<std::string> load_icons(std::vector<std::string>& registered, std::span<LookingPlugin const> plugins)
    {
        using wendle_ui::icons::Icon;
        // Empties the list while taking its icons back; from here on it gains just the names that
        // register in this load.
        for (std::string const& name : std::exchange(registered, {}))
            wendle_ui::icons::unregister(name);
        std::vector<std::string> problems;
        for (LookingPlugin const& plugin : plugins) {
            wendle_plugin::manifest::Manifest const& manifest = *plugin.manifest;
            std::string const id = manifest.id.text();
            wendle_ui::icons::name_source(id, manifest.name);
            for (wendle_plugin::manifest::IconSpec const& spec : manifest.icons) {
                std::string const full = fmt::format("{}.{}", id, spec.name);
                // There is no image to take back later, so the name isn't added to `registered`.
                if (!spec.file) {
                    (void)Icon::named(full, Icon::Plugin);
                    continue;
                }
                // The checks run from here to the registration and stop at the first problem, so
                // an icon gives one message at most. The place comes before size and content: a
                // file that leads out of the folder isn't opened.
                std::optional<std::string> problem = outside(plugin.folder, *spec.file);
                fs::path const path = plugin.folder / *spec.file;
                if (!problem && !within(path, ICON_BYTES))
                    problem = fmt::format("its image is over {} KB", ICON_BYTES / 1024);
                if (!problem) {
                    wendle_shared::Result<std::string> const bytes = wendle_fs::io::read_file(path);
                    if (!bytes) {
                        problem = bytes.error().message();
                    } else if (auto const made = wendle_ui::icons::register_icon(full, *bytes, spec.tint, Icon::Plugin);
                               !made) {
                        problem = made.error().message();
                    } else {
                        registered.push_back(full);
                    }
                }
                if (problem)
                    problems.push_back(fmt::format("{}: icon “{}”: {}", manifest.name, spec.name, *problem));
            }
        }
        return problems;
    }

    // Collects the new libraries aside and swaps them in at the end. They are shared and constant,
    // so whoever still holds one of the old ones keeps it whole.
    std::vector<std::string> load_stamps(
        std::vector<std::shared_ptr<PluginStamps const>>& stamps, std::span<LookingPlugin const> plugins)
    {
        std::vector<std::shared_ptr<PluginStamps const>> now;
        std::vector<std::string> problems;
        for (LookingPlugin const& plugin : plugins) {
            wendle_plugin::manifest::Manifest const& manifest = *plugin.manifest;
            if (manifest.stamps.empty())
                continue;
            // With the folder itself gone, each file would give the same complaint, so the plugin
            // is passed over without a word.
            std::error_code failed;
            (void)fs::canonical(plugin.folder, failed);
            if (failed)
                continue;
            for (wendle_plugin::manifest::StampSpec const& spec : manifest.stamps) {
                std::optional<std::string> problem = outside(plugin.folder, spec.file);
                fs::path const path = plugin.folder / spec.file;
                if (!problem && !within(path, STAMPS_BYTES))
                    problem = fmt::format("{} is over {} MB", spec.file, STAMPS_BYTES / (1024 * 1024));
                if (!problem) {
                    wendle_shared::Result<std::string> const text = wendle_fs::io::read_file(path);
                    if (!text) {
                        problem = fmt::format("{}: {}", spec.file, text.error().message());
                    } else if (!wendle_shared::utf8::is_valid(*text)) {
                        // Checked before parsing, so the parser gets valid UTF-8 alone.
                        problem = fmt::format("{}: it isn't UTF-8 text", spec.file);
                    } else if (auto items = wendle_core::excalidraw::library(*text); !items) {
                        problem = items.error().message();
                    } else {
                        now.push_back(std::make_shared<PluginStamps const>(
                            PluginStamps { manifest.id.text(), manifest.name, std::move(*items) }));
                    }
                }
                if (problem)
                    problems.push_back(fmt::format("{}: stamps: {}", manifest.name, *problem));
            }
        }
        // Replaced even when nothing was read, so the stamps of plugins switched off or removed
        // go.
        stamps = std::move(now);
        return problems;
    }

} // namespace plugin_looks

/// Turns the enabled plugins' manifests into registrations in place of the
/// last load's, and shows what couldn't be registered.
void WendleApp::load_plugin_looks()
{
    trace("load_plugin_looks");
    // Holds pointers to the manifests in `m_plugins.installed`, so that list mustn't change until
    // the last step below is done.
    std::vector<LookingPlugin> enabled;
    for (wendle_plugin::installed::Installed const& plugin : m_plugins.installed) {
        if (!plugin.manifest)
            continue;
        std::string const& id = plugin.manifest->id.text();
        // A plugin without an entry in the grants counts as on, the same rule as Plugins::is_on.
        if (!m_plugins.grants.plugins.contains(id) || m_plugins.grants.is_enabled(id))
            enabled.push_back({ plugin.path, &*plugin.manifest });
    }
    // The theme knows plugins' colours by name: a syntax of a plugin
    // installed since it was loaded is drawn in its own.
    wendle_ui::theme::attach_plugins(m_theme, m_config_dir);
    PluginLooks& looks = m_plugins.looks;
    // take_spelling stands first so that it runs without a speller too: `looks.spelling` is then
    // up to date even with nobody to hand it to.
    if (plugin_looks::take_spelling(looks, enabled) && m_spelling.speller)
        plugin_looks::give_spelling(looks, *m_spelling.speller);
    // Flashed with the frame's time: stamped zero, they would be over before
    // the window showed them.
    std::vector<std::string> problems
        = plugin_looks::register_looks(looks, enabled, m_registries.syntaxes, m_highlighter.get());
    for (std::string const& problem : plugin_looks::load_icons(m_plugins.icons, enabled))
        problems.push_back(problem);
    for (std::string const& problem : plugin_looks::load_stamps(m_plugins.stamps, enabled))
        problems.push_back(problem);
    for (std::string const& problem : problems)
        flash(problem, m_now);
}

} // namespace wendle_app::app
