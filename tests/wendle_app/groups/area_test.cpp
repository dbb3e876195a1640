// The editors area around the groups: where strips, bars and bodies go, the
// strips' indexes mapped back onto groups, dividers dragged over headless
// frames, and tabs dropped on a body to split or join a group.

#include <gtest/gtest.h>

#include <vector>

#include "gui/interact_support.hpp"
#include "wendle_app/groups/area.hpp"
#include "wendle_app/groups/strip.hpp"
#include "wendle_ui/tabs.hpp"
#include "wendle_ui/views.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace area_tests {

using namespace wendle_app::groups;
using namespace wendle_app::groups::area;
using gui::Pos2;
using gui::Rect;
using namespace gui_test;

Rect rect(float x0, float y0, float x1, float y1)
{
    return Rect { { x0, y0 }, { x1, y1 } };
}

Groups made(std::string_view layout, std::vector<std::vector<TabId>> tabs)
{
    std::vector<std::optional<TabId>> active(tabs.size());
    return Groups::restore(layout, tabs, active, 0);
}

// The window's rows: the strip row 32..66 under the title bar, the middle
// below it.
Rect const STRIP_ROW = rect(200, 32, 1000, 66);
Rect const MIDDLE = rect(200, 66, 1000, 770);

TEST(EditorsArea, StripsBarsAndBodies)
{
    // Stacked: the upper group's strip is in the strip row, the lower one's
    // in its own top 34 points; a bar sits under the strip either way.
    Groups stack = made("c(1 g0,1 g1)", { { 1 }, { 2 } });
    Laid laid = stack.rects(MIDDLE);
    ASSERT_EQ(laid.groups.size(), 2u);
    Slots upper = place(laid.groups[0].rect, MIDDLE, STRIP_ROW, BAR_HEIGHT);
    Slots lower = place(laid.groups[1].rect, MIDDLE, STRIP_ROW, 0.0f);
    EXPECT_EQ(upper, (Slots { STRIP_ROW, rect(200, 66, 1000, 102), rect(200, 102, 1000, 418) }));
    EXPECT_EQ(lower, (Slots { rect(200, 419, 1000, 453), rect(200, 453, 1000, 453), rect(200, 453, 1000, 770) }));
    Slots lower_bar = place(laid.groups[1].rect, MIDDLE, STRIP_ROW, BAR_HEIGHT);
    EXPECT_EQ(lower_bar.tools, rect(200, 453, 1000, 489));
    EXPECT_EQ(lower_bar.body, rect(200, 489, 1000, 770));

    // Side by side: each strip is the row's part above its group.
    Groups row = made("r(1 g0,1 g1)", { { 1 }, { 2 } });
    laid = row.rects(MIDDLE);
    EXPECT_EQ(place(laid.groups[1].rect, MIDDLE, STRIP_ROW, 0.0f).strip, rect(601, 32, 1000, 66));

    // Fixed-width views in a body: the column leaves 48 points, never under 120.
    EXPECT_FLOAT_EQ(
        wendle_ui::views::placed(wendle_ui::views::Width::fixed(1000), rect(0, 0, 600, 100), 700).width(), 552.0f);
    EXPECT_FLOAT_EQ(
        wendle_ui::views::placed(wendle_ui::views::Width::fixed(1000), rect(0, 0, 150, 100), 700).width(), 120.0f);
}

TEST(EditorsArea, DropZonesAndTheirHighlights)
{
    Rect const body = rect(100, 100, 200, 300); // 100 wide, 200 high
    struct Case {
        Pos2 pointer;
        Zone zone;
        Rect lit;
    };
    Case const cases[] = {
        { { 121.9f, 150 }, Zone::Left, rect(106, 106, 144, 294) },
        { { 122.1f, 143.9f }, Zone::Above, rect(106, 106, 194, 194) },
        { { 178.1f, 290 }, Zone::Right, rect(156, 106, 194, 294) },
        { { 150, 143.9f }, Zone::Above, rect(106, 106, 194, 194) },
        { { 150, 256.1f }, Zone::Below, rect(106, 206, 194, 294) },
        { { 150, 200 }, Zone::Centre, rect(106, 106, 194, 294) },
        { { 122.5f, 144.5f }, Zone::Centre, rect(106, 106, 194, 294) },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pointer.x << ", " << c.pointer.y);
        EXPECT_EQ(zone_at(body, c.pointer), c.zone);
        EXPECT_EQ(highlight(body, c.zone), c.lit);
    }
}

