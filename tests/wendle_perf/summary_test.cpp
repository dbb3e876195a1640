/*
 * Checks what is computed from a thread's frame record: summary() condenses the recent frames into
 * percentiles, rates, causes and averages, and over_budget() words one line about the last frame.
 * The tests either pass whole frames to keep() or push entries straight into recent when only
 * those matter. Times are passed in as seconds rather than read from a clock, so the windows of
 * the last seconds can be hit exactly. Each case needs a fresh thread, since the record is
 * thread-local and would carry frames over.
 */
#include "wendle_perf/summary.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace summary_tests {

using namespace wendle_perf;

template<typename F> void on_fresh_thread(F body)
{
    std::thread thread(body);
    thread.join();
}

// Makes an entry for recent directly. Going around keep() means that nothing is trimmed by age and
// that the slowest list and the totals stay empty.
Kept kept_at(double at, double ms)
{
    return { std::nullopt, at, ms, 0, 0, 0, {}, 0 };
}

// With no frames there is no middle element to pick and nothing to divide by, so each figure has
// to fall back to zero.
TEST(Summary, NoFramesGivesZerosAndEmptyLists)
{
    on_fresh_thread([] {
        Summary s = summary(5.0);
        EXPECT_EQ(s.median_ms, 0);
        EXPECT_EQ(s.p95_ms, 0);
        EXPECT_EQ(s.max_ms, 0);
        EXPECT_EQ(s.median_before_ms, 0);
        EXPECT_EQ(s.median_allocations, 0u);
        EXPECT_EQ(s.median_draw_calls, 0u);
        EXPECT_EQ(s.per_second, 0);
        EXPECT_TRUE(s.causes.empty());
        EXPECT_TRUE(s.points.empty());
        EXPECT_TRUE(s.heap_series.empty());
        EXPECT_EQ(last(), std::nullopt);
        EXPECT_EQ(over_budget(Budget { 0 }), std::nullopt);
    });
}

TEST(Summary, PercentilesAndMediansOfTheRecentFrames)
{
    on_fresh_thread([] {
        // Kept out of order, so the sort is what puts 51 in the middle.
        for (int i = 100; i >= 1; --i) {
            Frame frame;
            frame.at = (100 - i) * 0.1;
            frame.ms = i;
            frame.allocations = static_cast<std::uint64_t>(i) * 2;
            frame.heap = static_cast<std::uint64_t>(i);
            if (i % 4 != 0)
                frame.before_ms = i;
            record().keep(std::move(frame));
        }
        // Paint figures are put into entries already kept, as a paint pass does. Texture bytes are
        // summed, 100 + 23, whereas one frame with draw calls among a hundred cannot move the
        // median from 0.
        record().recent[3].draw_calls = 7;
        record().recent[3].texture_bytes = 100;
        record().recent[4].texture_bytes = 23;
        Summary s = summary(100.0);
        // A percentile is the element at (n - 1) * p, rounded, counting from 0. For 100 frames
        // that is 49.5, so 50, which holds 51; and 94.05, so 94, which holds 95.
        EXPECT_EQ(s.median_ms, 51);
        EXPECT_EQ(s.p95_ms, 95);
        EXPECT_EQ(s.max_ms, 100);
        EXPECT_EQ(s.median_allocations, 102u);
        EXPECT_EQ(s.median_draw_calls, 0u);
        EXPECT_EQ(s.texture_bytes, 123u);
        EXPECT_EQ(s.frames, 100u);
        ASSERT_EQ(s.points.size(), 100u);
        EXPECT_EQ(s.points.front().ms, 100);
        // The series keeps recording order, oldest first, and the last frame kept had i = 1.
        EXPECT_EQ(s.heap_series.back(), 1.0);
        EXPECT_EQ(s.slowest.size(), 10u);
    });
    on_fresh_thread([] {
        Frame one;
        one.ms = 7;
        record().keep(one);
        Summary s = summary(0);
        EXPECT_EQ(s.median_ms, 7);
        EXPECT_EQ(s.p95_ms, 7);
        EXPECT_EQ(s.max_ms, 7);
    });
    on_fresh_thread([] {
        for (std::optional<double> before :
            { std::optional(3.0), std::optional(5.0), std::optional<double>(), std::optional(9.0) }) {
            Frame frame;
            frame.before_ms = before;
            record().keep(frame);
        }
        // The frame without a value is left out, so the median is taken over 3, 5 and 9.
        EXPECT_EQ(summary(0).median_before_ms, 5);
    });
}

