// The tab strip: how tabs share the width, which window of them an
// overflowing strip shows, and what clicks and drags ask of the application,
// over headless frames.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "wendle_ui/tabs.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace tabs_tests {

using gui::Pos2;
using gui::Rect;
using gui::Ui;
using kit_test::box;
using kit_test::Screen;
using wendle_ui::icons::Icon;
using namespace wendle_ui::tabs;
using namespace gui_test;

TabInfo tab(std::string_view title, std::uint64_t id)
{
    TabInfo t;
    t.icon = Icon::File;
    t.title = title;
    t.id = id;
    return t;
}

TEST(TabFit, NaturalWidthsAndSharing)
{
    struct Width {
        float title;
        float natural;
    };
    // These points fit title + 66, held between 110 and 220: 100 + 66 = 166, and 154 + 66 = 220
    // just reaches the cap.
    for (Width w : { Width { 0, 110 }, { 30, 110 }, { 100, 166 }, { 154, 220 }, { 400, 220 } })
        EXPECT_FLOAT_EQ(natural_width(w.title), w.natural) << w.title;

    // The figures in the rows come from the strip less 52 (room) and, once it overflows, less 116
    // (room2), with 2 points between tabs. Five tabs of 200 need 5 * 200 + 4 * 2 = 1008. In the
    // equal window the gaps come off first: (784 - 4 * 2) / 5 = 776 / 5. With two tabs in 236 it
    // is (236 - 2) / 2 = 117.
    struct Case {
        char const* name;
        std::vector<float> natural;
        float strip;
        Fit want;
    };
    // clang-format off
    std::vector<Case> const cases = {
        { "no tabs", {}, 500, { false, 1.0f, 0, 0 } },
        { "room to spare", { 150, 150, 150 }, 1000, { false, 1.0f, 3, 0 } },
        // room 848, total 1008: each keeps 168 of its 200, above 150.
        { "scaled together", { 200, 200, 200, 200, 200 }, 900, { false, 848.0f / 1008.0f, 5, 0 } },
        // room2 = 784, k = floor(786 / 152) = 5.
        { "equal window", std::vector<float>(10, 200), 900, { true, 848.0f / 2018.0f, 5, 776.0f / 5 } },
        // A 110-point tab can't shrink at all; room2 = 236 gives one tab of 236,
        // over 220, so one more: min(2, floor(238 / 112)) = 2.
        { "one more above 220", { 220, 110 }, 352, { true, 300.0f / 332.0f, 2, 117 } },
        { "no room", { 120, 120 }, 10, { true, 0.0f, 1, 0 } },
    };
    // clang-format on
    for (Case const& c : cases) {
        Fit got = fit(c.natural, c.strip);
        EXPECT_EQ(got.overflow, c.want.overflow) << c.name;
        EXPECT_EQ(got.shown, c.want.shown) << c.name;
        // An overflowing fit is judged by its common width and any other by its scale, so the
        // scale written in an overflowing row is not compared.
        if (c.want.overflow)
            EXPECT_FLOAT_EQ(got.width, c.want.width) << c.name;
        else
            EXPECT_FLOAT_EQ(got.scale, c.want.scale) << c.name;
        EXPECT_LE(got.width, 220.0f) << c.name;
    }
}

