#pragma once

// The window's backdrop step and the see-through it keeps (app/backdrop.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::BackdropSteps {
    static void backdrop(WendleApp& app, gui::Context& ctx);
    // The backdrop's parts (app/backdrop.cpp) and the looks' (app/looks.cpp).
    static void keep_translucency(WendleApp& app, gui::Context& ctx);
};
using BackdropSteps = Steps::BackdropSteps;

} // namespace wendle_app::app
