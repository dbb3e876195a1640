#pragma once

// How the start went: the line the log gets once the first frame is drawn,
// and the start-up and settled reports standard error gets when a
// performance budget is set.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "wendle_perf/record.hpp"

namespace wendle_app::app {

/// More than this long from launch to the first frame's end is slow.
inline constexpr double SLOW_START_MS = 1500.0;

/// The log's line about the start.
struct StartLine {
    bool slow = false;
    std::string text;
};

/// "Started: {}" (or "Slow to start: {}" when more than SLOW_START_MS passed
/// since launch) with the steps longest first, each "{label} {ms} ms" with
/// no decimals, joined by ", ".
StartLine how_starting_went(std::span<wendle_perf::Step const> steps, std::optional<double> since_launch_ms);

/// "wendle: started: {}; heap {} (most {})\n": the steps in the order they
/// were taken, with one decimal, then the heap in use and its peak.
std::string started_report(std::span<wendle_perf::Step const> steps, std::uint64_t in_use, std::uint64_t peak);

/// "wendle: settled, ten seconds on: heap {} (most {})\n".
std::string settled_report(std::uint64_t in_use, std::uint64_t peak);

} // namespace wendle_app::app
