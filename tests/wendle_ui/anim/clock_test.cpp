/*
 * Drives the animation clocks through headless frames at chosen input times, so seconds of
 * animation are tested without waiting. A guard sets the process-wide motion level for one test,
 * and a window helper clears the shared clocks, runs a body in one frame and tells whether another
 * frame was asked for. The tests then call the clock functions from such bodies and compare
 * running state, elapsed time and repaint requests. Time has to go forward within a window, as the
 * clocks measure from one frame to the next. The last test needs no window and checks how much
 * text is typed at a given time.
 */
#include "wendle_ui/anim/clock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "gui/interact_support.hpp"
#include "wendle_ui/anim/tween.hpp"

namespace clock_tests {

using wendle_ui::anim::clock_in;

// A sixtieth of a second; also the tolerance where a result may be off by a frame.
constexpr double FRAME = 1.0 / 60.0;

// The motion setting is process-wide: each test puts back what it found.
class Motion {
public:
    // The exchange sets the new level and gives back the old one in one step. In these tests 0
    // stops all clocks, 1 lets them run for a short burst and while asked, and 2 keeps them
    // running.
    explicit Motion(std::uint8_t level)
        : m_was(wendle_ui::anim::SETTING.exchange(level))
    {
    }
    // Restores the level even when an ASSERT leaves the test early.
    ~Motion() { wendle_ui::anim::SETTING.store(m_was); }
    Motion(Motion const&) = delete;
    Motion& operator=(Motion const&) = delete;

private:
    std::uint8_t m_was;
};

// One headless frame at input time `t` that runs `body`; gives whether the
// frame asked for another.
struct Clocks {
    // Each test's window keeps its own time, from whatever second it likes:
    // clocks another test left behind would read as from the future.
    Clocks() { wendle_ui::anim::clocks::forget(); }
    gui_test::Frames frames;
    // Frames of one test share `frames` and so its window state; `t` is the input time that the
    // clocks read.
    template<typename Body> bool at(double t, Body&& body, std::vector<gui::input::Event> events = {})
    {
        return frames
                   .run(
                       std::move(events), [&](gui::Context& ctx) { body(ctx); }, t)
                   .repaint_delay
            != gui::output::NO_REPAINT;
    }
};

// One request for a frame serves every clock of a pass; a fresh window, even
// one made where an old one was, asks again on its first frame.
TEST(AnimationClocks, EveryWindowAsksForItsFrameWhileAClockRuns)
{
    Motion const brief(1);
    // Each round frees its window before the next is made and uses the same ids and time again, so
    // a request remembered from the old window would show up as a missing one.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto c = std::make_unique<Clocks>();
        bool const asked = c->at(10.0, [&](gui::Context& ctx) {
            for (std::uint64_t id = 0; id < 8; ++id)
                EXPECT_TRUE(clock_in(ctx, 0x51A7E0 + id, true).first);
            EXPECT_EQ(ctx.repaint_causes().size(), 1u) << "asked once for all eight";
        });
        EXPECT_TRUE(asked);
        EXPECT_TRUE(c->at(10.0 + FRAME, [&](gui::Context& ctx) { (void)clock_in(ctx, 0x51A7E0, true); }))
            << "and again in the next frame";
    }
}

TEST(AnimationClocks, MotionOffTouchesNothing)
{
    Motion const off(0);
    Clocks c;
    std::size_t const before = wendle_ui::anim::clocks::count();
    // Starts with the opposite of what is expected, so the check fails if the call leaves it
    // untouched.
    std::pair<bool, double> got { true, 1.0 };
    double shown = 0.0;
    bool const repaint = c.at(10.0, [&](gui::Context& ctx) {
        got = clock_in(ctx, 0xC0FFEE, true);
        shown = wendle_ui::anim::since_shown(ctx, 0xC0FFEE);
    });
    EXPECT_EQ(got, (std::pair<bool, double> { false, 0.0 }));
    // With motion off the time since shown is infinite, so an entrance of any length reads as
    // already over.
    EXPECT_EQ(shown, std::numeric_limits<double>::infinity());
    EXPECT_EQ(wendle_ui::anim::clocks::count(), before);
    EXPECT_FALSE(repaint);
}