TEST(EditorsArea, DividerHandlesAndPaint)
{
    // A group beside a stack: the row's divider runs from the middle's top and
    // is painted up through the strip row; the stack's own dividers are not.
    Groups groups = made("r(1 g0,1 c(1 g1,1 r(1 g2,1 g3)))", { { 1 }, { 2 }, { 3 }, { 4 } });
    Laid laid = groups.rects(MIDDLE);
    ASSERT_EQ(laid.dividers.size(), 3u);
    // A divider follows its child's own dividers: the row's comes first.
    Divider const& outer_row = laid.dividers[0];
    Divider const& stack = laid.dividers[1];
    Divider const& inner_row = laid.dividers[2];
    EXPECT_EQ(stack.path, std::vector<std::size_t> { 1 });
    EXPECT_EQ(inner_row.path, (std::vector<std::size_t> { 1, 1 }));
    EXPECT_EQ(outer_row.rect, rect(600, 66, 601, 770));
    EXPECT_EQ(divider_paint(outer_row, MIDDLE, STRIP_ROW), rect(600, 32, 601, 770));
    EXPECT_EQ(divider_paint(inner_row, MIDDLE, STRIP_ROW), inner_row.rect);
    EXPECT_EQ(divider_paint(stack, MIDDLE, STRIP_ROW), stack.rect);

    EXPECT_EQ(divider_handle(outer_row, Rect::everything()).width(), 7.0f);
    EXPECT_EQ(divider_handle(stack, Rect::everything()).height(), 7.0f);
    EXPECT_EQ(divider_handle(outer_row, rect(0, 0, 602, 800)), rect(597, 63, 602, 773)) << "kept within the clip";
}

struct Area {
    Frames frames { { 1000, 800 } };
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::light();
};

TEST(EditorsArea, ADividerDragResizesEveryFrameAndAsksForOneSave)
{
    Area a;
    Groups groups = made("r(1 g0,1 g1)", { { 1 }, { 2 } });
    Rect const middle = rect(0, 34, 1000, 800);
    int saves = 0;
    auto frame = [&](std::vector<Event> events) {
        a.frames.run(std::move(events), [&](gui::Context& ctx) {
            gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("window"), ctx.screen_rect());
            Laid laid = groups.rects(middle);
            saves += show_dividers(ui, groups, laid.dividers, middle, rect(0, 0, 1000, 34), a.theme) ? 1 : 0;
        });
    };
    frame({});
    // The handle reaches 3 points past the 1-point line at 500..501.
    Pos2 const grip { 497.5f, 300 };
    frame({ moved(grip) });
    EXPECT_EQ(a.frames.headless().output().platform_output.cursor_icon, gui::CursorIcon::ResizeHorizontal);
    frame({ pressed(grip) });
    for (float x : { 450.0f, 400.0f, 300.0f, 250.0f })
        frame({ moved({ x, 300 }) });
    EXPECT_EQ(saves, 0) << "nothing is saved while dragging";
    EXPECT_EQ(groups.encode(), "r(0.5000 g0,1.5000 g1)");
    frame({ released({ 250, 300 }) });
    frame({});
    frame({ moved({ 800, 300 }) });
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(groups.encode(), "r(0.5000 g0,1.5000 g1)") << "the pointer moving on drags nothing";
}

// A stand-in for a strip's tab: a handle that carries the tab's id while it is
// dragged.
void tab_source(gui::ui::Ui& ui, Rect where, TabId tab)
{
    gui::Response r = ui.interact(where, gui::id::child(gui::id::make("source"), tab), gui::Sense::drag_only());
    gui::set_drag_payload(r, wendle_ui::tabs::TabDrag { tab });
}

