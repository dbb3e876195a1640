#pragma once

// The shortcut of a command as tab menus show it (app/strips.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::StripsSteps {
    /// The shortcut bound to a command as the menus show it; empty when unbound.
    static std::string shortcut_of(WendleApp const& app, wendle_ui::keymap::Command command);
};
using StripsSteps = Steps::StripsSteps;

} // namespace wendle_app::app