// With < alone NaN has no place in the order, and sorting by such a comparison is undefined. A
// total order puts this NaN above every number, so it shows up in the high percentiles and leaves
// the median usable.
TEST(Summary, TimesSortUnderTheTotalOrderOfDoubles)
{
    on_fresh_thread([] {
        for (double ms : { 3.0, std::numeric_limits<double>::quiet_NaN(), -1.0, 1e300, -0.0, 0.5 })
            record().recent.push_back(kept_at(0, ms));
        Summary s = summary(0);
        // Sorted: -1, -0, 0.5, 3, 1e300, NaN; positions 3 (of 2.5) and 5 (of 4.75).
        EXPECT_EQ(s.median_ms, 3.0);
        EXPECT_TRUE(std::isnan(s.p95_ms));
        EXPECT_TRUE(std::isnan(s.max_ms));
    });
}

TEST(Summary, FramesPerSecondOverTheLastTenSeconds)
{
    const struct {
        double now;
        int older; // frames more than ten seconds before now
        int lately; // frames within the last ten seconds
        // Frames in the window are divided by its length, which is ten seconds or the time since
        // the start if shorter, but at least one second. So 200 frames at 4.0 give 50, and 30
        // frames at 0.5 give 30 rather than 60.
        double expected;
    } cases[] = {
        { 0.5, 0, 30, 30.0 / 1.0 },
        { 4.0, 0, 200, 50.0 },
        { 100.0, 600, 600, 60.0 },
    };
    for (auto const& c : cases) {
        on_fresh_thread([&] {
            // The last of the 600 falls at now - 10.05, just outside the window.
            for (int i = 0; i < c.older; ++i)
                record().recent.push_back(kept_at(c.now - 40.0 + i * 0.05, 1.0));
            // Spreads the frames evenly from now backwards, stopping one step short of the
            // window's start, so none falls on the edge or before time 0.
            for (int i = 0; i < c.lately; ++i)
                record().recent.push_back(kept_at(c.now - std::min(c.now, 10.0) * i / c.lately, 1.0));
            EXPECT_DOUBLE_EQ(summary(c.now).per_second, c.expected) << c.now;
        });
    }
}

TEST(Summary, CausesOfTheLastTenSecondsMostFrequentFirst)
{
    on_fresh_thread([] {
        const Cause a { "app.cpp", 1 }, b { "tree.cpp", 2 }, c { "tabs.cpp", 3 };
        auto keep = [](double at, std::vector<Cause> causes) {
            Frame frame;
            frame.at = at;
            frame.causes = std::move(causes);
            record().keep(std::move(frame));
        };
        keep(0.0, { c, c, c }); // older than ten seconds when summarised
        keep(11.0, { a, b, a });
        keep(12.0, { b });
        keep(13.0, { a });
        keep(14.0, { b });
        Summary s = summary(20.0);
        ASSERT_EQ(s.causes.size(), 2u);
        // a and b both count 3; a was seen first among them.
        EXPECT_EQ(s.causes[0].cause, a);
        EXPECT_EQ(s.causes[0].count, 3u);
        EXPECT_EQ(s.causes[1].cause, b);
        EXPECT_EQ(s.causes[1].count, 3u);
        // Seven seconds before 20 is 13, and the frame at exactly 13 is still included.
        EXPECT_EQ(recent_times(20.0, 7.0).size(), 2u);
        EXPECT_EQ(recent_times(20.0, 7.0).front().at, 13.0);
    });
}

