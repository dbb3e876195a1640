#pragma once

// The settings screen: its keys, its drawing and its context
// (app/settings.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::SettingsSteps {
    static void settings_keys(WendleApp& app, gui::Context& ctx);
    static void show_settings(WendleApp& app, gui::Context& ctx);
    /// The settings screen's context.
    static wendle_ui::settings_page::SettingsEnv settings_env(WendleApp& app, gui::Context& ctx);
    /// Asks the keychain on a worker whether it keeps the key of `account`,
    /// once per opening of the screen, and takes the answer when it came.
    static void ask_key_kept(WendleApp& app, gui::Context& ctx, std::string account);
};
using SettingsSteps = Steps::SettingsSteps;

} // namespace wendle_app::app
