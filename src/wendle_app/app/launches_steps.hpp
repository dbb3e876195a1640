#pragma once

// Launches handed over from later processes and files asked for on the
// command line (app/launches.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::LaunchesSteps {
    static void later_launches(WendleApp& app, gui::Context& ctx);
    static void files_asked(WendleApp& app, gui::Context& ctx);
};
using LaunchesSteps = Steps::LaunchesSteps;

} // namespace wendle_app::app
