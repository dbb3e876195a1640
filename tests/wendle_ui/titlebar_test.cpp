// The title bar's layout, its buttons' requests and looks, and the window
// controls it shares (moving, zooming, the pointer handed to a window move),
// over headless frames.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/titlebar.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"
#include "wendle_ui/window.hpp"

namespace titlebar_tests {

using gui::Pos2;
using gui::Rect;
using gui::Ui;
using kit_test::box;
using kit_test::Screen;
using wendle_ui::icons::Icon;
using namespace wendle_ui::titlebar;
using namespace gui_test;

// The horizontal extent of a rectangle. The defaulted comparison lets whole optionals and vectors
// of spans be compared in one check, and it compares the floats exactly, so the expected numbers
// must come out without rounding.
struct Span {
    float min;
    float max;
    bool operator==(Span const&) const = default;
};
std::ostream& operator<<(std::ostream& os, Span s)
{
    return os << s.min << ".." << s.max;
}
Span across(Rect r)
{
    return { r.min.x, r.max.x };
}

// The field takes 0.42 of the bar's width, held between 260 and 620, and is centred when nothing
// is in the way. At 1000 that is 420 around 500, so 290..710; at 2000 the 840 is cut to 620, so
// 690..1310. At 500 the 210 is raised to 260, which centred would start at 120, but the field may
// not start before 128, so it shifts to 128..388.
TEST(TitlebarLayout, SearchFieldSizeAndPlace)
{
    struct Case {
        char const* name;
        float width;
        bool panels;
        // How many pinned buttons and plugin buttons of each side to ask for; the layout gets
        // these counts and no tools.
        std::size_t pinned, left, right;
        std::optional<Span> field;
        // Expected plugin buttons from left to right. Each is 26 wide with 2 between, and the row
        // next to the field stops 4 short of it: 260..286 before a field at 290. With eight on the
        // left the row starts at 130 and ends at 352, which forces the field to 356 with its full
        // 420. With twelve pinned and three on the right, the field must end at 530 and can't
        // start before 128, so it shrinks to 402.
        std::vector<Span> lefts;
        std::vector<Span> rights;
    };
    // clang-format off
    std::vector<Case> const cases = {
        { "0.42 of 1000, centred", 1000, false, 0, 0, 0, Span { 290, 710 }, {}, {} },
        { "capped at 620", 2000, false, 0, 0, 0, Span { 690, 1310 }, {}, {} },
        { "held at 260, kept clear of the sidebar button", 500, false, 0, 0, 0, Span { 128, 388 }, {}, {} },
        { "under 180 of room: no field and no plugin rows", 300, false, 0, 1, 1, std::nullopt, {}, {} },
        { "plugin buttons 28 apart, field still centred", 1000, false, 0, 2, 1, Span { 290, 710 },
            { { 232, 258 }, { 260, 286 } }, { { 714, 740 } } },
        { "left buttons push the field off the centre", 1000, false, 0, 8, 0, Span { 356, 776 },
            { { 130, 156 }, { 158, 184 }, { 186, 212 }, { 214, 240 }, { 242, 268 }, { 270, 296 }, { 298, 324 }, { 326, 352 } }, {} },
        { "pinned buttons push it left", 1000, true, 12, 0, 0, Span { 198, 618 }, {}, {} },
        { "and shrink it", 1000, true, 12, 0, 3, Span { 128, 530 }, {}, { { 534, 560 }, { 562, 588 }, { 590, 616 } } },
    };
    // clang-format on
    for (Case const& c : cases) {
        Layout l = layout(box(0, 0, c.width, 38), std::nullopt, c.panels, c.pinned, c.left, c.right);
        // Both sides must agree on whether there is a field before either optional is read below.
        ASSERT_EQ(l.search.has_value(), c.field.has_value()) << c.name;
        if (c.field) {
            EXPECT_EQ(across(*l.search), *c.field) << c.name;
            EXPECT_FLOAT_EQ(l.search->min.y, 6.0f) << c.name;
            EXPECT_FLOAT_EQ(l.search->height(), 26.0f) << c.name;
        }
        // The rows are compared even without a field, so the 300-point case, which asks for one
        // button on each side, proves that both rows come back empty.
        std::vector<Span> lefts, rights;
        for (Rect r : l.left)
            lefts.push_back(across(r));
        for (Rect r : l.right)
            rights.push_back(across(r));
        EXPECT_EQ(lefts, c.lefts) << c.name;
        EXPECT_EQ(rights, c.rights) << c.name;
    }
}

TEST(TitlebarLayout, FixedButtonsAndTheRowCentre)
{
    // The first 78 points stay out of the drag area, for the system's buttons. The sidebar button
    // starts 8 after them, and the panels button ends 8 before the bar's right edge. Pinned
    // buttons step leftwards from it by 28, with the last index nearest to it.
    Layout l = layout(box(0, 0, 1000, 38), std::nullopt, true, 2, 0, 0);
    EXPECT_EQ(across(l.drag), (Span { 78, 1000 }));
    EXPECT_EQ(across(l.sidebar), (Span { 86, 112 }));
    EXPECT_EQ(across(*l.panels), (Span { 966, 992 }));
    EXPECT_EQ(across(l.pinned[1]), (Span { 938, 964 }));
    EXPECT_EQ(across(l.pinned[0]), (Span { 910, 936 }));

    // An optional centre for the row of buttons, and the top it should give them. A centre counts
    // only if a 26-point button around it stays inside the 38-point bar: 13 gives 0..26 and is
    // taken, while 12 would start at -1 and 30 would end at 43, so both fall back to the bar's own
    // centre, 19, and a top of 6.
    struct Case {
        std::optional<float> center;
        float top;
    };
    for (Case c : { Case { std::nullopt, 6 }, { 14.0f, 1 }, { 30.0f, 6 }, { 12.0f, 6 }, { 13.0f, 0 } }) {
        Layout at = layout(box(0, 0, 1000, 38), c.center, false, 0, 0, 0);
        EXPECT_FLOAT_EQ(at.sidebar.min.y, c.top) << c.center.value_or(-1);
        EXPECT_FLOAT_EQ(at.sidebar.height(), 26.0f);
        // The field keeps to the bar's centre or below it.
        EXPECT_FLOAT_EQ(at.search->min.y, std::max(at.row_center, 19.0f) - 13.0f);
    }
}

// Zero gives no text at all rather than "0", and 9 is the last count written out.
TEST(TitlebarLayout, BadgeTexts)
{
    struct Case {
        std::uint32_t count;
        std::optional<std::string> text;
    };
    for (Case const& c : { Case { 0, std::nullopt }, { 1, "1" }, { 9, "9" }, { 10, "9+" }, { 12, "9+" } })
        EXPECT_EQ(badge_text(c.count), c.text) << c.count;
}

// Sets just the label and icon; tests that need a badge set it on the result.
Tool tool(std::string label, Icon icon = Icon::Bell)
{
    Tool t;
    t.label = std::move(label);
    t.icon = icon;
    return t;
}

// A 600-point bar with the panels button, one pinned button and one plugin
// button on each side: panels 566..592, pinned 538..564, field 170..430,
// left 140..166, right 434..460, all from y 6 to 32.
struct BarScreen : Screen {
    // Tests may change the rectangle or the bar between frames, since show() is handed both anew
    // on each one.
    Rect rect = box(0, 0, 600, 38);
    Bar bar;
    BarScreen()
        : Screen(true)
    {
        // The button is still there with this false: the flag says whether the panels are shown,
        // unlike the layout's argument, which says whether there is a button.
        bar.panels = false;
        bar.pinned.push_back(tool("Notices"));
        bar.left.push_back(tool("Left plugin"));
        bar.right.push_back(tool("Right plugin"));
    }
    // Runs one frame with these events and gives back the actions of that frame alone.
    std::vector<Action> frame(std::vector<gui::input::Event> events = {})
    {
        std::vector<Action> got;
        run([&](Ui& ui) { got = show(ui, rect, bar, kit); }, std::move(events));
        return got;
    }
};

TEST(Titlebar, ButtonsRaiseTheirActions)
{
    auto right = gui::input::PointerButton::Secondary;
    struct Case {
        char const* name;
        Pos2 at;
        bool secondary;
        // The menu actions carry the pointer's position, while the panels action carries its
        // button's rectangle. Indexes are 0 because the fixture has one tool in each list.
        Action want;
    };
    // clang-format off
    std::vector<Case> const cases = {
        { "sidebar", { 99, 19 }, false, action::ToggleSidebar {} },
        { "search field", { 300, 19 }, false, action::OpenPalette {} },
        { "panels", { 580, 19 }, false, action::Panels { box(566, 6, 26, 26) } },
        { "pinned", { 550, 19 }, false, action::Tool { 0 } },
        { "pinned menu", { 550, 19 }, true, action::ToolMenu { 0, { 550, 19 } } },
        { "left plugin", { 150, 19 }, false, action::Slot { Side::Left, 0 } },
        { "right plugin menu", { 447, 19 }, true, action::SlotMenu { Side::Right, 0, { 447, 19 } } },
    };
    // clang-format on
    for (Case const& c : cases) {
        BarScreen s;
        // The move gets its own frame, so the buttons have been laid out and the pointer is over
        // one before the press arrives.
        s.frame({ moved(c.at) });
        auto events = c.secondary ? std::vector<gui::input::Event> { pressed(c.at, right), released(c.at, right) }
                                  : std::vector<gui::input::Event> { pressed(c.at), released(c.at) };
        // Comparing the whole list also catches a second action raised by the same click.
        EXPECT_EQ(s.frame(events), std::vector<Action> { c.want }) << c.name;
        // A click on a control must not reach the bar behind it, which would start a window move
        // or zoom.
        EXPECT_TRUE(s.frames.headless().output().viewport_commands.empty()) << c.name;
    }

    // A click from the keyboard counts as well.
    BarScreen s;
    // The field is drawn once before it gets the focus and once more with it, and then Enter is
    // sent. The id must be built from the same "screen" root as the Ui.
    s.frame();
    gui::request_focus(s.ctx(), gui::id::child(gui::id::make("screen"), "titlebar-palette"));
    s.frame();
    EXPECT_EQ(s.frame({ key(gui::Key::Enter) }), std::vector<Action> { action::OpenPalette {} });
}

TEST(Titlebar, SidebarTooltipCarriesTheShortcutOnlyWhenBound)
{
    struct Case {
        bool shown;
        std::optional<std::string> keys;
        std::string text;
    };
    for (Case const& c : { Case { true, "Ctrl+\\", "Hide sidebar (Ctrl+\\)" }, { true, std::nullopt, "Hide sidebar" },
             { false, "Ctrl+\\", "Show sidebar (Ctrl+\\)" }, { false, std::nullopt, "Show sidebar" } }) {
        BarScreen s;
        s.bar.sidebar_shown = c.shown;
        s.bar.sidebar_keys = c.keys;
        s.frame();
        // The text is read from the button's accessibility label, so the pointer needn't hover
        // over it.
        EXPECT_EQ(
            kit_test::node(s.frames.headless().output(), gui::id::child(gui::id::make("screen"), "titlebar-sidebar"))
                .label,
            c.text);
    }
}

TEST(Titlebar, BadgesAndThePanelsButtonsLooks)
{
    BarScreen s;
    s.bar.pinned = { tool("A"), tool("B"), tool("C") };
    s.bar.pinned[0].badge = 3;
    s.bar.pinned[1].badge = 12;
    // A count of zero should leave no badge, so three tools give two texts.
    s.bar.pinned[2].badge = 0;
    s.frame();
    std::vector<std::string> badges;
    // Badges are picked out by length. The one-letter labels would pass this filter too, so the
    // expected list also shows that pinned tools don't paint their labels.
    for (auto const& t : kit_test::texts_of(s.frames.headless().output()))
        if (t.galley->job.text.size() <= 2)
            badges.push_back(t.galley->job.text);
    // Pinned buttons are drawn from the right edge leftwards.
    EXPECT_EQ(badges, (std::vector<std::string> { "9+", "3" }));

    // The panels button carries the counts of the panels it alone lists.
    BarScreen listed;
    listed.bar.panels = false;
    listed.bar.panels_badge = 4;
    listed.frame();
    auto const four = kit_test::text_starting(listed.frames.headless().output(), "4");
    ASSERT_TRUE(four) << "the panels button's count";
    EXPECT_TRUE(box(566, 6, 26, 26).contains(kit_test::text_rect(*four).center()));

    auto const& theme = s.theme;
    // The cases fix which state wins: shown panels beat both an open picker and hovering, and
    // without any of the three the button has no fill and a muted icon.
    struct Case {
        bool picker;
        bool shown;
        bool hovered;
        std::optional<gui::Color32> fill;
        gui::Color32 icon;
    };
    // clang-format off
    std::vector<Case> const cases = {
        { true, false, false, theme.active, theme.heading },
        { true, true, false, theme.accent_soft, theme.accent },
        { false, true, true, theme.accent_soft, theme.accent },
        { false, false, true, theme.hover, theme.heading },
        { false, false, false, std::nullopt, theme.text_muted },
    };
    // clang-format on
    Rect const panels = box(566, 6, 26, 26);
    for (Case const& c : cases) {
        BarScreen b;
        b.bar.picker_open = c.picker;
        b.bar.panels = c.shown;
        // The other position lies below the 38-point bar, so nothing in it is hovered.
        Pos2 pointer = c.hovered ? panels.center() : Pos2 { 300, 300 };
        b.frame({ moved(pointer) });
        std::optional<gui::Color32> icon;
        // Installed after the first frame, so the colour comes from the second, when the hover has
        // settled. The watcher writes to the local above it, which must be declared first to
        // outlive it.
        wendle_ui::widgets::testing::WatchIcons watch([&](auto const& call) {
            if (call.icon == Icon::PanelRight)
                icon = call.color;
        });
        b.frame({ moved(pointer) });
        auto const& out = b.frames.headless().output();
        // Stays empty when no rectangle of exactly the button's size and place is painted, which
        // is how a missing fill is told from a coloured one.
        std::optional<gui::Color32> fill;
        for (auto const& r : kit_test::shapes_of<gui::shape::RectShape>(out))
            if (r.rect == panels)
                fill = r.fill;
        EXPECT_EQ(fill, c.fill) << c.picker << c.shown << c.hovered;
        EXPECT_EQ(icon, c.icon) << c.picker << c.shown << c.hovered;
    }
}

TEST(Titlebar, PublishesTheSearchFieldOnlyWhenDrawn)
{
    BarScreen s;
    EXPECT_FALSE(search_at(s.ctx()).has_value());
    s.frame();
    auto at = search_at(s.ctx());
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(at->first, s.rect);
    EXPECT_EQ(at->second, box(170, 6, 260, 26));
    // At 300 points the layout has no field, and the place published by the earlier frame must be
    // gone rather than left stale.
    s.rect = box(0, 0, 300, 38);
    s.frame();
    EXPECT_FALSE(search_at(s.ctx()).has_value());
}

TEST(WindowControls, DraggingTheBarHandsThePointerToAWindowMove)
{
    BarScreen s;
    // Bare bar between the right plugin button, which ends at 460, and the pinned one, which
    // starts at 538.
    Pos2 empty { 490, 19 };
    s.frame({ moved(empty) });
    s.frame({ pressed(empty) });
    // Run by hand rather than through frame(), since the test needs the output's window commands.
    // The Ui keeps the "screen" id so that the press of the last frame still belongs to the same
    // bar.
    auto const& out = s.frames.run({ moved({ 520, 25 }) }, [&](gui::Context& ctx) {
        Ui ui(ctx, gui::LayerId::background(), gui::id::make("screen"), ctx.screen_rect());
        EXPECT_TRUE(show(ui, s.rect, s.bar, s.kit).empty());
    });
    ASSERT_EQ(out.viewport_commands.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<gui::output::command::StartMove>(out.viewport_commands[0]));

    gui::input::RawInput raw;
    // Set on the raw input alone, to show that the added release takes its modifiers from there,
    // while its position is the pointer's last one.
    raw.modifiers.shift = true;
    EXPECT_TRUE(wendle_ui::window::release_handed_off(s.ctx(), raw));
    ASSERT_EQ(raw.events.size(), 1u);
    auto const* release = std::get_if<gui::input::PointerButtonEvent>(&raw.events[0]);
    ASSERT_NE(release, nullptr);
    EXPECT_EQ(release->pos, (Pos2 { 520, 25 }));
    EXPECT_FALSE(release->pressed);
    EXPECT_TRUE(release->modifiers.shift);
    // Taken once.
    EXPECT_FALSE(wendle_ui::window::take_handed_off(s.ctx()));
    EXPECT_FALSE(wendle_ui::window::release_handed_off(s.ctx(), raw));
}

TEST(WindowControls, DoubleClickZoomsFromTheStoredStateButNotOnTheSystemButtons)
{
    struct Case {
        char const* name;
        Pos2 at;
        // The zoom state stored before the clicks; without one, set_zoomed isn't called and the
        // window counts as not zoomed.
        std::optional<bool> stored;
        // The value the window command should carry, or nothing if no such command may be sent.
        std::optional<bool> maximized;
    };
    // clang-format off
    std::vector<Case> const cases = {
        { "zooms a plain window", { 490, 19 }, std::nullopt, true },
        { "unzooms a zoomed one", { 490, 19 }, true, false },
        { "zooms an unzoomed one", { 490, 19 }, false, true },
        { "the system's buttons are left alone", { 40, 19 }, std::nullopt, std::nullopt },
        { "so is a button of the bar", { 99, 19 }, std::nullopt, std::nullopt },
    };
    // clang-format on
    for (Case const& c : cases) {
        BarScreen s;
        if (c.stored)
            wendle_ui::window::set_zoomed(s.ctx(), *c.stored);
        s.frame({ moved(c.at) });
        // The first click; the press and release in the next frame make it a double click.
        s.frame(click_at(c.at));
        auto const& out = s.frames.run({ pressed(c.at), released(c.at) }, [&](gui::Context& ctx) {
            Ui ui(ctx, gui::LayerId::background(), gui::id::make("screen"), ctx.screen_rect());
            (void)show(ui, s.rect, s.bar, s.kit);
        });
        // Other window commands are passed over, so the check is about zooming alone.
        std::optional<bool> got;
        for (auto const& command : out.viewport_commands)
            if (auto const* m = std::get_if<gui::output::command::Maximized>(&command))
                got = m->maximized;
        EXPECT_EQ(got, c.maximized) << c.name;
    }
}

TEST(WindowControls, ZoomedFallsBackToTheWindowInformation)
{
    Screen s;
    EXPECT_FALSE(wendle_ui::window::zoomed(s.ctx()));
    gui::input::RawInput raw;
    raw.viewport.maximized = true;
    // The empty body draws nothing: the frame's input is enough to make the window information
    // known.
    s.frames.headless().run(std::move(raw), [](gui::Context&) {});
    EXPECT_TRUE(wendle_ui::window::zoomed(s.ctx()));
    // A stored state wins over the window information, which still says maximized.
    wendle_ui::window::set_zoomed(s.ctx(), false);
    EXPECT_FALSE(wendle_ui::window::zoomed(s.ctx()));
    // Unlike the zoom state, the centre has nothing to fall back to and stays empty until it is
    // set.
    EXPECT_FALSE(wendle_ui::window::buttons_center(s.ctx()).has_value());
    wendle_ui::window::set_buttons_center(s.ctx(), 14.0f);
    EXPECT_EQ(wendle_ui::window::buttons_center(s.ctx()), 14.0f);
}

} // namespace titlebar_tests
