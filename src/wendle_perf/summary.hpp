#pragma once

// Figures for people read from the calling thread's record: the summary of the
// recent frames, the last frame, recent frame times and the over-budget report.

#include "wendle_perf/budget.hpp"
#include "wendle_perf/record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wendle_perf {

/// One part name's averages over the frames it ran in.
struct Average {
    Name name;
    double ms;
    double allocations;
    double bytes;
};

struct CauseCount {
    Cause cause;
    std::uint64_t count;
};

struct Point {
    double at;
    double ms;
};

struct Summary {
    std::vector<CauseCount> causes; // frames of the last 10 seconds, most frequent first
    std::vector<Point> points; // oldest first
    std::vector<Average> averages; // largest ms first
    std::vector<Frame> slowest;
    std::vector<Step> steps;
    std::vector<double> heap_series;
    std::uint64_t frames = 0;
    double median_ms = 0;
    double p95_ms = 0;
    double max_ms = 0;
    double median_before_ms = 0;
    std::uint64_t median_allocations = 0;
    std::uint32_t median_draw_calls = 0;
    std::uint64_t texture_bytes = 0;
    double per_second = 0;
    std::uint64_t heap = 0;
    std::uint64_t peak = 0;
};

/// The summary of the recent frames, `now` being the GUI's input time in seconds.
Summary summary(double now);

/// A copy of the last frame; none before the first.
std::optional<Frame> last();

/// (at, ms) of the recent frames with now - at <= span_seconds, oldest first.
std::vector<Point> recent_times(double now, double span_seconds);

/// The report line of the last frame when it took at least `budget`.
std::optional<std::string> over_budget(Budget budget);

/// "1023 B", "2 KB", "1.5 MB".
std::string byte_amount(std::uint64_t bytes);

} // namespace wendle_perf
