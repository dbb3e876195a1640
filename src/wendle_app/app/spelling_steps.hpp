#pragma once

// Keeping the speller in line with the spelling settings (app/spelling.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::SpellingSteps {
    static void spelling_upkeep(WendleApp& app, gui::Context& ctx);
};
using SpellingSteps = Steps::SpellingSteps;

} // namespace wendle_app::app
