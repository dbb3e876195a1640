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
    /// Tells the user `text` in a passing notice, logged under `what`.
    static void tell(WendleApp& app, std::string_view what, std::string const& text);
    /// A quit with changes waiting to be sent is held while they go (up to
    /// the vault's flush limit), the user told so; true when held.
    static bool hold_quit(WendleApp& app, gui::Context& ctx);
    /// Quits once a held quit's changes went or its time is up.
    static void finish_quit(WendleApp& app, gui::Context& ctx, wendle_fs::Synced& synced);
};
using LiveSteps = Steps::LiveSteps;

} // namespace wendle_app::app
