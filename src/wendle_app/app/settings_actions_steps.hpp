#pragma once

// What the settings screen's file pickers and plugin rows ask for
// (app/settings_actions.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::SettingsActionsSteps {
    /// Puts up `ask` as the in-window picker; false when one is up already.
    static bool put_up_picker(WendleApp& app, FolderAsk ask);
    static void file_chosen(WendleApp& app, FolderAsk::For purpose, std::filesystem::path const& picked);
    /// Switches an installed plugin on or off; one with a script is only
    /// switched on once the user approves all it asks for.
    static void set_plugin_enabled(WendleApp& app, std::string const& id, bool enabled);
    /// Lets the plugin near the open encrypted vault's notes, or no longer,
    /// and writes the choices down in vaults.toml.
    static void allow_plugin_here(WendleApp& app, std::string const& id, bool allowed);
    static void plugin_setting_changed(
        WendleApp& app, gui::Context& ctx, std::string const& id, std::string const& key);
    static void reload_plugin(WendleApp& app, std::string const& id);
    /// Asks for a plugin's development folder, which `plugin_folder_chosen`
    /// links in.
    static void link_plugin_folder(WendleApp& app);
    static void plugin_folder_chosen(WendleApp& app, std::filesystem::path const& folder);
};
using SettingsActionsSteps = Steps::SettingsActionsSteps;

} // namespace wendle_app::app
