/*
 * Checks how a stuck frame is noticed, described and explained. Most tests run on a thread of
 * their own that sets WATCHED, opens a frame with start() and closes it with frame(). Between the
 * two, stuck_now and check_stall read the shared watch behind watch_lock(), so a long frame is
 * faked by moving frame_started back under the mutex instead of sleeping. Other tests feed fixed
 * numbers and stat lines to the functions that find a stall's cause.
 */
#include "wendle_perf/watchdog.hpp"

#include <gtest/gtest.h>

#include "support/eventually.hpp"
#include <dirent.h>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace watchdog_tests {

using namespace wendle_perf;
using namespace std::chrono_literals;

// Runs body on a new thread and waits for it, so the globals that body writes are settled once
// this returns.
template<typename F> void on_fresh_thread(F body)
{
    std::thread thread(body);
    thread.join();
}

// Moves the running frame's start back, as if it had been running that long.
void pretend_running_for(Clock::duration elapsed)
{
    // Takes the mutex itself, so callers release it first. The ASSERT leaves only this helper: the
    // calling test carries on after the failure.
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
            // 11.3 s is written as 11 s and, further down, 11.6 s as 12 s: the time is rounded to
            // the nearest second, not cut.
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
        // WATCHED isn't set on this thread, so start() and span() must leave the shared watch as
        // it was: no frame for a limit of 0 s to catch, and no open span on the stack.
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
        // The frame has only just begun, so an hour's limit reports nothing; a limit of 0 s then
        // reports the same frame.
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
        // Each entry is a thread's number. "." has no comm and is passed over; ".." leads to the
        // process's own comm, which holds the main thread's name.
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        // Fifteen characters, the longest thread name Linux keeps, so the whole name is compared.
        if (std::getline(comm, name) && name == "wendle watchdog")
            ++count;
    }
    closedir(tasks);
    return count;
}

void ignore(std::string const&) { }

// The child exits with 0 only if the first call set WATCHED and one watchdog thread exists after
// two threads asked for one. A count of -1, when the task directory can't be opened, fails the
// comparison.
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

// The stalls that set this apart: on a machine without room left, the system
// took back the pages the window's code was read into, and the window's
// thread waited 11 s for 512 of them to be read back, or spent 535 s in the
// system doing so, against 1.3 s in its own code.
TEST(Watchdog, AStallTellsTheSystemsPartFromTheWindowsOwnWork)
{
    struct Case {
        char const* what;
        Usage used;
        double elapsed_s;
        std::optional<std::string> cause;
    };
    std::string const short_of_memory
        = "The system read 512 pages of wendle's memory back from the disk meanwhile: this computer is short of "
          "memory";
    // Past the shortest stalls the pages decide first: 512 name the memory even where the thread
    // used 536.5 s of processor time, while 20 or fewer don't. Without them, 0.6 + 0.4 = 1.0 s of
    // 12 counts as waiting, and 0.5 + 9.0 = 9.5 s of 12 gives no cause.
    Case const cases[] = {
        { "the window's own work", { 11.2, 0.4, 3 }, 12.0, std::nullopt },
        { "waiting for its memory", { 1.1, 0.6, 512 }, 11.3, short_of_memory },
        { "the system busy bringing it back", { 1.3, 535.2, 512 }, 513.1, short_of_memory },
        { "the system's part of a long write, no pages read", { 0.5, 9.0, 4 }, 12.0, std::nullopt },
        { "off the processors, few pages read", { 0.6, 0.4, 20 }, 12.0,
            "The window's thread ran for only 1.0 s of that: it waited on the system or on other programs" },
        { "too short to tell", { 0.0, 0.0, 512 }, 0.5, std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(stall_cause(c.used, c.elapsed_s), c.cause) << c.what;
}

TEST(Watchdog, AThreadsUsageIsReadFromItsStatLine)
{
    // A name in brackets that holds brackets and spaces of its own.
    std::string const line = "4242 (wendle (x) y) R 1 4242 4242 0 -1 4194560 1200 0 48211 0 130 53524 0 0 20 0 56 0";
    // At 100 ticks a second, 130 and 53524 ticks become 1.3 s and 535.24 s. The fields are counted
    // from the last closing bracket, as the name holds one of its own.
    EXPECT_EQ(usage_from_stat(line, 100), (Usage { 1.3, 535.24, 48211 }));
    EXPECT_EQ(usage_from_stat("4242 (wendle) R 1 2 3", 100), std::nullopt) << "cut short";
    EXPECT_EQ(usage_from_stat("no name here", 100), std::nullopt);
    EXPECT_EQ(usage_from_stat("1 (w) R 1 1 1 0 -1 0 0 0 x 0 1 1", 100), std::nullopt) << "not a number";

    // This very thread, as the system tells it both ways.
    Usage const asked = this_thread_usage();
    std::optional<Usage> const read = thread_usage(static_cast<int>(gettid()));
    ASSERT_TRUE(read);
    // The stat line is read second but counts in whole ticks; 0.02 s allows for the part lost in
    // each of the two times.
    EXPECT_GE(read->user_s + read->system_s + 0.02, asked.user_s + asked.system_s);
    EXPECT_GE(read->pages_read, asked.pages_read);
    EXPECT_EQ(thread_usage(0), std::nullopt);
}

std::optional<Usage> paging(int thread)
{
    // Answering for one thread alone, this shows that the watch's own thread number is what gets
    // looked up.
    if (thread != 4242)
        return std::nullopt;
    return Usage { 1.3, 10.5, 48311 };
}

TEST(Watchdog, TheCauseOfTheRunningFramesStallIsFromItsStart)
{
    on_fresh_thread([] {
        WATCHED = true;
        EXPECT_EQ(stall_cause_now(&paging), std::nullopt) << "nothing between frames";
        FrameStart started = start();
        {
            WatchLock& lock = watch_lock();
            std::lock_guard guard(lock.mutex);
            lock.watch.thread = 4242;
            // Set after start(), over whatever it recorded. 48311 pages now less 100 at the start
            // leave the 48211 in the message.
            lock.watch.usage_at_start = Usage { 1.0, 0.5, 100 };
        }
        pretend_running_for(12s);
        EXPECT_EQ(stall_cause_now(&paging), std::nullopt) << "only once the frame was reported stuck";
        ASSERT_TRUE(stuck_now(10s));
        EXPECT_EQ(stall_cause_now(&paging),
            "The system read 48211 pages of wendle's memory back from the disk meanwhile: this computer is short of "
            "memory");
        (void)frame(started, 0, std::nullopt, {});
        {
            WatchLock& lock = watch_lock();
            std::lock_guard guard(lock.mutex);
            lock.watch.thread = 0;
        }
        WATCHED = false;
    });
}

} // namespace watchdog_tests
