#pragma once

// Notices a UI thread stuck inside one frame and reports, once per frame, how
// long and in which timed parts.

#include "wendle_perf/record.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_perf {

/// What the watched thread's spans and frames share with the watchdog.
struct Watch {
    std::vector<std::string_view> stack; // open spans, innermost last
    std::optional<Instant> frame_started; // none between frames
    bool reported = false;
};

struct WatchLock {
    std::mutex mutex;
    Watch watch;
};

/// The process-wide watch. Never destroyed, so a watchdog still running while
/// the process exits finds it intact.
WatchLock& watch_lock();

/// Whether the calling thread's spans and frames keep the watch.
inline constinit thread_local bool WATCHED = false;

using StallReport = void (*)(std::string const& text);

/// Makes the calling thread the watched one and, on the first call in the
/// process, starts the "wendle watchdog" thread that checks it every 2 seconds
/// against a 10-second limit and hands each report to `report`. A thread that
/// cannot be started is left out silently.
void watch_this_thread(StallReport report);

/// The report of the running frame when it has lasted `limit` or longer and was
/// not reported yet; marks it reported.
std::optional<std::string> stuck_now(Clock::duration limit);

/// One check of the watchdog: stuck_now, then the report outside the lock.
void check_stall(StallReport report, Clock::duration limit);

/// The default stall report: one error line under the target "wendle::perf"
/// on standard error, in the log's line format.
void log_stall(std::string const& text);

/// That line, without its line feed, for a given wall-clock time.
std::string stall_log_line(std::chrono::system_clock::time_point when, std::string_view text);

} // namespace wendle_perf
