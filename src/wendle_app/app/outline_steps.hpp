#pragma once

// Putting the caret on a line the outline panel picked (app/outline.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::OutlineSteps {
    /// Makes the start of `line` the only selection of the note tab at
    /// `index`, brought into view as a jump, and gives the editor the keys.
    static void place_caret_on_line(WendleApp& app, std::size_t index, std::size_t line);
};
using OutlineSteps = Steps::OutlineSteps;

} // namespace wendle_app::app
