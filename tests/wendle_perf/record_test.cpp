/*
 * Exercises the frame record that each thread keeps for itself. start() opens a frame, a span
 * times a named part until it is destroyed, and frame() closes the frame and files it with the
 * parts that have ended since the previous one. Record::keep takes finished frames directly, so
 * the limits on slowest and recent can be tested with made-up times. While WATCHED is set, open
 * spans are also listed by name on a stack guarded by the watch_lock() mutex, which must be held
 * to touch it.
 */
#include "wendle_perf/heap.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_perf/watchdog.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace record_tests {

using namespace wendle_perf;

// Part names are literals only: nothing built at run time can dangle in a record.
static_assert(!std::is_constructible_v<Name, char const*>);
static_assert(!std::is_constructible_v<Name, std::string>);
static_assert(!std::is_constructible_v<Name, std::string_view>);

// Thread-local records start empty on a thread of their own.
template<typename F> void on_fresh_thread(F body)
{
    std::thread thread(body);
    // Joining here keeps anything the body captured by reference alive until it has run. A failed
    // ASSERT inside the body leaves only the body, not the calling test.
    thread.join();
}

// Stands in for the counting allocator, which this test program does not link.
void pretend_allocations(std::uint64_t count, std::uint64_t bytes)
{
    ALLOCATED.count += count;
    ALLOCATED.bytes += bytes;
}

std::vector<std::string> part_names(Frame const& frame)
{
    std::vector<std::string> names;
    for (Part const& part : frame.parts)
        names.emplace_back(part.name.text());
    return names;
}

std::vector<std::string> watch_stack()
{
    WatchLock& lock = watch_lock();
    std::lock_guard guard(lock.mutex);
    // The copy is made before the guard releases the mutex, so callers compare a stable snapshot.
    return { lock.watch.stack.begin(), lock.watch.stack.end() };
}

Frame frame_of(double at, double ms)
{
    Frame frame;
    frame.at = at;
    frame.ms = ms;
    return frame;
}

// The frame made 2 + 2 + 1 + 1 = 6 allocations, yet its parts add up to 4 + 2 + 1 = 7, because the
// inner part's allocation counts for the outer one as well. Part figures must not be summed to get
// the frame's.
TEST(FrameRecord, SpansOfOneNameMergeAndCountTheirAllocations)
{
    on_fresh_thread([] {
        FrameStart started = start();
        for (int i = 0; i < 2; ++i) {
            auto parse = span("editor: parse");
            pretend_allocations(2, 100);
        }
        {
            auto outer = span("sidebar");
            pretend_allocations(1, 10);
            // Destroyed before outer, as locals go in reverse order, so its allocation falls while
            // both spans are open.
            auto inner = span("sidebar: tags");
            pretend_allocations(1, 5);
        }
        FrameFigures figures = frame(started, 1.0, std::nullopt, {});
        EXPECT_EQ(figures.allocations, 6u);

        const Frame& kept = *record().last;
        ASSERT_EQ(kept.parts.size(), 3u);
        EXPECT_EQ(kept.allocations, 6u);
        // Looks parts up by name because their order depends on measured times, which vary from
        // run to run.
        auto find = [&](std::string_view name) {
            for (const Part& part : kept.parts) {
                if (part.name.text() == name)
                    return part;
            }
            ADD_FAILURE() << name;
            // ASSERT macros need a function returning void, so a missing part is reported above
            // and a placeholder lets the remaining checks go on.
            return Part { "missing", 0, 0, 0 };
        };
        EXPECT_EQ(find("editor: parse").allocations, 4u);
        EXPECT_EQ(find("editor: parse").bytes, 200u);
        // An outer part includes its inner parts.
        EXPECT_EQ(find("sidebar").allocations, 2u);
        EXPECT_EQ(find("sidebar").bytes, 15u);
        EXPECT_EQ(find("sidebar: tags").allocations, 1u);
        for (std::size_t i = 1; i < kept.parts.size(); ++i)
            EXPECT_GE(kept.parts[i - 1].ms, kept.parts[i].ms) << "parts are slowest first";

        // Totals follow the first frame's order, slowest first.
        ASSERT_EQ(record().totals.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(record().totals[i].name, kept.parts[i].name);
            EXPECT_EQ(record().totals[i].frames, 1u);
        }
    });
}

