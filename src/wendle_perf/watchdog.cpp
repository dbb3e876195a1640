#include "wendle_perf/watchdog.hpp"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <new>
#include <sstream>
#include <thread>

#include <pthread.h>
#include <unistd.h>

namespace wendle_perf {

namespace {

    constexpr auto CHECK_EVERY = std::chrono::seconds(2);
    constexpr auto STUCK_AFTER = std::chrono::seconds(10);

    std::atomic<bool> STARTED { false };

    [[noreturn]] void watch_forever(StallReport report)
    {
        for (;;) {
            // sleep_for resumes after interruptions until the whole time has passed.
            std::this_thread::sleep_for(CHECK_EVERY);
            check_stall(report, STUCK_AFTER);
        }
    }

    void* watchdog_main(void* report)
    {
        pthread_setname_np(pthread_self(), "wendle watchdog");
        watch_forever(reinterpret_cast<StallReport>(report));
    }

} // namespace

WatchLock& watch_lock()
{
    // Leaked on purpose: the detached watchdog may outlive static destruction.
    static WatchLock* lock = new WatchLock;
    return *lock;
}

void watch_this_thread(StallReport report)
{
    WATCHED = true;
    {
        WatchLock& lock = watch_lock();
        std::lock_guard guard(lock.mutex);
        lock.watch.thread = static_cast<int>(gettid());
    }
    if (STARTED.exchange(true))
        return;
    pthread_t thread;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // Without a thread the application simply goes on unwatched.
    (void)pthread_create(&thread, &attributes, watchdog_main, reinterpret_cast<void*>(report));
    pthread_attr_destroy(&attributes);
}

std::optional<std::string> stuck_now(Clock::duration limit)
{
    WatchLock& lock = watch_lock();
    std::lock_guard guard(lock.mutex);
    Watch& watch = lock.watch;
    if (!watch.frame_started || watch.reported)
        return std::nullopt;
    Clock::duration elapsed = Clock::now() - *watch.frame_started;
    if (elapsed < Clock::duration::zero())
        elapsed = Clock::duration::zero();
    if (elapsed < limit)
        return std::nullopt;
    watch.reported = true;

    std::string parts;
    for (std::string_view name : watch.stack) {
        if (!parts.empty())
            parts += " > ";
        parts += name;
    }
    if (parts.empty())
        parts = "nothing wendle times";
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.0f", elapsed_ms(Instant {}, Instant {} + elapsed) / 1000);
    return "The window has been stuck for " + std::string(seconds) + " s, in: " + parts;
}

std::optional<Usage> usage_from_stat(std::string_view line, double ticks_per_second)
{
    // The name in brackets may hold spaces and brackets of its own: the
    // fields that count come after the last closing one.
    std::size_t const closed = line.rfind(')');
    if (closed == std::string_view::npos || ticks_per_second <= 0)
        return std::nullopt;
    std::istringstream fields { std::string(line.substr(closed + 1)) };
    // From the third field, the state: majflt is the 12th, utime and stime
    // the 14th and 15th.
    std::string field;
    std::uint64_t pages = 0;
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    for (int at = 3; at <= 15; ++at) {
        if (!(fields >> field))
            return std::nullopt;
        std::uint64_t* const kept = at == 12 ? &pages : at == 14 ? &user : at == 15 ? &system : nullptr;
        if (!kept)
            continue;
        std::size_t used = 0;
        try {
            *kept = std::stoull(field, &used);
        } catch (std::exception const&) {
            return std::nullopt;
        }
        if (used != field.size())
            return std::nullopt;
    }
    return Usage { static_cast<double>(user) / ticks_per_second, static_cast<double>(system) / ticks_per_second,
        pages };
}

std::optional<Usage> thread_usage(int thread)
{
    if (thread <= 0)
        return std::nullopt;
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    if (!std::getline(file, line))
        return std::nullopt;
    return usage_from_stat(line, static_cast<double>(sysconf(_SC_CLK_TCK)));
}

std::optional<std::string> stall_cause(Usage const& used, double elapsed_s)
{
    // Only a stall long enough for the system's counts to mean something.
    if (!(elapsed_s >= 1.0))
        return std::nullopt;
    double const ran = used.user_s + used.system_s;
    char text[256];
    // Without room for it, the system takes back the pages a program's code
    // and files were read into, and reads each back from the disk as the
    // window touches it again: the window then runs at the disk's pace,
    // mostly waiting for it.
    if (used.pages_read >= 100) {
        std::snprintf(text, sizeof text,
            "The system read %llu pages of wendle's memory back from the disk meanwhile: this computer is short of "
            "memory",
            static_cast<unsigned long long>(used.pages_read));
        return std::string(text);
    }
    if (ran <= elapsed_s / 4) {
        std::snprintf(text, sizeof text,
            "The window's thread ran for only %.1f s of that: it waited on the system or on other programs", ran);
        return std::string(text);
    }
    return std::nullopt;
}

std::optional<std::string> stall_cause_now(std::optional<Usage> (*now)(int thread))
{
    Usage from;
    int thread = 0;
    Clock::duration elapsed {};
    {
        WatchLock& lock = watch_lock();
        std::lock_guard guard(lock.mutex);
        Watch const& watch = lock.watch;
        // Only for the frame reported stuck, not one begun since.
        if (!watch.frame_started || !watch.reported)
            return std::nullopt;
        from = watch.usage_at_start;
        thread = watch.thread;
        elapsed = Clock::now() - *watch.frame_started;
    }
    // Asked outside the lock: the UI thread's spans never wait on the system.
    std::optional<Usage> const to = now(thread);
    if (!to)
        return std::nullopt;
    return stall_cause(*to - from, elapsed_ms(Instant {}, Instant {} + elapsed) / 1000);
}

void check_stall(StallReport report, Clock::duration limit)
{
    // stuck_now releases the lock before the report runs: writing a log line
    // must never hold up the UI thread's spans.
    if (std::optional<std::string> text = stuck_now(limit)) {
        report(*text);
        if (std::optional<std::string> cause = stall_cause_now(&thread_usage))
            report(*cause);
    }
}

std::string stall_log_line(std::chrono::system_clock::time_point when, std::string_view text)
{
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
    if (micros < 0)
        micros = 0;
    std::time_t seconds = static_cast<std::time_t>(micros / 1'000'000);
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%06lldZ", utc.tm_year + 1900, utc.tm_mon + 1,
        utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<long long>(micros % 1'000'000));
    return std::string(stamp) + " ERROR wendle::perf: " + std::string(text);
}

void log_stall(std::string const& text)
{
    std::string line = stall_log_line(std::chrono::system_clock::now(), text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace wendle_perf