TEST(AnimationClocks, BurstsThenRunsOnWhileAsked)
{
    Motion const brief(1);
    Clocks c;
    constexpr std::uint64_t ID = 0xB0257;
    std::pair<bool, double> got;
    double t = 10.0;
    double stopped_at = 0.0;
    // Called every frame and never hovered: runs four seconds, then rests.
    for (; t < 16.0; t += FRAME) {
        bool const repaint = c.at(t, [&](gui::Context& ctx) { got = clock_in(ctx, ID, false); });
        EXPECT_EQ(repaint, got.first) << t;
        if (got.first)
            stopped_at = t;
        // A new clock runs for its first four seconds without being asked to, and the repaint
        // request has to stop in the same frame as the clock.
        EXPECT_EQ(got.first, t - 10.0 < 4.0) << t;
    }
    EXPECT_NEAR(stopped_at, 14.0, FRAME);
    EXPECT_NEAR(got.second, 4.0, FRAME);
    double const rested = got.second;
    for (; t < 20.0; t += FRAME)
        c.at(t, [&](gui::Context& ctx) { got = clock_in(ctx, ID, false); });
    EXPECT_EQ(got.second, rested) << "a resting clock keeps its time";
    // Hovered from 20 on, it runs on from where it stopped.
    for (int i = 0; i < 61; ++i, t += FRAME)
        c.at(t, [&](gui::Context& ctx) { got = clock_in(ctx, ID, true); });
    EXPECT_TRUE(got.first);
    // 61 frames are about a second. The time at rest must not be added, or the clock would jump
    // ahead by the seconds it stood still.
    EXPECT_NEAR(got.second, rested + 1.0, 2 * FRAME);

    // One frame that took two seconds adds a tenth; two calls in a frame
    // advance it once.
    double const before = got.second;
    t += 2.0;
    c.at(t, [&](gui::Context& ctx) {
        got = clock_in(ctx, ID, true);
        got = clock_in(ctx, ID, true);
    });
    // The two calls in the frame leave one step of 0.1, neither the full 2 seconds nor a step for
    // each call.
    EXPECT_NEAR(got.second, before + 0.1, 1e-9);
}

// What counts as absence is that frames passed without a call, not how much time went by: the same
// 1.5 seconds keep the clock in one case and restart it in the other.
TEST(AnimationClocks, AbsenceRestartsButOneLongFrameDoesNot)
{
    Motion const brief(1);
    Clocks c;
    constexpr std::uint64_t ID = 0xAB5E;
    std::pair<bool, double> got;
    double t = 100.0;
    for (; t < 101.0; t += FRAME)
        c.at(t, [&](gui::Context& ctx) { got = clock_in(ctx, ID, false); });
    ASSERT_GT(got.second, 0.9);
    // A single frame of 1.5 s between two calls: kept.
    t += 1.5;
    c.at(t, [&](gui::Context& ctx) { got = clock_in(ctx, ID, false); });
    EXPECT_GT(got.second, 0.9);
    // 1.5 s of frames without a call: back to 0.
    for (double end = t + 1.5; t < end; t += FRAME)
        c.at(t, [](gui::Context&) {});
    c.at(t, [&](gui::Context& ctx) { got = clock_in(ctx, ID, false); });
    EXPECT_EQ(got.second, 0.0);
    EXPECT_TRUE(got.first) << "and it bursts again";
}

TEST(AnimationClocks, AlwaysRunsEveryClock)
{
    Motion const always(2);
    Clocks c;
    std::pair<bool, double> got;
    // Steps of 0.1 are just what a frame may add at most, so no time is lost: after the first call
    // at 0, 59 steps give 5.9. That is well past the four-second burst, and the clock still runs.
    for (double t = 300.0; t < 306.0; t += 0.1) {
        bool const repaint = c.at(t, [&](gui::Context& ctx) { got = clock_in(ctx, 0xA1, false); });
        EXPECT_TRUE(got.first && repaint) << t;
    }
    EXPECT_NEAR(got.second, 5.9, 1e-6);
}

TEST(AnimationClocks, NearMeansTheRectangleGrownByFourEdgesIncluded)
{
    Clocks c;
    gui::Rect const rect = gui::Rect::from_min_size({ 100, 100 }, { 40, 20 });
    struct Row {
        gui::Pos2 at;
        bool near;
    };
    // The rectangle spans 100 to 140 by 100 to 120, so grown by 4 it reaches from 96 to 144 and
    // from 96 to 124. Both corners are inside, and a tenth beyond an edge is outside.
    for (Row const row : { Row { { 96, 96 }, true }, Row { { 144, 124 }, true }, Row { { 120, 110 }, true },
             Row { { 95.9f, 110 }, false }, Row { { 120, 124.1f }, false } }) {
        bool near = false;
        c.at(1.0, [&](gui::Context& ctx) { near = wendle_ui::anim::pointer_near(ctx, rect); },
            { gui_test::moved(row.at) });
        EXPECT_EQ(near, row.near) << row.at.x << ", " << row.at.y;
    }
}

