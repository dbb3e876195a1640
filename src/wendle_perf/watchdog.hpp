#pragma once

// Notices a UI thread stuck inside one frame and reports, once per frame, how
// long and in which timed parts.

#include "wendle_perf/record.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_perf {

/// A thread's usage from its line in /proc/{pid}/task/{tid}/stat, with
/// `ticks_per_second` clock ticks in a second; none for a line it can't read.
std::optional<Usage> usage_from_stat(std::string_view line, double ticks_per_second);

/// Why a frame of `elapsed_s` seconds took so long, when what its thread
/// `used` meanwhile tells: the system reading the window's memory back from
/// the disk, or other programs keeping it off the processors. None when the
/// thread was busy with its own work, which its spans name.
std::optional<std::string> stall_cause(Usage const& used, double elapsed_s);

/// What the watched thread's spans and frames share with the watchdog.
struct Watch {
    std::vector<std::string_view> stack; // open spans, innermost last
    std::optional<Instant> frame_started; // none between frames
    bool reported = false;
    Usage usage_at_start; // the watched thread's, as its frame started
    int thread = 0; // the watched thread's id, 0 before one is watched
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

/// The cause of the running frame's stall, from the watched thread's usage
/// since the frame started as `now` has it; see `stall_cause`.
std::optional<std::string> stall_cause_now(std::optional<Usage> (*now)(int thread));

/// The watched thread's usage read from /proc; none where it can't be read.
std::optional<Usage> thread_usage(int thread);

/// One check of the watchdog: stuck_now, then the report outside the lock,
/// followed by the stall's cause when its thread's usage tells one.
void check_stall(StallReport report, Clock::duration limit);

/// The default stall report: one error line under the target "wendle::perf"
/// on standard error, in the log's line format.
void log_stall(std::string const& text);

/// That line, without its line feed, for a given wall-clock time.
std::string stall_log_line(std::chrono::system_clock::time_point when, std::string_view text);

} // namespace wendle_perf
