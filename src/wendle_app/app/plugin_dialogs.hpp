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
    /// A plugin that opens more than `CHAIN_MOST` dialogs within
    /// `CHAIN_SECONDS` (each as the one before was closed) is paused, and the
    /// user asked whether to stop it: a chain of dialogs can't hold the window.
    inline constexpr std::size_t CHAIN_MOST = 3;
    inline constexpr double CHAIN_SECONDS = 10.0;
    /// Characters of a script's dialog title the dialog draws: a longer
    /// title is cut there, so it can't push the buttons off the screen.
    inline constexpr std::size_t TITLE_SHOWN = 200;
    /// `title` as the dialog draws it: its first `TITLE_SHOWN` characters,
    /// then "…" when there were more.
    std::string shown_title(std::string_view title);

    /// Queues what the script opened, unless the plugin already has
    /// `QUEUED_MAX` waiting; its handle then never hears an answer. One too
    /// many in a chain puts wendle's question whether to stop it first.
    void queue(WendleApp& app, std::string const& plugin, wendle_script::from_script::ShowDialog said, double now);
    /// Takes the plugin's dialog `id` away unanswered; the others keep
    /// their order.
    void close(WendleApp& app, std::string const& plugin, std::uint64_t id);
    /// Takes every dialog and the file picker of a plugin that stopped away,
    /// unanswered.
    void forget(WendleApp& app, std::string const& plugin);

} // namespace plugin_dialogs

} // namespace wendle_app::app
