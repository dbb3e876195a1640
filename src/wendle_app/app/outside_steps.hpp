#pragma once

// Background writes taken in and boards read again after another program
// wrote them (app/outside.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::OutsideSteps {
    /// Takes finished background writes of notes in.
    static void take_writes(WendleApp& app);
    /// Reads the board's file again as one undo step; false when it didn't
    /// read, didn't parse or holds the board already.
    static bool read_board(WendleApp& app, BoardTab& tab);
};
using OutsideSteps = Steps::OutsideSteps;

} // namespace wendle_app::app
