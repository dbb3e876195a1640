#pragma once

// The first frame's end: what waited for a drawn window (app/started.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::StartedSteps {
    /// The first frame's end: what waited for a drawn window, and how the
    /// start went; `ms` is the frame's time.
    static void first_frame(WendleApp& app, gui::Context& ctx, double ms);
};
using StartedSteps = Steps::StartedSteps;

} // namespace wendle_app::app
