#include "wendle_perf/watchdog.hpp"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <new>
#include <thread>

#include <pthread.h>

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

void check_stall(StallReport report, Clock::duration limit)
{
    // stuck_now releases the lock before the report runs: writing a log line
    // must never hold up the UI thread's spans.
    if (std::optional<std::string> text = stuck_now(limit))
        report(*text);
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
