#pragma once

// The theme and icon pickers, the look saved to the settings, and the fonts
// the typesetter uses (app/looks.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::LooksSteps {
    /// The palette as a picker over the themes, or over the icon packs.
    static void open_theme_picker(WendleApp& app, gui::Context& ctx);
    static void open_icon_picker(WendleApp& app);
    static bool see_through_window(WendleApp const& app);
    static std::string const& wanted_theme(WendleApp const& app, gui::Context const& ctx);
    static bool save_theme(WendleApp& app, gui::Context& ctx, std::string const& name);
    static void open_folder(WendleApp& app, std::filesystem::path const& folder);
    /// The typesetter draws with these fonts from now on.
    static void use_fonts(WendleApp& app, wendle_ui::fonts::TextFonts const& fonts);
    /// The icon chooser answered (none: cancelled).
    static void icon_picked(WendleApp& app, gui::Context& ctx, std::optional<std::filesystem::path> const& picked);
};
using LooksSteps = Steps::LooksSteps;

} // namespace wendle_app::app