TEST(FrameRecord, SpanOpenAcrossAFrameEndLandsInTheNextFrame)
{
    on_fresh_thread([] {
        FrameStart first = start();
        std::optional<Span> open;
        open.emplace(Name("autosave"));
        pretend_allocations(1, 8);
        (void)frame(first, 1.0, std::nullopt, {});
        EXPECT_TRUE(record().last->parts.empty());

        // A span is credited when it closes, not when it opens. This one closes after the first
        // frame has ended, so it joins the next frame's parts, as does the span below that runs
        // wholly between frames.
        open.reset();
        {
            auto between = span("images: upload");
        }
        FrameStart second = start();
        (void)frame(second, 2.0, std::nullopt, {});
        EXPECT_EQ(part_names(*record().last).size(), 2u);
        EXPECT_EQ(record().last->allocations, 0u) << "allocations count only inside the frame";
        EXPECT_EQ(record().totals.size(), 2u);
        EXPECT_EQ(record().frames, 2u);
    });
}

TEST(FrameRecord, ClosingSpansCutsTheWatchStack)
{
    on_fresh_thread([] {
        WATCHED = true;
        FrameStart started = start();
        std::optional<Span> a, b, c, again;

        a.emplace(Name("a"));
        b.emplace(Name("b"));
        EXPECT_EQ(watch_stack(), (std::vector<std::string> { "a", "b" }));
        b.reset();
        EXPECT_EQ(watch_stack(), (std::vector<std::string> { "a" }));

        // A name not on the stack leaves it alone.
        {
            // The braces release the mutex before watch_stack() takes it again further down.
            WatchLock& lock = watch_lock();
            std::lock_guard guard(lock.mutex);
            lock.watch.stack.clear();
            lock.watch.stack.push_back("x");
        }
        a.reset();
        EXPECT_EQ(watch_stack(), (std::vector<std::string> { "x" }));

        // Closing an outer span removes what is still listed above it.
        a.emplace(Name("a"));
        b.emplace(Name("b"));
        // The stack is x, a, b here; closing a cuts from its entry upwards and takes b along. When
        // b closes later its name is gone, and the stack stays as it is.
        a.reset();
        EXPECT_EQ(watch_stack(), (std::vector<std::string> { "x" }));
        b.reset();

        // The innermost of two equal names goes first.
        a.emplace(Name("a"));
        c.emplace(Name("c"));
        again.emplace(Name("a"));
        // The search runs from the top: x, a, c, a loses only its last entry. Starting from the
        // bottom would cut c and both entries named a.
        again.reset();
        EXPECT_EQ(watch_stack(), (std::vector<std::string> { "x", "a", "c" }));
        c.reset();
        a.reset();

        (void)frame(started, 1.0, std::nullopt, {});
        // No open span is called "x", so it can only have gone because ending a frame empties the
        // stack.
        EXPECT_TRUE(watch_stack().empty());
        WATCHED = false;
    });
}

TEST(FrameRecord, CausesMergeConsecutiveRepeatsAndGetAtMostFourIds)
{
    on_fresh_thread([] {
        const Cause causes[] = {
            { "app.cpp", 10 },
            { "app.cpp", 10 },
            { "tree.cpp", 3 },
            { "app.cpp", 10 },
            { "app.cpp", 11 },
            { "shell.cpp", 1 },
            { "tabs.cpp", 9 },
        };
        (void)frame(start(), 1.0, 4.5, causes);
        const Frame& kept = *record().last;
        // Only the first two causes are equal neighbours, so seven become six. The later
        // app.cpp:10 stays, since tree.cpp:3 stands between.
        EXPECT_EQ(kept.causes.size(), 6u);
        EXPECT_EQ(kept.causes[2], (Cause { "app.cpp", 10 }));
        // Ids are numbered from 1 in first-seen order and a repeated cause reuses its id, so the
        // first four causes, app.cpp:10, tree.cpp:3, app.cpp:10 and app.cpp:11, give 1, 2, 1, 3.
        EXPECT_EQ(record().recent.back().cause_ids, (std::array<std::uint16_t, 4> { 1, 2, 1, 3 }));
        EXPECT_EQ(record().cause_table.size(), 3u) << "causes past the fourth get no id";
        EXPECT_EQ(record().recent.back().before_ms, 4.5);
        EXPECT_EQ(kept.causes.front().text(), "app.cpp:10");

        const Cause later[] = { { "tree.cpp", 3 } };
        (void)frame(start(), 2.0, std::nullopt, later);
        // The table outlives the frame, so tree.cpp:3 still has id 2. Unused places hold 0, which
        // is why real ids cannot start there.
        EXPECT_EQ(record().recent.back().cause_ids, (std::array<std::uint16_t, 4> { 2, 0, 0, 0 }));
        EXPECT_EQ(record().recent.back().before_ms, std::nullopt);
    });
}

