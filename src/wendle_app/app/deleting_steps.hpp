#pragma once

// The undo notice of items moved to Recently deleted (app/deleting.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::DeletingSteps {
    /// Posts a notice shown for five seconds whose button puts the entries back.
    static void post_undo(WendleApp& app, std::string text, std::string label, std::vector<std::string> ids);
};
using DeletingSteps = Steps::DeletingSteps;

} // namespace wendle_app::app