// A long strip skips measuring its titles when it overflows whatever they
// say: that shortcut must agree with measuring them, for any titles.
TEST(TabFit, SureOverflowAgreesWithMeasuring)
{
    // A fixed seed keeps the random titles the same from run to run.
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> title(0.0f, 300.0f);
    int sure = 0;
    for (float strip : { 120.0f, 352.0f, 600.0f, 900.0f, 1000.0f, 1600.0f }) {
        for (std::size_t count = 1; count <= 40; ++count) {
            if (!surely_overflows(count, strip))
                continue;
            ++sure;
            // The shortcut sees just the count and the strip, so one answer has to hold for all
            // twenty rounds of titles that follow.
            Fit const quick = overflowing(count, strip);
            for (int round = 0; round < 20; ++round) {
                std::vector<float> natural(count);
                // Round 0 makes all tabs as narrow as they get (110) and round 1 as wide as they
                // get (220). These are the two ends a wrong shortcut would miss first, and the
                // other rounds mix widths in between.
                for (float& w : natural)
                    w = natural_width(round == 0 ? 0.0f : round == 1 ? 300.0f : title(random));
                Fit const got = fit(natural, strip);
                // Stops at the first disagreement, since the number shown and the width mean
                // something else when the strip does not overflow.
                ASSERT_TRUE(got.overflow) << strip << " " << count;
                EXPECT_EQ(got.shown, quick.shown) << strip << " " << count;
                EXPECT_FLOAT_EQ(got.width, quick.width) << strip << " " << count;
            }
        }
    }
    // Guards the loop itself: if surely_overflows always said no, the checks above would pass
    // without running.
    EXPECT_GT(sure, 100);
    EXPECT_FALSE(surely_overflows(0, 100.0f));
    // Even three tabs at the cap need 3 * 220 + 2 * 2 = 664, well inside 1000 - 52 = 948.
    EXPECT_FALSE(surely_overflows(3, 1000.0f));
}

gui::input::Event wheel(float dy, float dx = 0)
{
    // The vertical amount comes first in the parameters but second in the vector. A positive dy
    // moves the window towards the first tab.
    return gui::input::MouseWheelEvent { gui::input::MouseWheelUnit::Point, { dx, dy }, {} };
}

TEST(TabWindow, FollowsNewlyActiveTabsAndScrollsByWholeTabs)
{
    // Ten tabs, four shown unless said; each step: active index, scrolling,
    // expected start.
    struct Step {
        char const* name;
        std::optional<std::size_t> active;
        std::vector<gui::input::Event> events;
        bool over;
        std::size_t start;
        std::size_t shown = 4;
    };
    // clang-format off
    std::vector<Step> const steps = {
        { "active after the window ends it", 6, {}, false, 3 },
        { "active before the window starts it", 1, {}, false, 1 },
        { "a kept active tab may scroll away", 1, { wheel(-80) }, true, 3 },
        { "a small scroll is remembered", 1, { wheel(30) }, true, 3 },
        { "and adds up with the next", 1, { wheel(30) }, true, 2 },
        { "the larger axis counts", 1, { wheel(5, -65) }, true, 3 },
        { "no scrolling away from the strip", 1, { wheel(-400) }, false, 3 },
        { "never past the last full window", 1, { wheel(-4000) }, true, 6 },
        { "nothing active keeps the place", std::nullopt, {}, false, 6 },
        { "the last tab active ends the window", 9, {}, false, 6 },
        { "a narrower strip keeps the active tab in it", 9, {}, false, 8, 2 },
        { "scrolled away again", 9, { wheel(160) }, true, 5, 2 },
        { "a wider strip brings it back", 9, {}, false, 6, 4 },
    };
    // clang-format on
    Screen s;
    // The steps share one screen, so each starts from the window and the scroll remainder left by
    // the one before, and their order matters. The starts fit one tab for 40 points: 30 + 30 = 60
    // moves one and leaves 20, then -65 + 20 = -45 moves one the other way and leaves -5. That -5
    // is why 160 later moves three tabs, from 8 to 5, and not four.
    for (Step const& step : steps) {
        // 99 is no possible start among ten tabs, so a body that didn't run can't pass for a
        // result.
        std::size_t got = 99;
        std::optional<std::uint64_t> id;
        // The id goes with the index, so a new index is also a newly active tab. With both
        // unchanged the window may scroll away from the tab, until the number shown changes and
        // brings it back.
        if (step.active)
            id = 100 + *step.active;
        s.run(
            [&](Ui& ui) { got = window_start(ui.ctx(), 7, 10, step.shown, step.active, id, step.over); }, step.events);
        EXPECT_EQ(got, step.start) << step.name;
    }
    // Another group keeps its own window.
    std::size_t other = 99;
    // Group 7 was left at 6 on this same screen, so a start of 0 shows that the place is kept by
    // group.
    s.run([&](Ui& ui) { other = window_start(ui.ctx(), 8, 10, 4, std::nullopt, std::nullopt, false); });
    EXPECT_EQ(other, 0u);
}

