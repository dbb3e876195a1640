/*
 * Turns a plugin script's description of a command into the spec the app's command registry takes,
 * and reports why a shortcut was dropped. A bad shortcut doesn't stop the command: it is still
 * made, just without one. The slash entry and the snippet are filled in afterwards and don't
 * depend on how the shortcut fared.
 */
#include "wendle_app/app/script_commands.hpp"

#include "wendle_ui/keymap.hpp"
#include "wendle_ui/plugin_view.hpp"

#include <fmt/format.h>

namespace wendle_app::app {

std::pair<wendle_ui::commands::CommandSpec, std::optional<std::string>> script_command(std::string const& plugin,
    std::string const& display_name, std::string const& id, wendle_script::CommandInfo const& info)
{
    wendle_ui::commands::CommandSpec spec = wendle_ui::commands::CommandSpec(
        fmt::format("plugin.{}.{}", plugin, id), info.category.value_or(display_name), info.title)
                                                .from_plugin(plugin);
    std::optional<std::string> warning;
    if (info.shortcut) {
        std::optional<wendle_ui::keymap::Shortcut> parsed = wendle_ui::keymap::parse(*info.shortcut);
        // A letter written small is still that letter's key.
        if (std::string text = *info.shortcut; !parsed && !text.empty() && text.back() >= 'a' && text.back() <= 'z'
            && (text.size() == 1 || text[text.size() - 2] == '+')) {
            // Only a last letter standing alone or right after a "+" is raised, so "Ctrl+k" is
            // tried again as "Ctrl+K", while the "p" of "Up" is left as it is.
            text.back() = static_cast<char>(text.back() - 'a' + 'A');
            parsed = wendle_ui::keymap::parse(text);
        }
        if (!parsed)
            warning = fmt::format("\u201c{}\u201d isn't a shortcut wendle knows, so it has none", *info.shortcut);
        else if (wendle_ui::keymap::is_typing(*parsed))
            warning = fmt::format("\u201c{}\u201d types, or moves about, as it is, so it has no shortcut: one holds "
                                  "Ctrl (Cmd on a Mac) or Alt with its key",
                *info.shortcut);
        else
            spec.shortcut = parsed;
    }
    if (info.slash)
        spec.slash = wendle_ui::commands::Slash(*info.slash,
            info.icon ? wendle_ui::plugin_view::plugin_icon(plugin, *info.icon) : wendle_ui::icons::Icon::Plugin,
            info.keywords);
    // types() takes the spec by move and gives it back, so its result has to be assigned again.
    if (info.snippet)
        spec = std::move(spec).types(*info.snippet, info.block);
    return { std::move(spec), std::move(warning) };
}

} // namespace wendle_app::app
