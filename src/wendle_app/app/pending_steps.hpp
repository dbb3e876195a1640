#pragma once

// Drawing the pending question and acting on its answer (app/pending.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::PendingSteps {
    /// Draws the pending dialog and acts on its answer.
    static void show_pending(WendleApp& app, gui::Context& ctx);
};
using PendingSteps = Steps::PendingSteps;

} // namespace wendle_app::app
