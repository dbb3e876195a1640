#pragma once

// Following the synced vault's state from frame to frame (app/live.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::LiveSteps {
    /// Follows the synced vault's state: its notices, the changes it took
    /// in, being signed out or losing the vault, and read-only access.
    static void follow_remote_vault(WendleApp& app, gui::Context& ctx);
    /// Tabs of notes moved or renamed elsewhere follow them, told once.
    static void follow_moves(WendleApp& app, wendle_fs::Synced& synced);
};
using LiveSteps = Steps::LiveSteps;

} // namespace wendle_app::app
