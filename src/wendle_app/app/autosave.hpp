#pragma once

// The end of the frame as plain functions: the repaint causes as the
// performance record keeps them and the stuck and slow frame reports.

#include <optional>
#include <string>
#include <string_view>

#include "wendle_perf/record.hpp"

namespace wendle_app::app {

/// A frame this long or longer means the window didn't answer.
inline constexpr double STUCK_MS = 10'000.0;
/// Frames longer than this are reported in developer mode.
inline constexpr double SLOW_FRAME_MS = 50.0;
/// A note is announced as changed at most this often, in seconds.
inline constexpr double ANNOUNCE_EVERY = 0.25;

/// The file of a source path as a cause names it: what follows the last '/'.
std::string_view cause_file(std::string_view path);

/// "The window was stuck for … s and is answering again" for a frame of
/// `ms` milliseconds, when it was that long.
std::optional<std::string> stuck_line(double ms);

/// Whether a frame of `ms` is reported as slow at `now`, the last report
/// having been at `told`.
inline bool slow_frame_due(double ms, bool developer, double told, double now)
{
    return ms > SLOW_FRAME_MS && developer && now - told >= 1.0;
}

/// "Slow frame: … ms, … allocations (…)" with the frame's four longest parts.
std::string slow_frame_line(wendle_perf::Frame const& frame);

} // namespace wendle_app::app