// A strip of 600 points at the top of the screen with short titles: every
// tab is 110 wide, from x = 8 with 2 between them.
struct Strip : Screen {
    Rect rect = box(0, 0, 600, 34);
    std::vector<TabInfo> tabs;
    // The group's id is 7 and its first tab is active. The 7 also goes into the id of the new-note
    // button, which the last test looks up.
    Group group { 7, 0, true, false };

    Strip()
    {
        for (std::uint64_t i = 0; i < 3; ++i)
            tabs.push_back(tab(i == 0 ? "One" : i == 1 ? "Two" : "Six", 100 + i));
    }
    // A slot is 110 + 2 = 112 wide, so at(1) is x = 8 + 112 + 40 = 160. The default of 40 stays
    // clear of the close button, whose centre is 95 into the tab.
    static Pos2 at(std::size_t slot, float dx = 40) { return { 8 + 112 * static_cast<float>(slot) + dx, 17 }; }
    // Runs one frame and returns what the strip asked for. Nothing is applied to tabs or group, so
    // a test that needs the effect of an action has to set it itself.
    std::vector<Action> frame(std::vector<gui::input::Event> events = {})
    {
        std::vector<Action> got;
        run([&](Ui& ui) { got = show(ui, rect, tabs, group, kit); }, std::move(events));
        return got;
    }
};

TEST(TabStrip, ClicksBecomeActions)
{
    using E = std::vector<gui::input::Event>;
    struct Case {
        char const* name;
        std::size_t active;
        bool preview_second;
        E events;
        std::vector<Action> want;
    };
    Pos2 second = Strip::at(1), first = Strip::at(0);
    // The close button's centre is 15 in from the right edge of the first tab: 8 + 110 - 15 = 103.
    Pos2 close_first { 8 + 110 - 15, 17 };
    auto right = gui::input::PointerButton::Secondary;
    auto middle = gui::input::PointerButton::Middle;
    // clang-format off
    std::vector<Case> const cases = {
        { "click activates", 0, false, click_at(second), { action::Activate { 1 } } },
        { "middle click closes", 0, false, { moved(second), pressed(second, middle), released(second, middle) }, { action::Close { 1 } } },
        { "right click opens the menu at the pointer", 0, false, { moved(first), pressed(first, right), released(first, right) }, { action::Menu { 0, first } } },
        { "the close button closes", 0, false, click_at(close_first), { action::Close { 0 } } },
        { "a first click on a preview tab only activates", 0, true, click_at(second), { action::Activate { 1 } } },
        { "a click on the active preview tab keeps it", 1, true, click_at(second), { action::Activate { 1 }, action::Keep { 1 } } },
        { "the new-note button", 0, false, click_at({ 8 + 3 * 112 + 15, 17 }), { action::NewNote {} } },
    };
    // clang-format on
    for (Case const& c : cases) {
        Strip s;
        s.group.active = c.active;
        s.tabs[1].preview = c.preview_second;
        // Two frames come before the click: one lays out the strip with the pointer far away, the
        // next sends the case's first event alone, so the click meets a strip that is already in
        // place.
        s.frame({ moved({ 590, 390 }) });
        s.frame({ c.events.front() });
        EXPECT_EQ(s.frame(c.events), c.want) << c.name;
    }
}

