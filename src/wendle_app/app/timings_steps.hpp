#pragma once

// The notice centre's toasts above the status bar (app/timings.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::TimingsSteps {
    /// The notice centre's toasts, above the status bar (app/timings.cpp).
    static void show_notices(WendleApp& app, gui::Context& ctx);
};
using TimingsSteps = Steps::TimingsSteps;

} // namespace wendle_app::app
