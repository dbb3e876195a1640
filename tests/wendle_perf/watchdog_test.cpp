#include "wendle_perf/watchdog.hpp"

#include <gtest/gtest.h>

#include "support/eventually.hpp"
#include <dirent.h>
#include <fstream>
#include <thread>

namespace watchdog_tests {

using namespace wendle_perf;
using namespace std::chrono_literals;

template<typename F> void on_fresh_thread(F body)
{
    std::thread thread(body);
    thread.join();
}

// Moves the running frame's start back, as if it had been running that long.
void pretend_running_for(Clock::duration elapsed)
{
    WatchLock& lock = watch_lock();
    std::lock_guard guard(lock.mutex);
    ASSERT_TRUE(lock.watch.frame_started.has_value());
    *lock.watch.frame_started -= elapsed;
}

TEST(Watchdog, ReportsAStuckFrameOnceWithItsOpenSpans)
{
    on_fresh_thread([] {
        WATCHED = true;
        EXPECT_EQ(stuck_now(0s), std::nullopt) << "nothing before the first frame";

        FrameStart first = start();
        {
            auto a = span("a");
            auto b = span("b");
            EXPECT_EQ(stuck_now(10s), std::nullopt);
            pretend_running_for(11s + 300ms);
            EXPECT_EQ(stuck_now(10s), "The window has been stuck for 11 s, in: a > b");
            EXPECT_EQ(stuck_now(10s), std::nullopt) << "once per frame";
            pretend_running_for(30s);
            EXPECT_EQ(stuck_now(10s), std::nullopt);
        }
        (void)frame(first, 1.0, std::nullopt, {});
        EXPECT_EQ(stuck_now(0s), std::nullopt) << "nothing between frames";

        FrameStart second = start();
        pretend_running_for(11s + 600ms);
        EXPECT_EQ(stuck_now(10s), "The window has been stuck for 12 s, in: nothing wendle times");
        (void)frame(second, 2.0, std::nullopt, {});

        FrameStart third = start();
        {
            auto outer = span("editor: layout");
            EXPECT_EQ(stuck_now(0s), "The window has been stuck for 0 s, in: editor: layout") << "a new frame re-arms";
        }
        (void)frame(third, 3.0, std::nullopt, {});
        WATCHED = false;
    });
}

TEST(Watchdog, UnwatchedThreadsLeaveTheWatchAlone)
{
    on_fresh_thread([] {
        FrameStart started = start();
        auto part = span("sidebar");
        EXPECT_EQ(stuck_now(0s), std::nullopt);
        WatchLock& lock = watch_lock();
        std::lock_guard guard(lock.mutex);
        EXPECT_TRUE(lock.watch.stack.empty());
        (void)started;
    });
}

std::vector<std::string> REPORTS;
bool LOCK_WAS_FREE = false;

void remember(std::string const& text)
{
    REPORTS.push_back(text);
    WatchLock& lock = watch_lock();
    LOCK_WAS_FREE = lock.mutex.try_lock();
    if (LOCK_WAS_FREE)
        lock.mutex.unlock();
}

TEST(Watchdog, ReportIsCalledOutsideTheLock)
{
    REPORTS.clear(); // an earlier run's
    on_fresh_thread([] {
        WATCHED = true;
        FrameStart started = start();
        check_stall(remember, 1h);
        EXPECT_TRUE(REPORTS.empty());
        check_stall(remember, 0s);
        ASSERT_EQ(REPORTS.size(), 1u);
        EXPECT_TRUE(LOCK_WAS_FREE);
        (void)frame(started, 0, std::nullopt, {});
        WATCHED = false;
    });
}

int watchdog_threads()
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (dirent* entry = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == "wendle watchdog")
            ++count;
    }
    closedir(tasks);
    return count;
}

void ignore(std::string const&) { }

TEST(Watchdog, OnlyTheFirstWatchStartsAThread)
{
    // In a child process, so the watchdog does not outlive this test.
    EXPECT_EXIT(
        {
            watch_this_thread(ignore);
            bool first_watched = WATCHED;
            std::thread other([] { watch_this_thread(ignore); });
            other.join();
            (void)wendle_test::eventually([] { return watchdog_threads() != 0; });
            std::exit(first_watched && watchdog_threads() == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Watchdog, StallLogLine)
{
    auto when = std::chrono::system_clock::time_point {} + std::chrono::microseconds(1'797'500'000'000'042);
    EXPECT_EQ(stall_log_line(when, "The window has been stuck for 11 s, in: a > b"),
        "2026-12-17T09:33:20.000042Z ERROR wendle::perf: The window has been stuck for 11 s, in: a > b");
}

} // namespace watchdog_tests