TEST(FrameRecord, SlowestKeepsTheTenSlowestFirstComeFirst)
{
    // A Record of its own, apart from the thread's, so no fresh thread is needed.
    Record record;
    for (int i = 1; i <= 10; ++i)
        record.keep(frame_of(i, 10.0 * i));
    ASSERT_EQ(record.slowest.size(), 10u);
    EXPECT_EQ(record.slowest.back().ms, 10.0);

    record.keep(frame_of(11, 10.0));
    EXPECT_EQ(record.slowest.back().at, 1.0) << "equal to the tenth is not admitted";

    // The list runs from slowest to fastest: 55 goes in behind 100, 90, 80, 70 and 60, at index 5,
    // and pushes out the frame of 10 ms.
    record.keep(frame_of(12, 55.0));
    EXPECT_EQ(record.slowest.size(), 10u);
    EXPECT_EQ(record.slowest.back().ms, 20.0) << "the former tenth is dropped";
    EXPECT_EQ(record.slowest[5].ms, 55.0);

    record.keep(frame_of(13, 55.0));
    EXPECT_EQ(record.slowest[5].at, 12.0) << "an earlier frame stays ahead of an equal later one";
    EXPECT_EQ(record.slowest[6].at, 13.0);

    record.keep(frame_of(14, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(std::isnan(record.slowest.front().ms)) << "NaN sorts above every time";
    // The total counts every kept frame, including the one that was not slow enough for the list.
    EXPECT_EQ(record.frames, 14u);
}

TEST(FrameRecord, RecentWindowHoldsTwentyThousandFramesOfTheLastMinute)
{
    Record record;
    // One frame more than the cap, at 0 to 20 seconds, so age removes nothing and only the frame
    // at 0 is dropped for count.
    for (int i = 0; i < 20'001; ++i)
        record.keep(frame_of(i * 0.001, 1.0));
    ASSERT_EQ(record.recent.size(), 20'000u);
    EXPECT_DOUBLE_EQ(record.recent.front().at, 0.001);

    // At 81 seconds the window starts at 21, and the newest earlier frame is at 20, so a single
    // frame empties the window of the rest.
    record.keep(frame_of(20.0 + 61.0, 1.0));
    ASSERT_EQ(record.recent.size(), 1u);
    EXPECT_EQ(record.recent.front().at, 81.0);

    record.keep(frame_of(141.0, 1.0));
    EXPECT_EQ(record.recent.size(), 2u) << "exactly 60 seconds apart is still recent";
    EXPECT_EQ(record.frames, 20'003u);
}

TEST(FrameRecord, StepsAreMeasuredFromTheLaunch)
{
    on_fresh_thread([] {
        Since launched = since();
        // Repeated calls return the one launch time, so steps recorded from different places share
        // a zero point.
        EXPECT_EQ(since().at, launched.at);
        launched.starting("open the vault");
        Since { Clock::now() + std::chrono::hours(1) }.starting("wait to draw");
        ASSERT_EQ(record().steps.size(), 2u);
        EXPECT_EQ(record().steps[0].label.text(), "open the vault");
        EXPECT_GE(record().steps[0].ms, 0.0);
        EXPECT_EQ(record().steps[1].ms, 0.0) << "a clock before the start reads 0";
    });
}

// The fractions used here are exact in binary, so plain equality is enough.
TEST(FrameRecord, ElapsedTimeIsMillisecondsAndNeverNegative)
{
    Instant zero {};
    EXPECT_EQ(elapsed_ms(zero, zero + std::chrono::microseconds(1500)), 1.5);
    EXPECT_EQ(elapsed_ms(zero, zero + std::chrono::seconds(3) + std::chrono::nanoseconds(250'000)), 3000.25);
    EXPECT_EQ(elapsed_ms(zero + std::chrono::seconds(1), zero), 0.0);
}

TEST(ScriptTimes, NamesAreCappedAndMaximaIgnoreNaN)
{
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    ScriptTime times;
    for (int i = 0; i < 64; ++i)
        times.part("callback " + std::to_string(i), i == 0 ? NaN : 1.0);
    // The table is full at 64 names, so a new name is dropped, while names already in it go on
    // counting below.
    times.part("one too many", 1.0);
    EXPECT_EQ(times.parts.size(), 64u);

    times.part("callback 63", 3.0);
    times.part("callback 63", NaN);
    // Callback 0 has had only NaN so far. The first real time has to replace it as the maximum,
    // though each NaN call still counts.
    times.part("callback 0", NaN);
    times.part("callback 0", 2.0);
    ScriptPart const& last = times.parts[63];
    EXPECT_EQ(last.count, 3u);
    EXPECT_EQ(last.max_ms, 3.0);
    EXPECT_EQ(times.parts[0].max_ms, 2.0);
    EXPECT_EQ(times.parts[0].count, 3u);
}

TEST(Heap, UnsetCollectIsSkipped)
{
    // COLLECT is a hook that may be left null; collect() then reports false instead of calling
    // through it.
    EXPECT_EQ(COLLECT.load(), nullptr);
    EXPECT_FALSE(collect());
}

} // namespace record_tests
