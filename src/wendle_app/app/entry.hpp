#pragma once

// The toolkit's entry points around the frame, as plain functions the
// application object runs: the raw input's edits, the window repairs'
// throttle and the line the shutdown logs.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/input.hpp"

namespace wendle_app::app {

/// The largest texture side the frame asks of the device.
inline constexpr std::size_t TEXTURE_SIDE_MAX = 2048;
/// Shutdowns longer than this are logged as a warning.
inline constexpr double SLOW_QUIT_MS = 250.0;

/// Keeps the events up to and including the first pointer press and moves
/// the rest, in order, to the end of `later`: a press and its release never
/// fall into one frame, where a widget would see a click it can't follow.
void cut_after_press(std::vector<gui::input::Event>& events, std::vector<gui::input::Event>& later);

/// The largest texture side for a device that accepts `device` (none: unknown).
std::size_t texture_side(std::optional<std::size_t> device);

/// Whether a repair last made at `last` may be made again at `now` (seconds
/// of input time): at most once a second.
inline bool repair_due(double last, double now)
{
    return now - last > 1.0;
}

/// One timed stage of the shutdown.
struct Stage {
    std::string_view name;
    double ms = 0.0;
};

/// The shutdown's log line and whether it is a warning.
struct QuitLine {
    bool slow = false;
    std::string text;
};
QuitLine quit_line(std::span<Stage const> stages);

} // namespace wendle_app::app
