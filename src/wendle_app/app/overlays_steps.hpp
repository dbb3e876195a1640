#pragma once

// The welcome tour overlay (app/overlays.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::OverlaysSteps {
    static void show_welcome(WendleApp& app, gui::Context& ctx);
};
using OverlaysSteps = Steps::OverlaysSteps;

} // namespace wendle_app::app
