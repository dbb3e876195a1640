#pragma once

// The frame timings card's pieces as plain functions.

#include <span>
#include <string>

#include "gui/math.hpp"
#include "wendle_perf/record.hpp"

namespace wendle_app::app {

/// The three longest parts as the card lists them: "name 1.25, …".
std::string timing_parts(std::span<wendle_perf::Part const> parts);
/// Where the card's top-left corner goes in a window whose content is `content`.
gui::Pos2 frame_timings_place(gui::Rect const& content);

} // namespace wendle_app::app
