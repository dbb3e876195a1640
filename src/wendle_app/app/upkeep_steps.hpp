#pragma once

// The window's upkeep each frame: closing, staying on a screen, its place,
// focus and look (app/upkeep.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::UpkeepSteps {
    static void close_request(WendleApp& app, gui::Context& ctx);
    static void keep_on_screen(WendleApp& app, gui::Context& ctx);
    static void track_place(WendleApp& app, gui::Context& ctx);
    static void focus_changes(WendleApp& app, gui::Context& ctx);
    static void keep_look_current(WendleApp& app, gui::Context& ctx);
};
using UpkeepSteps = Steps::UpkeepSteps;

} // namespace wendle_app::app
