// The kit's containers: panel bodies fill their panel, row lists lay out only
// what shows and keep row ids steady, groups are as tall as measured, and
// splits fall back to stacking when narrow.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gui/scroll.hpp"
#include "wendle_ui/backdrop.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"
#include "wendle_ui/widgets/settings_row.hpp"

namespace containers_tests {

using gui::Rect;
using kit_test::box;
using kit_test::Screen;
using wendle_ui::widgets::GroupLine;

// Rectangles painted with a visible fill against a right edge: the handles of
// the column's floating bar.
bool bar_painted(gui::FullOutput const& out, float right)
{
    // The right edge is compared exactly, so callers pass a whole number that the layout yields
    // without rounding, and an edge no other painted rectangle shares. A rectangle with a fully
    // transparent fill doesn't count.
    for (auto const& r : kit_test::shapes_of<gui::shape::RectShape>(out))
        if (r.rect.max.x == right && r.fill.a > 0)
            return true;
    return false;
}

TEST(Containers, PanelBodyFillsThePanelWithoutABarAndTakesNoRoom)
{
    Screen s(true);
    Rect panel = box(20, 30, 260, 300);
    gui::Id id = gui::id::make("panel");
    Rect content_max;
    gui::Pos2 after;
    auto body = [&](gui::Ui& ui) {
        s.kit.panel_body(
            ui, panel, id,
            [&](gui::Ui& inner) {
                content_max = inner.max_rect();
                inner.allocate_space({ 100, 40 });
            },
            0.0f);
        after = ui.cursor();
    };
    // The pointer is already inside the panel when the short content is checked, so the missing
    // bar comes from the content's height and not from a pointer that is elsewhere. The bounds
    // follow from the panel: 20 + 16 = 36 on the left, 260 − 32 = 228 wide, hence the right edge
    // 264 used for the bar.
    s.run(body, { gui_test::moved({ 100, 100 }) });
    auto const& out = s.run(body);
    EXPECT_EQ(kit_test::node(out, id).bounds, box(36, 30, 228, 300)) << "fills the panel less 16 each side";
    EXPECT_EQ(content_max.min, gui::Pos2(36, 30));
    EXPECT_EQ(content_max.width(), 228);
    EXPECT_FALSE(bar_painted(out, 264)) << "short content shows no bar";
    EXPECT_EQ(after, gui::Pos2(0, 0)) << "claims nothing in the parent";

    // Content taller than the panel shows the bar while the pointer is over it.
    auto tall = [&](gui::Ui& ui) {
        s.kit.panel_body(
            ui, panel, id,
            [&](gui::Ui& inner) {
                inner.allocate_space({ 100, 900 });
            },
            0.0f);
    };
    // The first frame with the 900-point content goes unchecked, so that the content's new height
    // is known when the second one is examined. The pointer stays where the earlier event put it.
    s.run(tall);
    EXPECT_TRUE(bar_painted(s.run(tall), 264));
}

TEST(Containers, ScrollColumnLetsContentPaintIntoItsClipMargins)
{
    Screen s;
    // The column spans x 40 to 240 and the clip 32 to 248, which leaves 8 points on each side. Top
    // and bottom are the same, so the test concerns the sides.
    Rect column = box(40, 20, 200, 200);
    Rect clip = box(32, 20, 216, 200);
    Rect seen;
    s.run([&](gui::Ui& ui) {
        s.kit.scroll_column(
            ui, column, clip, gui::id::make("col"), [&](gui::Ui& inner) { seen = inner.clip_rect(); }, 4.0f);
    });
    EXPECT_EQ(seen, clip) << "a hover fill may reach the column's margins";
}

// The offset is the one asked for and may lie past the end; the rows expected are first up to, but
// not including, end.
struct RowsCase {
    char const* name;
    std::size_t count;
    float offset;
    std::size_t first;
    std::size_t end;
};

// At offset 50 the view covers 50 to 150: the first row is 50 / 20 = 2, the last one touched ends
// at 8, and one more gives 9. At the end the range can't pass 1000, so it moves back by one and
// starts at 994 instead of 995.
TEST(Containers, ScrollRowsDrawsTheRowsInViewAndOneMore)
{
    // A 100-point view of 20-point rows.
    RowsCase const cases[] = {
        { "no rows: the empty range at 0", 0, 0, 0, 0 },
        { "fewer rows than the view", 3, 0, 0, 3 },
        { "at the top", 1000, 0, 0, 6 },
        { "scrolled into a row", 1000, 50, 2, 9 },
        { "scrolled to the end: as many rows, ending at the count", 1000, 1e9f, 994, 1000 },
    };
    for (RowsCase const& c : cases) {
        Screen s;
        gui::Id id = gui::id::make("rows");
        // Neither bound of any case is 99, so a callback that isn't called fails the test. That
        // includes the case without rows, where it has to be called with 0 and 0.
        std::size_t first = 99;
        std::size_t end = 99;
        gui::ScrollOutput drawn;
        std::vector<float> tops;
        auto body = [&](gui::Ui& ui) {
            tops.clear();
            s.kit.scroll_rows(
                ui, box(10, 10, 200, 100), id, c.count, 20.0f, [&](gui::Ui& rows, std::size_t a, std::size_t b) {
                    first = a;
                    end = b;
                    for (std::size_t i = a; i < b; ++i)
                        tops.push_back(rows.allocate_exact_size({ 50, 20 }, gui::Sense::hover()).first.min.y);
                });
        };
        // This frame sets the scroll area up before its offset is changed. Two frames follow the
        // request, and tops is cleared in each, so the checks see the last frame with the offset
        // settled.
        s.run(body);
        gui::ScrollArea::scroll_to(s.ctx(), id, { 0, c.offset });
        s.run(body);
        s.run(body);
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(end, c.end) << c.name;
        // Without rows tops is empty, and front() on an empty vector is undefined.
        if (c.count == 0)
            continue;
        float offset = gui::ScrollArea::offset_of(s.ctx(), id).y;
        // The request of 1e9 ends at 20 × 1000 − 100 = 19900. With three rows the difference is
        // negative, and the inner max keeps the offset at 0.
        EXPECT_EQ(offset, std::min(c.offset, std::max(0.0f, 20.0f * c.count - 100.0f))) << c.name;
        // At offset 50, row 2 starts at 10 + 40 − 50 = 0, which is 10 points above the view's top
        // edge.
        EXPECT_EQ(tops.front(), 10 + 20.0f * static_cast<float>(c.first) - offset)
            << c.name << ": rows where they scroll to";
    }
}

TEST(Containers, ScrollRowsKeepARowsIdsWhicheverRowsShow)
{
    Screen s;
    gui::Id id = gui::id::make("rows");
    std::map<std::size_t, gui::Id> ids;
    std::map<std::size_t, gui::Id> first_ids;
    auto body = [&](gui::Ui& ui) {
        s.kit.scroll_rows(ui, box(0, 0, 200, 100), id, 50, 20.0f, [&](gui::Ui& rows, std::size_t a, std::size_t b) {
            for (std::size_t i = a; i < b; ++i)
                ids[i] = rows.allocate_exact_size({ 50, 20 }, gui::Sense::click_only()).second.id;
        });
    };
    s.run(body);
    first_ids = ids;
    gui::ScrollArea::scroll_to(s.ctx(), id, { 0, 70 });
    // Emptying the map leaves just the rows of the scrolled frame in it. At offset 70 they start
    // at 70 / 20 = 3, while the first frame showed 0 to 5, so 3 and 5 are in both. Ids counted
    // from the first visible row would give row 3 the former id of row 0.
    ids.clear();
    s.run(body);
    // This must come before the lookups below: operator[] adds a default id for a missing row, and
    // two missing rows would compare equal.
    ASSERT_TRUE(ids.contains(3) && ids.contains(5));
    EXPECT_FALSE(ids.contains(2));
    EXPECT_EQ(ids[3], first_ids[3]);
    EXPECT_EQ(ids[5], first_ids[5]);
}

GroupLine line(std::string_view text, std::vector<wendle_ui::widgets::RowPill> pills = {})
{
    return { wendle_ui::icons::Icon::Info, gui::Color32::WHITE, text, std::move(pills), std::nullopt, false, false };
}

TEST(Containers, GroupIsAsTallAsGroupHeightSays)
{
    std::string long_label(170, 'w');
    // Spaces at 20, 41, 62 and so on cut the label into words of 20 letters, which gives the
    // wrapping places to break.
    for (std::size_t i = 20; i < long_label.size(); i += 21)
        long_label[i] = ' ';
    std::vector<std::vector<GroupLine>> const sets = {
        {},
        { line("One line") },
        { line("First"), line("Second"), line("Third") },
        { line("With pills", { { std::nullopt, "alpha" }, { std::nullopt, "beta" } }) },
        { line(long_label), line("Short") },
    };
    for (auto const& lines : sets) {
        Screen s;
        float measured = 0;
        float top = 0;
        float below = 0;
        s.run([&](gui::Ui& root) {
            gui::Ui ui = root.child(box(10, 10, 300, 1000));
            // Without item spacing the cursor moves by the group's own height, so it can be
            // compared exactly with the height measured before drawing at the same width of 300.
            ui.set_item_spacing({ 0, 0 });
            measured = s.kit.group_height(ui, lines, 300);
            top = ui.cursor().y;
            s.kit.group(ui, [&](gui::Ui& inner) {
                for (GroupLine const& l : lines)
                    s.kit.group_line(inner, l);
            });
            below = ui.cursor().y;
        });
        EXPECT_EQ(below - top, measured) << lines.size() << " lines";
        if (lines.empty()) {
            EXPECT_EQ(measured, 8);
        }
    }

    // A label of three rows outgrows the 40-point least line: label + 20.
    Screen s;
    s.run([&](gui::Ui& ui) {
        std::string three;
        // Adding a word at a time stops at the first text that needs three rows, whatever the
        // font's metrics are. The 244-point width is what a 300-point group leaves its label.
        while (wendle_ui::paragraph(ui, three, 13.0f, 300 - 56, s.theme.text)->rows.size() < 3)
            three += "word ";
        auto label = wendle_ui::paragraph(ui, three, 13.0f, 300 - 56, s.theme.text);
        GroupLine tall = line(three);
        EXPECT_GT(label->size().y + 20, 40);
        // The 20 points belong to the line and the 8 to the group, the same 8 that an empty group
        // measures.
        EXPECT_EQ(s.kit.group_height(ui, std::span(&tall, 1), 300), label->size().y + 20 + 8);
    });
}

TEST(Containers, GroupFillFollowsTheBackdropOnlyOnTheBackground)
{
    struct Case {
        char const* name;
        std::optional<float> cards;
        gui::Order order;
        bool scaled;
    };
    Case const cases[] = {
        { "no backdrop", std::nullopt, gui::Order::Background, false },
        { "translucent cards", 0.5f, gui::Order::Background, true },
        { "opaque cards", 1.0f, gui::Order::Background, false },
        { "on a raised layer", 0.5f, gui::Order::Foreground, false },
    };
    for (Case const& c : cases) {
        // A new screen for each case keeps a backdrop set in one context out of the next.
        Screen s;
        auto const& out = s.frames.run({}, [&](gui::Context& ctx) {
            if (c.cards)
                wendle_ui::backdrop::set(ctx, { .cards = *c.cards });
            gui::Ui ui(ctx, { c.order, gui::id::make("layer") }, gui::id::make("screen"), box(0, 0, 300, 300));
            s.kit.group(ui, [](gui::Ui&) {});
        });
        auto rects = kit_test::shapes_of<gui::shape::RectShape>(out);
        ASSERT_FALSE(rects.empty()) << c.name;
        // The 0.5 repeats the cards value of the one case that scales. The border is compared
        // unscaled in each case, so a translucent fill must not fade the outline.
        gui::Color32 want = c.scaled ? wendle_ui::theme::scaled(s.theme.chrome, 0.5f) : s.theme.chrome;
        EXPECT_EQ(rects.front().fill, want) << c.name;
        EXPECT_EQ(rects.front().stroke.color, s.theme.border) << c.name;
        EXPECT_EQ(rects.front().rect.height(), 8) << c.name;
    }
}

TEST(Containers, SplitGoesSideBySideOnlyWhenBothSidesGetTheirLeastWidth)
{
    struct Case {
        char const* name;
        float width;
        bool side_by_side;
    };
    // Least 100, gap 20: 220 is exactly enough.
    Case const cases[] = {
        { "exactly enough", 220, true },
        { "a point less", 219, false },
        { "wide", 500, true },
    };
    for (Case const& c : cases) {
        Screen s;
        Rect left;
        Rect right;
        float after = 0;
        s.run([&](gui::Ui& root) {
            gui::Ui ui = root.child(box(10, 10, c.width, 1000));
            ui.set_item_spacing({ 0, 0 });
            s.kit.split(
                ui,
                [&](gui::Ui& l) {
                    left = l.allocate_exact_size({ 50, 30 }, gui::Sense::hover()).first;
                },
                [&](gui::Ui& r) {
                    right = r.allocate_exact_size({ 50, 70 }, gui::Sense::hover()).first;
                },
                20.0f, 100.0f);
            after = ui.cursor().y;
        });
        EXPECT_EQ(left.min, gui::Pos2(10, 10)) << c.name;
        if (c.side_by_side) {
            float side = (c.width - 20) / 2;
            EXPECT_EQ(right.min, gui::Pos2(10 + 20 + side, 10)) << c.name;
            EXPECT_EQ(after, 80) << c.name << ": claims the taller side";
        } else {
            // The left side is 30 high, so the right one starts at 10 + 30 = 40, with the 20-point
            // gap not applied between stacked sides, and the cursor ends at 40 + 70 = 110.
            EXPECT_EQ(right.min, gui::Pos2(10, 40)) << c.name << ": right below left";
            EXPECT_EQ(after, 110) << c.name;
        }
    }
}

TEST(Containers, GroupLinkReportsItsClick)
{
    Screen s;
    bool clicked = false;
    auto body = [&](gui::Ui& ui) {
        s.kit.group(ui, [&](gui::Ui& inner) {
            // The flag keeps a click once it is seen, since a later frame would otherwise
            // overwrite it with false. After that || skips the call and the link is no longer
            // drawn.
            clicked = clicked || s.kit.group_link(inner, wendle_ui::icons::Icon::Info, "Open");
        });
    };
    s.run(body);
    EXPECT_FALSE(clicked);
    // Each event gets a frame of its own, so the press is seen by the link before the release
    // arrives.
    for (auto const& e : gui_test::click_at({ 100, 20 }))
        s.run(body, { e });
    EXPECT_TRUE(clicked);
}

} // namespace containers_tests
