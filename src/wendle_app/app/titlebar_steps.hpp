#pragma once

// The plugins' items in the title bar (app/titlebar.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::TitlebarSteps {
    static void title_plugin_items(WendleApp& app);
};
using TitlebarSteps = Steps::TitlebarSteps;

} // namespace wendle_app::app
