#pragma once

// Plugins' dialogs and wizards as their scripts open and close them: a
// short queue per plugin, shown one at a time by `show_plugin_dialog`.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "wendle_script/from_script.hpp"

namespace wendle_app::app {

class WendleApp;

namespace plugin_dialogs {

    /// Dialogs of one plugin waiting at once; one more is dropped, so a
    /// script opening them in a loop can't bury the window.
    inline constexpr std::size_t QUEUED_MAX = 3;
    /// Characters of a script's dialog title the dialog draws: a longer
    /// title is cut there, so it can't push the buttons off the screen.
    inline constexpr std::size_t TITLE_SHOWN = 200;
    /// `title` as the dialog draws it: its first `TITLE_SHOWN` characters,
    /// then "…" when there were more.
    std::string shown_title(std::string_view title);

    /// Queues what the script opened, unless the plugin already has
    /// `QUEUED_MAX` waiting; its handle then never hears an answer.
    void queue(WendleApp& app, std::string const& plugin, wendle_script::from_script::ShowDialog said, double now);
    /// Takes the plugin's dialog `id` away unanswered; the others keep
    /// their order.
    void close(WendleApp& app, std::string const& plugin, std::uint64_t id);
    /// Takes every dialog of a plugin that stopped away, unanswered.
    void forget(WendleApp& app, std::string const& plugin);

} // namespace plugin_dialogs

} // namespace wendle_app::app
