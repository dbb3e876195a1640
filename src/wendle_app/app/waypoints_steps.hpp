#pragma once

// The waypoint list of a folder (app/waypoints.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::WaypointsSteps {
    /// The waypoint list of the folder holding `note`.
    static std::string waypoint_body(WendleApp const& app, std::filesystem::path const& note);
};
using WaypointsSteps = Steps::WaypointsSteps;

} // namespace wendle_app::app