TEST(EditorsArea, ATabDroppedOnABodySplitsOrJoinsTheGroup)
{
    struct Case {
        char const* name;
        Pos2 drop;
        Zone zone;
        bool applies;
        char const* layout;
        std::vector<std::vector<TabId>> tabs;
    };
    // Two groups side by side, bodies 0..500 and 501..1000 from y 100 to 600.
    // Tab 3 is dragged from group 1 in each case.
    Case const cases[] = {
        { "the left edge of the other group", { 520, 350 }, Zone::Left, true, "r(1.0000 g0,0.5000 g1,0.5000 g2)",
            { { 1 }, { 3 }, { 2 } } },
        { "the middle of the other group", { 750, 350 }, Zone::Centre, true, "r(1.0000 g0,1.0000 g1)",
            { { 1 }, { 2, 3 } } },
        { "the lower edge of its own group", { 250, 590 }, Zone::Below, true,
            "r(1.0000 c(0.5000 g0,0.5000 g1),1.0000 g2)", { { 1 }, { 3 }, { 2 } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Area a;
        Groups groups = made("r(1 g0,1 g1)", { { 1, 3 }, { 2 } });
        std::vector<Placement> bodies { { 0, rect(0, 100, 500, 600) }, { 1, rect(501, 100, 1000, 600) } };
        std::optional<Drop> dropped;
        bool lit = false;
        auto frame = [&](std::vector<Event> events) {
            auto const& out = a.frames.run(std::move(events), [&](gui::Context& ctx) {
                gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("window"), ctx.screen_rect());
                tab_source(ui, rect(0, 0, 100, 34), 3);
                if (auto drop = show_tab_drop(ui, bodies, a.theme))
                    dropped = drop;
            });
            lit = false;
            for (auto const& span : out.layers)
                lit |= span.layer == gui::LayerId { gui::Order::Foreground, gui::id::make("tab-drop") };
        };
        frame({ moved({ 50, 17 }) });
        frame({ pressed({ 50, 17 }) });
        frame({ moved({ 60, 60 }) });
        EXPECT_FALSE(lit) << "nothing is lit outside the bodies";
        frame({ moved(c.drop) });
        EXPECT_TRUE(lit);
        EXPECT_FALSE(dropped);
        frame({ released(c.drop) });
        ASSERT_TRUE(dropped);
        GroupId const target = c.drop.x < 500 ? 0 : 1;
        EXPECT_EQ(*dropped, (Drop { 3, target, c.zone }));
        EXPECT_EQ(apply(groups, *dropped), c.applies);
        EXPECT_EQ(groups.encode(), c.layout);
        std::vector<std::vector<TabId>> tabs;
        for (auto id : groups.ids())
            tabs.push_back(groups.find(id)->tabs);
        EXPECT_EQ(tabs, c.tabs);
        EXPECT_EQ(groups.focused().active, 3u);
        frame({ moved({ 300, 300 }) });
        EXPECT_FALSE(lit) << "the drag is over";
    }

    // The only tab of a group dropped on its own edge: the split is refused and
    // nothing changes.
    Groups alone = made("r(1 g0,1 g1)", { { 1 }, { 2 } });
    EXPECT_FALSE(apply(alone, Drop { 2, 1, Zone::Right }));
    EXPECT_EQ(alone.encode(), "r(1.0000 g0,1.0000 g1)");
}

TEST(EditorsArea, FilesHoveringFromOutsideShowWhereTheyWouldGo)
{
    struct Case {
        char const* name;
        std::optional<Pos2> pointer;
        bool note_open;
        bool sidebar_target;
        char const* hint; // none: nothing shown
    };
    Rect const middle = rect(100, 50, 600, 400);
    Case const cases[] = {
        { "over the middle with a note open", Pos2 { 300, 200 }, true, false, "Drop to add to this note" },
        { "over the middle with no note", Pos2 { 300, 200 }, false, false, "Drop notes to add them to the vault" },
        { "the pointer not known", std::nullopt, false, false, "Drop notes to add them to the vault" },
        { "over the sidebar", Pos2 { 50, 200 }, true, false, nullptr },
        { "the sidebar has its own target", Pos2 { 300, 200 }, true, true, nullptr },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        kit_test::Screen screen(false, wendle_ui::theme::Theme::light());
        gui::RawInput raw;
        if (c.pointer)
            raw.events.push_back(moved(*c.pointer));
        raw.hovered_files.push_back({ "/tmp/a.png", "image/png" });
        auto const& out = screen.frames.headless().run(raw, [&](gui::Context& ctx) {
            gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("window"), ctx.screen_rect());
            show_file_hint(ui, middle, c.note_open, c.sidebar_target, screen.kit);
        });
        EXPECT_EQ(out.repaint_delay, 0.0) << "the window keeps painting while files hover";
        auto text = kit_test::text_starting(out, "Drop");
        ASSERT_EQ(text.has_value(), c.hint != nullptr);
        if (!text)
            continue;
        EXPECT_EQ(text->galley->job.text, c.hint);
        Rect const at = kit_test::text_rect(*text);
        EXPECT_NEAR(at.center().x, middle.center().x, 1.0f) << "centred in the hint";
        EXPECT_NEAR(at.center().y, middle.center().y, 1.0f);
    }

    // With nothing hovering, nothing is shown or asked for.
    kit_test::Screen screen;
    auto const& out = screen.run([&](gui::Ui& ui) { show_file_hint(ui, middle, true, false, screen.kit); });
    EXPECT_FALSE(kit_test::text_starting(out, "Drop"));
    EXPECT_NE(out.repaint_delay, 0.0);
}