TEST(AnimationClocks, ClocksUnseenForAMinuteGoOnceThereAreMany)
{
    Motion const brief(1);
    Clocks c;
    constexpr std::uint64_t BASE = 0x5EE0000;
    c.at(1000.0, [&](gui::Context& ctx) {
        for (std::uint64_t i = 0; i < 600; ++i)
            clock_in(ctx, BASE + i, false);
    });
    ASSERT_GE(wendle_ui::anim::clocks::count(), 600u);
    c.at(1070.0, [&](gui::Context& ctx) { clock_in(ctx, BASE + 1000, false); });
    // 70 seconds later the 600 clocks are over both limits, age and number, and only the clock
    // just asked for is left.
    EXPECT_EQ(wendle_ui::anim::clocks::count(), 1u) << "all 600 went on the next call";

    // Up to 512 clocks are kept however old they are.
    c.at(2000.0, [&](gui::Context& ctx) {
        for (std::uint64_t i = 0; i < 500; ++i)
            clock_in(ctx, BASE + 2000 + i, false);
    });
    c.at(2070.0, [&](gui::Context& ctx) { clock_in(ctx, BASE + 3000, false); });
    // The one left from before, the 500 new ones and the last make 502. That is within 512, so
    // even clocks unseen for over a minute stay.
    EXPECT_EQ(wendle_ui::anim::clocks::count(), 502u);
}

TEST(AnimationClocks, SinceShownStartsAgainAfterAnAbsence)
{
    Motion const brief(1);
    Clocks c;
    constexpr std::uint64_t ID = 0x5409;
    double got = -1.0;
    bool repaint = true;
    double t = 50.0;
    for (; t < 51.0; t += FRAME)
        repaint = c.at(t, [&](gui::Context& ctx) { got = wendle_ui::anim::since_shown(ctx, ID); });
    EXPECT_NEAR(got, 1.0, FRAME);
    EXPECT_FALSE(repaint) << "the caller asks for its own frames";
    // The frames go on without a call for longer than the absence allowed, so the next call counts
    // as a new showing and starts at 0.
    for (double end = t + 1.5; t < end; t += FRAME)
        c.at(t, [](gui::Context&) {});
    c.at(t, [&](gui::Context& ctx) { got = wendle_ui::anim::since_shown(ctx, ID); });
    EXPECT_EQ(got, 0.0);
}

// Typing starts at second 1.0, and the number of characters is the whole part of the time since
// then divided by `per_char`: at 2.4 that is 1.4 / 0.5 = 2.8, so "ab". No time per character gives
// the whole text at once, NaN gives none, and a huge time stops at the end of the text. Characters
// of several bytes are never cut in the middle.
TEST(Playhead, TypesWholeCharactersByTheClock)
{
    struct Row {
        char const* text;
        double t;
        double per_char;
        char const* typed;
    };
    Row const rows[] = {
        { "abc", 0.9, 0.5, "" },
        { "abc", 1.0, 0.5, "" },
        { "abc", 1.5, 0.5, "a" },
        { "abc", 2.4, 0.5, "ab" },
        { "abc", 5.0, 0.5, "abc" },
        { "abc", 0.0, 0.0, "abc" },
        { "abc", 1e300, 0.5, "abc" },
        { "abc", std::nan(""), 0.5, "" },
        { "\u00e9\u65e5x", 1.5, 0.5, "\u00e9" },
        { "\u00e9\u65e5x", 2.0, 0.5, "\u00e9\u65e5" },
        { "\u00e9\u65e5x", 9.0, 0.5, "\u00e9\u65e5x" },
    };
    for (Row const& row : rows) {
        std::string_view const text = row.text;
        std::string_view const typed = wendle_ui::anim::tween::Playhead { row.t }.typed(text, 1.0, row.per_char);
        EXPECT_EQ(typed, row.typed) << row.text << " at " << row.t;
        // The result is a view into the text, even when it is empty, so it must not be used after
        // the text is gone.
        EXPECT_EQ(typed.data(), text.data()) << "borrows from the text";
    }
}

} // namespace clock_tests
