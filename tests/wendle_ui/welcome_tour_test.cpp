/*
 * Drives the whole welcome tour in a window by scripted keys, clicks and time. Tour owns the
 * screen, the pages and the wizard's state, and its frame method moves a made-up clock, feeds
 * events in and keeps the answer, so minutes of waiting run without a real clock. Tests then look
 * at the state, at that answer or at the last painted output. Some set the page by hand, and those
 * draw a frame before looking for a control on it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "gui/interact.hpp"
#include "wendle_ui/anim/scaled.hpp"
#include "wendle_ui/welcome.hpp"
#include "wendle_ui/wizard.hpp"
#include "widgets/kit_screen.hpp"

namespace welcome_tour_tests {

using gui::input::Event;
using gui::input::KeyEvent;
using wendle_ui::wizard::Result;

constexpr double FRAME = 1.0 / 60.0;

Event press(gui::Key key)
{
    // A first press with no modifiers; repeated differs in the third field, which marks the
    // auto-repeat of a held key.
    return KeyEvent { key, true, false, {} };
}

Event repeated(gui::Key key)
{
    return KeyEvent { key, true, true, {} };
}

gui::Id control(std::string_view name)
{
    return wendle_ui::wizard::button_id("welcome", name);
}

gui::Id dot(std::size_t i)
{
    // The ids nest as "dots", "dot", then the index from zero, so dot(2) is the third dot.
    return gui::id::child(gui::id::child(control("dots"), "dot"), static_cast<std::uint64_t>(i));
}

// The tour alone in a window, drawn at 60 frames a second of input time.
struct Tour {
    // The first frame is run here, so controls can be found at once and one FRAME of time has
    // already been counted.
    explicit Tour(gui::Vec2 size = { 800, 600 }, bool motion_off = false)
        : s(true, wendle_ui::theme::Theme::dark(), size)
        , still(motion_off)
    {
        frame();
    }
    kit_test::Screen s;
    bool still = false;
    wendle_ui::welcome::Welcome pages;
    wendle_ui::wizard::Wizard state;
    double now = 0.0;
    Result result = Result::Open;

    static std::optional<std::string> keys(wendle_ui::keymap::Command command)
    {
        return command == wendle_ui::keymap::Command::QuickOpen ? std::optional<std::string>("Ctrl+K") : std::nullopt;
    }
    // Moves the clock before drawing and keeps the answer of that frame alone; the next frame
    // overwrites result, so a test must look at it straight away.
    gui::FullOutput const& frame(std::vector<Event> events = {}, double step = FRAME)
    {
        now += step;
        return s.frames.run(
            std::move(events), [&](gui::Context& ctx) { result = pages.show(state, ctx, s.kit, now, still, keys); },
            now);
    }
    // Reads the last frame's output, so the control must have been drawn in it.
    gui::Rect bounds(gui::Id id) { return kit_test::node(s.frames.headless().output(), id).bounds; }
    // Takes four frames: one to settle, then move, press and release, each in its own. The centre
    // is read after the settling frame, as a page turn can move or replace controls.
    gui::FullOutput const& click(gui::Id id)
    {
        // A page changed by the last frame shows its controls from the next.
        frame();
        gui::Pos2 const at = bounds(id).center();
        frame({ gui_test::moved(at) });
        frame({ gui_test::pressed(at) });
        return frame({ gui_test::released(at) });
    }
    bool painted(std::string_view text)
    {
        for (auto const& t : kit_test::texts_of(s.frames.headless().output()))
            if (t.galley->job.text == text)
                return true;
        return false;
    }
};

TEST(WelcomeTour, LeftAloneEachPageMovesOnAfterItsTime)
{
    Tour t;
    std::vector<double> changes;
    std::size_t page = t.state.page;
    double since = t.now;
    // The six waits add up to 52.9 seconds, which leaves about 17 on the last page to show that it
    // doesn't turn.
    while (t.now < 70.0) {
        t.frame();
        ASSERT_EQ(t.result, Result::Open);
        if (t.state.page != page) {
            EXPECT_EQ(t.state.page, page + 1);
            changes.push_back(t.now - since);
            page = t.state.page;
            since = t.now;
        }
    }
    // The first is the hello's; the others are the slide's end of motion plus 2.5, as in 6.2 + 2.5
    // = 8.7.
    std::vector<double> const expected { 7.4, 8.7, 8.9, 8.5, 11.1, 8.3 };
    ASSERT_EQ(changes.size(), expected.size()) << "it stays on the last page";
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(changes[i], expected[i], 2 * FRAME) << "page " << i;
    EXPECT_EQ(t.state.page, 6u);
    EXPECT_TRUE(t.painted("Start writing"));
    EXPECT_FALSE(t.painted("Skip tour")) << "no skipping from the last page";
}

TEST(WelcomeTour, TimeCountsOnlyWhileItRunsAndNeverJumps)
{
    Tour t;
    t.frame({}, 2.0);
    EXPECT_NEAR(t.state.elapsed, 0.1 + FRAME, 1e-9) << "a long frame adds a tenth at most";
    t.frame({}, -1.0);
    EXPECT_NEAR(t.state.elapsed, 0.1 + FRAME, 1e-9) << "time going back adds nothing";
    // Had last kept the later time, the frames after this would count nothing until the clock
    // caught up with it.
    EXPECT_DOUBLE_EQ(t.state.last, t.now) << "the last frame's time is kept even so";
}

TEST(WelcomeTour, SpacePausesOnlyWhereACountdownRuns)
{
    Tour t;
    t.frame({ press(gui::Key::Space) });
    EXPECT_TRUE(t.state.paused);
    // 600 frames are ten seconds, past the 7.4 after which page 0 would turn.
    for (int i = 0; i < 600; ++i)
        t.frame();
    EXPECT_EQ(t.state.page, 0u) << "ten seconds paused";
    t.frame({ press(gui::Key::Space) });
    EXPECT_FALSE(t.state.paused);

    t.frame({ press(gui::Key::Space) });
    t.frame({ press(gui::Key::ArrowRight) });
    EXPECT_EQ(t.state.page, 1u);
    EXPECT_FALSE(t.state.paused) << "a pause ends with its page";

    t.state.page = 6;
    t.frame({ press(gui::Key::Space) });
    EXPECT_FALSE(t.state.paused) << "the last page has no countdown";
}

TEST(WelcomeTour, KeysOnEveryPage)
{
    struct Case {
        std::size_t page;
        std::vector<Event> keys;
        bool focused;
        std::size_t to;
        Result result;
    };
    using K = gui::Key;
    std::vector<Case> cases;
    // A page gets six cases: forward by arrow and by a held Enter, back, and Escape, then Escape
    // and the right arrow again with a control focused. A focused control keeps the arrow from
    // turning the page, but doesn't keep Escape from closing the tour.
    for (std::size_t page = 0; page <= 6; ++page) {
        bool const last = page == 6;
        cases.push_back(
            { page, { press(K::ArrowRight) }, false, last ? 6 : page + 1, last ? Result::Finished : Result::Open });
        cases.push_back(
            { page, { repeated(K::Enter) }, false, last ? 6 : page + 1, last ? Result::Finished : Result::Open });
        cases.push_back({ page, { press(K::ArrowLeft) }, false, page == 0 ? 0 : page - 1, Result::Open });
        cases.push_back({ page, { press(K::Escape) }, false, page, Result::Closed });
        cases.push_back({ page, { press(K::Escape) }, true, page, Result::Closed });
        cases.push_back({ page, { press(K::ArrowRight) }, true, page, Result::Open });
    }
    // Both keys arrive in one frame, and Escape wins over finishing.
    cases.push_back({ 6, { press(K::Enter), press(K::Escape) }, false, 6, Result::Closed });
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << ", focused " << c.focused << ", key "
                                        << gui::input::key_name(std::get<KeyEvent>(c.keys.front()).key));
        Tour t;
        t.state.page = c.page;
        // Draws the page set by hand before its control is focused; the last page has "done" where
        // the others have "next".
        t.frame();
        if (c.focused) {
            gui::request_focus(t.s.ctx(), c.page == 6 ? control("done") : control("next"));
            t.frame();
            ASSERT_TRUE(gui::focused_id(t.s.ctx()));
        }
        t.frame(c.keys);
        EXPECT_EQ(t.result, c.result);
        EXPECT_EQ(t.state.page, c.to);
    }
}

TEST(WelcomeTour, DotsBackSkipAndCloseAnswerTheirFirstClick)
{
    Tour dots;
    dots.click(dot(2));
    EXPECT_EQ(dots.state.page, 2u) << "the third dot";
    dots.click(control("back"));
    EXPECT_EQ(dots.state.page, 1u);
    // Page 1 is current by now, so its own dot pauses instead of turning.
    dots.click(dot(1));
    EXPECT_TRUE(dots.state.paused) << "the current dot pauses";

    Tour skip;
    ASSERT_TRUE(skip.painted("Skip tour"));
    skip.click(control("skip"));
    EXPECT_EQ(skip.result, Result::Closed) << "the first click skips";

    Tour close;
    close.click(control("close"));
    EXPECT_EQ(close.result, Result::Closed);

    Tour done;
    done.state.page = 6;
    done.frame();
    done.click(control("done"));
    EXPECT_EQ(done.result, Result::Finished);
}

TEST(WelcomeTour, ItsTipsNameTheirKeys)
{
    struct Case {
        char const* control;
        char const* tip;
        std::size_t page;
    };
    Case const cases[] = {
        { "close", "Close (Esc)", 0 },
        { "next", "Next (\u2192)", 0 },
        { "back", "Back (\u2190)", 1 },
        { "skip", "Welcome tour, in the palette, brings it back", 0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.control);
        Tour t;
        t.state.page = c.page;
        // Paused so that the countdown can't turn the page under the pointer.
        t.state.paused = true;
        t.frame();
        gui::Pos2 const at = t.bounds(control(c.control)).center();
        bool shown = false;
        // A tip may take a while to open, so the pointer rests for up to 120 frames, two seconds,
        // and the loop ends once it shows.
        for (int i = 0; i < 120 && !shown; ++i) {
            t.frame({ gui_test::moved(at) });
            shown = t.painted(c.tip);
        }
        EXPECT_TRUE(shown);
    }
}

TEST(WelcomeTour, WithMotionOffNothingMovesOrAsksForFrames)
{
    Tour t({ 800, 600 }, true);
    for (int i = 0; i < 900; ++i)
        t.frame();
    EXPECT_EQ(t.state.page, 0u);
    EXPECT_EQ(t.state.elapsed, 0.0);
    // The finished mark: only the greeting's letters, each at rest.
    for (char const* letter : { "w", "e", "n", "d", "l" })
        EXPECT_TRUE(t.painted(letter)) << letter;
    EXPECT_TRUE(t.painted(std::string(wendle_ui::welcome::HELLO_LINE)));
    EXPECT_EQ(t.s.frames.headless().output().repaint_delay, gui::output::NO_REPAINT);
}

TEST(WelcomeTour, TheCardZoomsToTheWindow)
{
    struct Case {
        gui::Vec2 window;
        float zoom;
    };
    // 800 x 600 is Tour's default window, where design sizes hold unscaled; the zoomed test below
    // multiplies its sizes by the 1.05 and 0.85 listed here.
    Case const cases[] = {
        { { 1280, 800 }, 1.05f },
        { { 600, 500 }, 0.85f },
        { { 3000, 2000 }, 1.5f },
        { { 400, 300 }, 0.6f },
        { { 800, 600 }, 1.0f },
    };
    for (Case const& c : cases)
        EXPECT_FLOAT_EQ(wendle_ui::wizard::zoom(c.window), c.zoom) << c.window.x << " x " << c.window.y;
}

TEST(WelcomeTour, ZoomedTextIsLaidOutAtItsSizeAndClicksLandOnTheScaledControls)
{
    Tour t({ 1280, 800 });
    t.state.paused = true;
    t.frame();
    std::optional<gui::shape::TextShape> line;
    for (auto const& text : kit_test::texts_of(t.s.frames.headless().output()))
        if (text.galley->job.text == wendle_ui::welcome::HELLO_LINE)
            line = text;
    ASSERT_TRUE(line);
    // The font itself is asked for at 15.75, rather than a text laid out at 15 being stretched.
    EXPECT_FLOAT_EQ(line->galley->job.sections.front().format.font_id.size, 15.0f * 1.05f);
    // The card is centred in the window at its zoomed size.
    gui::Rect const next = t.bounds(control("next"));
    EXPECT_NEAR(next.width(), 34.0f * 1.05f, 0.01f);
    // The card is 640 wide by design, and the button's centre lies 36 + 17 in from its right edge:
    // 640 + 267 * 1.05 = 920.35.
    EXPECT_NEAR(next.center().x, 640.0f + (320.0f - 36.0f - 17.0f) * 1.05f, 0.01f);

    std::uint64_t const before = wendle_ui::anim::scaled::layouts();
    t.frame();
    EXPECT_EQ(wendle_ui::anim::scaled::layouts(), before) << "a steady zoom lays nothing out again";

    t.click(control("next"));
    EXPECT_EQ(t.state.page, 1u);

    // Zoomed down in a window narrower than the card's design, the card is
    // still centred, its controls where they show and its edges uncut.
    Tour small({ 600, 500 });
    small.state.paused = true;
    small.frame();
    gui::Rect const small_next = small.bounds(control("next"));
    EXPECT_NEAR(small_next.center().x, 300.0f + (320.0f - 36.0f - 17.0f) * 0.85f, 0.01f);
    // A width of 640 * 0.85 = 544 picks out the card's face, and both its corners have to lie
    // inside its clip for no edge to be cut.
    bool whole = false;
    for (auto const& clipped : small.s.frames.headless().output().shapes)
        if (auto const* r = std::get_if<gui::shape::RectShape>(&clipped.shape.value))
            whole = whole
                || (std::abs(r->rect.width() - 640.0f * 0.85f) < 0.01f && clipped.clip_rect.contains(r->rect.min)
                    && clipped.clip_rect.contains(r->rect.max));
    EXPECT_TRUE(whole) << "the card's face is drawn whole";
    small.click(control("next"));
    EXPECT_EQ(small.state.page, 1u);
}

} // namespace welcome_tour_tests
