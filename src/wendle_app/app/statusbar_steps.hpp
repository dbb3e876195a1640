#pragma once

// The status bar and its notices badge (app/statusbar.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::StatusbarSteps {
    static void show_status(WendleApp& app, gui::ui::Ui& ui);
    static void notices_badge(WendleApp& app, std::optional<wendle_ui::statusbar::NoticeBadge>& badge);
};
using StatusbarSteps = Steps::StatusbarSteps;

} // namespace wendle_app::app
