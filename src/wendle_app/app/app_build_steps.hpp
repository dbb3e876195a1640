#pragma once

// The numbered steps of building the application object, as the trace hears
// them (app_build.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::AppBuildSteps {
    static void trace_step(WendleApp const& app, int number, std::string_view what);
};
using AppBuildSteps = Steps::AppBuildSteps;

} // namespace wendle_app::app