TEST(TabStrip, DoubleClickKeepsAPreviewTab)
{
    Strip s;
    s.tabs[1].preview = true;
    Pos2 p = Strip::at(1);
    s.frame({ moved(p) });
    // The first click asks to activate the tab, but the group still has tab 0 active afterwards.
    // The Keep below therefore comes from the double click and not from clicking an active preview
    // tab.
    s.frame(click_at(p));
    auto got = s.frame({ pressed(p), released(p) });
    EXPECT_EQ(got, (std::vector<Action> { action::Activate { 1 }, action::Keep { 1 } }));
}

bool painted_dot(gui::FullOutput const& out, Pos2 centre)
{
    // The radius is compared exactly because it is a plain constant, while the centre gets a small
    // tolerance for the arithmetic behind it.
    for (auto const& c : kit_test::shapes_of<gui::shape::CircleShape>(out))
        if (c.radius == 3.5f && (c.center - centre).length() < 0.01f)
            return true;
    return false;
}

TEST(TabStrip, DirtyDotGivesWayToTheCloseButtonAtTheCloseSpot)
{
    Strip s;
    s.tabs[0].dirty = true;
    Pos2 spot { 8 + 110 - 15, 17 };
    // The button's id hangs from the id of its tab, so the frame's record of rectangles can tell
    // whether the button was laid out, without looking at what was painted.
    gui::Id close = gui::id::child(tab_id(100), "close");
    struct Step {
        char const* name;
        Pos2 pointer;
        bool dot;
    };
    // Tab 0 is also the active one. Being dirty is what holds its close button back, even with the
    // pointer elsewhere on the tab.
    for (Step step : { Step { "away", { 500, 300 }, true }, { "on the tab", Strip::at(0, 20), true },
             { "at the close spot", spot, false } }) {
        s.frame({ moved(step.pointer) });
        auto const& out = s.frames.headless().output();
        EXPECT_EQ(painted_dot(out, spot), step.dot) << step.name;
        // Exactly one of the two is there at a time: the dot or the button.
        EXPECT_EQ(gui::state(s.ctx()).previous_rect(close).has_value(), !step.dot) << step.name;
    }
    // A clean active tab shows its close button without the pointer.
    s.tabs[0].dirty = false;
    s.frame({ moved({ 500, 300 }) });
    EXPECT_TRUE(gui::state(s.ctx()).previous_rect(close).has_value());
}

TEST(TabStrip, DraggingSwapsOncePerFramePastANeighboursCentre)
{
    Strip s;
    Pos2 p = Strip::at(0, 20);
    s.frame({ moved(p) });
    // The press gets a frame of its own, so the move in the next frame is measured from it.
    s.frame({ pressed(p) });
    // The drag starts: the tab activates and carries its payload.
    auto started = s.frame({ moved({ p.x + 10, p.y }) });
    EXPECT_EQ(started, (std::vector<Action> { action::Activate { 0 } }));
    // Short of the next tab's centre (8 + 112 + 55 = 175): nothing.
    EXPECT_TRUE(s.frame({ moved({ 170, 20 }) }).empty());
    // Past it, even far past the one after: one swap with the neighbour.
    EXPECT_EQ(s.frame({ moved({ 300, 20 }) }), (std::vector<Action> { action::Swap { 0, 1 } }));
    // Still inside the band 16 points below the strip.
    EXPECT_EQ(s.frame({ moved({ 301, 34 + 15 }) }), (std::vector<Action> { action::Swap { 0, 1 } }));
    // Out of the band: the ghost, and no swap.
    auto const& outside = s.frames.run({ moved({ 301, 34 + 30 }) }, [&](gui::Context& ctx) {
        Ui ui(ctx, gui::LayerId::background(), gui::id::make("screen"), ctx.screen_rect());
        EXPECT_TRUE(show(ui, s.rect, s.tabs, s.group, s.kit).empty());
    });
    bool ghost = false;
    for (auto const& span : outside.layers)
        ghost |= span.layer == gui::LayerId { gui::Order::Tooltip, gui::id::make("tab-drag-ghost") };
    EXPECT_TRUE(ghost);
    s.frame({ released({ 301, 64 }) });
}

