#pragma once

// Telling plugins of events, their names and settings pages, and stopping
// them at shutdown (app/plugins.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::PluginsSteps {
    /// The installed plugin's name, else the id itself.
    static std::string plugin_display_name(WendleApp const& app, std::string const& plugin);
    /// Queues a lifecycle event for that plugin alone, whatever it hears.
    static void tell_plugin(WendleApp& app, std::string const& plugin, wendle_plugin::events::Lifecycle event);
    /// Queues an application event for that plugin alone when it hears it.
    static void tell_one_plugin(WendleApp& app, std::string const& plugin, wendle_plugin::events::Event event);
    /// Builds the plugins' settings pages again for the open settings screen.
    static void refresh_plugin_pages(WendleApp& app);
    /// Whether some plugin hears the event `name`: producers whose event
    /// costs something to make ask first.
    static bool plugins_hear(WendleApp const& app, std::string_view name);
    /// The settings pages of the plugins that have settings, in their order.
    static std::vector<std::unique_ptr<wendle_ui::settings_page::Page>> plugin_settings_pages(WendleApp& app);
    /// At most once a second (by the frame time `now`, in seconds), looks at
    /// the folders of the linked and the running plugins and reloads those
    /// whose files changed and were then left alone for a second.
    static void reload_changed_scripts(WendleApp& app, double now);
    /// Tells the user what came of each removed plugin's data going, once
    /// its worker is done.
    static void collect_removals(WendleApp& app);
    /// Stops the running plugins that hear `plugin`, which was just approved
    /// for more than they were approved to hear, until they are reviewed.
    static void stop_outdated_listeners(WendleApp& app, std::string const& plugin);
    /// What the open vault lets plugins reach of it.
    static VaultReach vault_reach(WendleApp const& app);
    /// Sends every running script its gate as it stands now, when what
    /// plugins may reach was to be worked out again (frame step 12).
    static void regate(WendleApp& app);
    /// A plugin whose folder went away (removed from a terminal): nothing of
    /// it runs or is written any more, everything it put up goes, and the
    /// user is told it was removed.
    static void plugin_gone(WendleApp& app, std::string const& plugin);
    /// Takes away the file picker the plugin's script put up, unanswered: a
    /// plugin that stopped writes nothing, whatever the user picks.
    static void close_plugin_picker(WendleApp& app, std::string const& plugin);
    // Shutdown's plugin stages (app/plugins.cpp).
    static void tell_plugins_unloading(WendleApp& app);
    static void stop_plugins(WendleApp& app);
};
using PluginsSteps = Steps::PluginsSteps;

} // namespace wendle_app::app
