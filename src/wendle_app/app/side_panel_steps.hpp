#pragma once

// The side panel, its bodies and its picker (app/side_panel.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::SidePanelSteps {
    static void show_side_panel(WendleApp& app, gui::ui::Ui& ui);
    static void show_notices_body(WendleApp& app, gui::ui::Ui& ui, gui::Rect const& body);
    /// Draws the shown panel's body below its header for the note in front.
    static void show_panel_body(WendleApp& app, gui::ui::Ui& ui, gui::Rect const& body, std::string const& id,
        std::shared_ptr<wendle_ui::side_panel::Panel> const& panel);
    /// The built-in side panels get the bodies that draw them (app/side_panel.cpp).
    static void give_panel_bodies(WendleApp& app);
    static void show_panel_picker(WendleApp& app, gui::Context& ctx);
};
using SidePanelSteps = Steps::SidePanelSteps;

} // namespace wendle_app::app