TEST(Summary, AveragesPerFrameTheNameRanIn)
{
    on_fresh_thread([] {
        Frame first;
        first.parts = { { "editor: parse", 4.0, 10, 1000 }, { "sidebar", 1.0, 1, 1 } };
        record().keep(first);
        Frame second;
        second.parts = { { "editor: parse", 2.0, 20, 3000 } };
        record().keep(second);
        Frame third;
        third.parts = { { "autosave", 5.0, 0, 0 } };
        record().keep(third);
        // Each name is divided by the frames it occurred in, not by all three: editor: parse
        // averages (4 + 2) / 2 = 3 ms. That puts it between autosave at 5 and sidebar at 1,
        // slowest first.
        Summary s = summary(0);
        ASSERT_EQ(s.averages.size(), 3u);
        EXPECT_EQ(s.averages[0].name.text(), "autosave");
        EXPECT_EQ(s.averages[1].name.text(), "editor: parse");
        EXPECT_EQ(s.averages[1].ms, 3.0);
        EXPECT_EQ(s.averages[1].allocations, 15.0);
        EXPECT_EQ(s.averages[1].bytes, 2000.0);
        EXPECT_EQ(s.averages[2].ms, 1.0);
    });
}

TEST(OverBudget, ByteAmounts)
{
    const struct {
        std::uint64_t bytes;
        // The unit is chosen from the byte count before rounding, so one byte short of a megabyte
        // prints as 1024 KB. KB are whole numbers and MB have one decimal; MB is the largest unit,
        // however big the amount.
        char const* text;
    } cases[] = {
        { 0, "0 B" },
        { 1023, "1023 B" },
        { 1024, "1 KB" },
        { 1536, "2 KB" },
        { 1'048'575, "1024 KB" },
        { 1'048'576, "1.0 MB" },
        { 1'572'864, "1.5 MB" },
        { UINT64_MAX, "17592186044416.0 MB" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(byte_amount(c.bytes), c.text);
}

TEST(OverBudget, ReportLineOfTheLastFrame)
{
    on_fresh_thread([] {
        Frame frame;
        frame.ms = 23.456;
        frame.allocations = 120;
        frame.heap = 1'572'864;
        frame.parts = { { "editor: parse", 12.345, 40, 2048 }, { "sidebar: tags", 0.5, 0, 10 } };
        frame.causes = { { "app.cpp", 120 }, { "tree.cpp", 7 } };
        frame.before_ms = 8.0;
        frame.at = 12.345;
        record().keep(frame);
        // Set after keep() and on last, which is the entry the report reads.
        record().last->texture_bytes = 20'000;
        record().last->shapes = 310;
        record().last->draw_calls = 12;
        // Each part lists its time, its allocations and, in brackets, their bytes. Times are cut
        // to two decimals by rounding, so 23.456 appears as 23.46.
        EXPECT_EQ(over_budget(Budget { 16'000 }),
            "frame 23.46 ms, 120 allocations, heap 1.5 MB, 310 shapes in 12 draw calls, 20 KB of textures sent: "
            "editor: parse 12.35 ms 40 (2 KB), sidebar: tags 0.50 ms 0 (10 B) (the frame before, drawn: 8.00 ms) "
            "[asked by app.cpp:120, tree.cpp:7] at 12.35 s");
    });
    on_fresh_thread([] {
        // A frame with nothing in it loses the texture, frame-before and asked-by clauses. The
        // empty part list leaves two spaces after the colon, which the expected text includes.
        record().keep(Frame {});
        EXPECT_EQ(
            over_budget(Budget { 0 }), "frame 0.00 ms, 0 allocations, heap 0 B, 0 shapes in 0 draw calls:  at 0.00 s");
    });
}

// The frame's milliseconds are weighed against a budget in microseconds, and equality counts as
// reached. That is what lets a budget of 0 report even a frame of 0 ms, while 1e9 ms stays far
// below UINT64_MAX microseconds.
TEST(OverBudget, AFrameAtTheBudgetIsReported)
{
    const struct {
        double ms;
        std::uint64_t budget_us;
        bool reported;
    } cases[] = {
        { 16.0, 16'000, true },
        { 15.999, 16'000, false },
        { 16.001, 16'000, true },
        { 0.0, 0, true },
        { 1e9, UINT64_MAX, false },
    };
    for (auto const& c : cases) {
        on_fresh_thread([&] {
            Frame frame;
            frame.ms = c.ms;
            record().keep(frame);
            EXPECT_EQ(over_budget(Budget { c.budget_us }).has_value(), c.reported)
                << c.ms << " against " << c.budget_us;
        });
    }
}

} // namespace summary_tests