TEST(TabStripIndexes, MapShownTabsOntoTheGroupsOwnList)
{
    // Ids 20 and 40 belong to no open tab: the strip shows 10, 30, 50.
    Group group { 30, { 10, 20, 30, 40, 50 }, 0 };
    std::vector<TabId> shown;
    strip::shown(
        group, [](TabId id) { return id % 20 != 0; }, shown);
    ASSERT_EQ(shown, (std::vector<TabId> { 10, 30, 50 }));
    EXPECT_EQ(strip::active_index(group, shown), 1u);

    // A swap reorders the group's own list across the hidden ids.
    EXPECT_TRUE(strip::swap(group, shown, 0, 1));
    EXPECT_EQ(group.tabs, (std::vector<TabId> { 30, 20, 10, 40, 50 }));
    EXPECT_FALSE(strip::swap(group, shown, 1, 3)) << "an index past the shown tabs is ignored";
    EXPECT_EQ(group.tabs, (std::vector<TabId> { 30, 20, 10, 40, 50 }));

    // A tab taken in lands at the shown tab's place, at the end past them.
    strip::shown(
        group, [](TabId id) { return id % 20 != 0; }, shown);
    struct Take {
        std::size_t index;
        std::optional<std::size_t> position;
    };
    for (Take t : { Take { 0, 0 }, Take { 2, 4 }, Take { 3, std::nullopt }, Take { 99, std::nullopt } })
        EXPECT_EQ(strip::take_position(group, shown, t.index), t.position) << t.index;
    EXPECT_EQ(strip::at(shown, 2), 50u);
    EXPECT_EQ(strip::at(shown, 3), std::nullopt);

    Groups groups = made("r(1 g0,1 g1)", { { 10, 20, 30 }, { 7 } });
    strip::shown(
        *groups.find(0), [](TabId id) { return id % 20 != 0; }, shown);
    groups.move_tab(7, 0, strip::take_position(*groups.find(0), shown, 1));
    EXPECT_EQ(groups.find(0)->tabs, (std::vector<TabId> { 10, 20, 7, 30 })) << "in front of 30, past hidden 20";

    group.active = 20;
    EXPECT_EQ(strip::active_index(group, shown), std::nullopt) << "a hidden active tab marks none";
}

TEST(TabStripIndexes, BoardAndDrawingTitles)
{
    struct Case {
        char const* path;
        char const* title;
    };
    Case const cases[] = {
        { "/v/a.b.canvas", "a.b" },
        { "/v/.canvas", ".canvas" },
        { "/v/..", ".." },
        { "/v/plan.excalidraw", "plan" },
        { "plan", "plan" },
        { "/v/", "" },
        { "", "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(strip::file_title(c.path), c.title) << c.path;
}

} // namespace area_tests
