#pragma once
// The "Formatted as you write" slide's stage: five lines of a note written
// in markdown whose marks fade and close up one after another as the text
// takes its look, then a slash menu that inserts a callout.

#include "gui/math.hpp"
#include "wendle_ui/welcome/stage.hpp"

namespace wendle_ui::welcome {

/// The stage `s` at `t` seconds.
StagePainter writing;

} // namespace wendle_ui::welcome
