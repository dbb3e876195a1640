#pragma once

// Settings that name folders or templates following a move
// (app/relocate.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::RelocateSteps {
    /// The settings that name folders or templates follow a move; true when
    /// one changed.
    static bool settings_follow_all(WendleApp& app, WendleApp::Mapping const& map);
};
using RelocateSteps = Steps::RelocateSteps;

} // namespace wendle_app::app