TEST(TabStrip, ATabDroppedOnAnotherStripIsTakenInThereOnly)
{
    Strip s;
    // The ids differ from those of the upper strip, as the group ids do, so the two strips can
    // share a context without mixing up their tabs.
    std::vector<TabInfo> other { tab("Far", 900), tab("Away", 901) };
    Rect below = box(0, 100, 600, 34);
    std::vector<Action> a, b;
    // Both strips are shown in the same frame of one context, so a drag begun in the upper one can
    // be seen by the lower. a and b hold the actions of the latest frame.
    auto both = [&](std::vector<gui::input::Event> events) {
        s.run(
            [&](Ui& ui) {
                a = show(ui, s.rect, s.tabs, s.group, s.kit);
                b = show(ui, below, other, Group { 8, 0, false, false }, s.kit);
            },
            std::move(events));
    };
    Pos2 p = Strip::at(2, 20);
    both({ moved(p) });
    both({ pressed(p) });
    both({ moved({ p.x, 60 }) });
    // Over the lower strip between its two tabs: insertion at 1.
    Pos2 drop { 8 + 112 + 20, 117 };
    both({ moved(drop) });
    // Hovering asks for nothing; the release does.
    EXPECT_TRUE(b.empty());
    both({ released(drop) });
    // The tab is named by its id, 102, since its index in the upper strip means nothing to the
    // lower one.
    EXPECT_EQ(b, (std::vector<Action> { action::TakeIn { 102, 1 } }));
    for (Action const& act : a)
        EXPECT_FALSE(std::holds_alternative<action::TakeIn>(act));

    // Released over its own strip, a tab is not taken in.
    both({ moved(p) });
    both({ pressed(p) });
    both({ moved({ p.x - 60, 20 }) });
    both({ released({ p.x - 60, 20 }) });
    for (Action const& act : a)
        EXPECT_FALSE(std::holds_alternative<action::TakeIn>(act));
}

TEST(TabStrip, OverflowShowsMoreButtonThatTogglesAndFollowsTheList)
{
    Strip s;
    s.rect = box(0, 0, 400, 34);
    s.tabs.clear();
    for (std::uint64_t i = 0; i < 9; ++i)
        s.tabs.push_back(tab("Tab", 100 + i));
    // room 348, room2 284: one tab of 284 > 220, so min(2, floor(286 / 112)) = 2 of 141.
    float const more_left = 8 + 141 + 2 + 141 + 2;
    Pos2 more { more_left + 10, 17 };
    s.frame({ moved(more) });
    auto got = s.frame(click_at(more));
    // The list is anchored at the button's left edge, 6 below its bottom: 17 + 15 + 6 = 38.
    EXPECT_EQ(got, (std::vector<Action> { action::ToggleList { { more_left, 17 + 15 + 6 } } }));
    // Plays the application's part. While the list is open the strip reports the anchor in a frame
    // without any click, so the list can follow the button.
    s.group.list_open = true;
    EXPECT_EQ(s.frame({ moved({ 10, 300 }) }), (std::vector<Action> { action::ListAt { { more_left, 38 } } }));
    // Nine tabs less the two shown.
    EXPECT_TRUE(kit_test::text_starting(s.frames.headless().output(), "+7").has_value());
}

TEST(TabStrip, AnEmptyGroupHasOnlyTheNewNoteButtonWhenItFits)
{
    for (float width : { 38.0f, 37.0f }) {
        Strip s;
        s.tabs.clear();
        // With no tabs left, index 0 would name nothing, so the active tab is cleared too.
        s.group.active.reset();
        s.rect = box(0, 0, width, 34);
        EXPECT_TRUE(s.frame().empty());
        // A strip 37 wide leaves the button out altogether, so no rectangle is recorded for it.
        bool shown = gui::state(s.ctx()).previous_rect(gui::id::child(gui::id::make("tabs-new"), 7)).has_value();
        EXPECT_EQ(shown, width >= 38.0f) << width;
    }
}

} // namespace tabs_tests
