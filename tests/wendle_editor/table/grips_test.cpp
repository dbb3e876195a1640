// The controls beside a table: scroll bars and their drag, grips and add
// strips over laid-out rows made to measure, then the whole frame driven by
// pointer events.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wendle_editor/editor.hpp"
#include "wendle_editor/editor_support.hpp"

namespace wendle_editor {
namespace grips_tests {

    using gui::Pos2;
    using gui::Rect;
    using table::Grip;
    using testing::moved;
    using testing::press;
    using testing::Screen;
    using wendle_core::document::Selection;
    using Kind = Grip::Kind;

    // With WIDTH this puts the text column at x 100..500, so a table overflows once its last edge
    // passes 400. The wanted rectangles below are worked out from these numbers.
    constexpr float LEFT = 100.0f;
    constexpr float WIDTH = 400.0f;
    constexpr float ROW = 20.0f;

    /// A header and two body rows, then a line of text.
    constexpr char const* NOTE = "| a | b | c |\n| --- | --- | --- |\n| 1 | 2 | 3 |\n| 4 | 5 | 6 |\n\nafter";

    // The bar and grip tests that use this run no frame, so the blocks are refreshed by hand
    // before a table is looked up in the note.
    Editor parsed(std::string const& note)
    {
        Editor e(wendle_core::document::Document(note), 0x6219);
        e.refresh_blocks(nullptr);
        return e;
    }

    /// Lines `from`..`to` of the note as laid out rows `ROW` high from y = 0,
    /// with the table's column edges and sideways shift; the separator shows
    /// nothing and other lines are plain.
    std::vector<layout::Visible> rows_of(
        Editor const& e, std::vector<float> edges, std::size_t from, std::size_t to, float shift = 0.0f)
    {
        // One edge list is shared by the table rows of a call, so two tables in the same note get
        // the same columns.
        auto const shared = std::make_shared<std::vector<float> const>(std::move(edges));
        std::vector<layout::Visible> out;
        float y = 0.0f;
        // `to` is included. Starting at a later `from` leaves the rows above out and still begins
        // at y 0, which is how a header scrolled out of view is built.
        for (std::size_t line = from; line <= to; ++line) {
            layout::Visible v;
            v.line = line;
            v.y = y;
            std::optional<LineRange> const table = e.table_at(line);
            if (table && line == table->first + 1) {
                out.push_back(std::move(v));
                continue;
            }
            if (table) {
                v.layout.widget = layout::widget::TableRow { shared, line == table->first, ROW };
                // The edges stay unshifted and the indent carries the scroll. With a shift of 150
                // the edge at 200 shows at x 100 + 200 - 150 = 150.
                v.layout.indent = -shift;
            }
            v.layout.row_height = ROW;
            y += ROW;
            out.push_back(std::move(v));
        }
        return out;
    }

    struct Want {
        Kind kind;
        table::CellPos cell;
        Rect rect;
    };

    // The thumb's width is the column's share of the table, 400 * 400 / width, but at least 32: a
    // 40000 wide table would give 4. Its left edge is the scroll's share of the free track. At 800
    // wide the thumb is 200 and the free track 200 for an overflow of 400, so a scroll of 100
    // moves it 50, and a stored 5000 counts as 400 and moves it 200.
    TEST(TableBars, FitTheThumbToTheOverflowAndClampTheStoredScroll)
    {
        struct Case {
            char const* name;
            float width;
            float stored;
            /// None: no bar.
            std::optional<float> thumb_left;
            float thumb_width = 0.0f;
        };
        std::vector<Case> const cases = {
            { "exactly as wide as the column", WIDTH, 0.0f, std::nullopt },
            { "one point wider", WIDTH + 1.0f, 0.0f, LEFT, WIDTH * WIDTH / (WIDTH + 1.0f) },
            { "very wide", 40000.0f, 0.0f, LEFT, 32.0f },
            { "scrolled a quarter", 800.0f, 100.0f, LEFT + 50.0f, 200.0f },
            { "scrolled past a table that shrank", 800.0f, 5000.0f, LEFT + 200.0f, 200.0f },
        };
        for (Case const& c : cases) {
            Editor e = parsed(NOTE);
            // Scrolls are stored under the table's first line, which is 0 in NOTE. The value goes
            // in unclamped so that table_bars has to deal with one that is too large.
            e.table_kept.scroll[0] = c.stored;
            // The last edge is the table's width. The middle one plays no part in the expected
            // numbers.
            std::vector<layout::Visible> const lines = rows_of(e, { 0.0f, c.width / 2, c.width }, 0, 4);
            std::vector<table::Bar> const bars = e.table_bars(lines, LEFT, WIDTH);
            if (!c.thumb_left) {
                EXPECT_TRUE(bars.empty()) << c.name;
                continue;
            }
            // An assertion that stops the test, since the next line takes the first bar.
            ASSERT_EQ(bars.size(), 1u) << c.name;
            table::Bar const& bar = bars[0];
            // The last row's bottom is at 3 rows.
            EXPECT_EQ(bar.track, (Rect { { LEFT, 3 * ROW - 5.0f }, { LEFT + WIDTH, 3 * ROW - 2.0f } })) << c.name;
            EXPECT_NEAR(bar.thumb.min.x, *c.thumb_left, 0.01f) << c.name;
            EXPECT_NEAR(bar.thumb.width(), c.thumb_width, 0.01f) << c.name;
            EXPECT_EQ(bar.thumb.min.y, bar.track.min.y);
            EXPECT_EQ(bar.table, 0u);
            // The largest scroll is what sticks out of the text column, for example 800 - 400 =
            // 400.
            EXPECT_FLOAT_EQ(bar.max_scroll, c.width - WIDTH);
        }
        // The last row out of view: no bar, though the table is wide.
        Editor e = parsed(NOTE);
        EXPECT_TRUE(e.table_bars(rows_of(e, { 0.0f, 900.0f }, 0, 2), LEFT, WIDTH).empty());
        // Live preview off: no table, so no bar.
        e.live_preview = false;
        EXPECT_TRUE(e.table_bars(rows_of(e, { 0.0f, 900.0f }, 0, 4), LEFT, WIDTH).empty());
    }

    // The wanted scroll is (x - grab - LEFT) / 200 * 400, held within 0..400. A pointer at 350
    // with a grab of 100 gives 150 / 200 * 400 = 300; -50 falls below the track and gives 0; 2000
    // runs past its end and gives 400.
    TEST(TableBars, DragFollowsThePointerWithinTheTrack)
    {
        // 800 wide in 400: the thumb is 200, the track's free length 200, the overflow 400.
        struct Case {
            // Distance from the thumb's left edge to the pointer. It is held through a drag so
            // that the thumb does not jump under the pointer.
            float grab;
            float x;
            float scroll;
        };
        std::vector<Case> const cases = {
            { 100.0f, 300.0f, 200.0f },
            { 100.0f, 200.0f, 0.0f },
            { 100.0f, -50.0f, 0.0f },
            { 100.0f, 350.0f, 300.0f },
            { 0.0f, 2000.0f, 400.0f },
        };
        for (Case const& c : cases) {
            // A new editor for each case, so the scroll comes from this one call and not from the
            // case before.
            Editor e = parsed(NOTE);
            e.drag_table_bar(rows_of(e, { 0.0f, 800.0f }, 0, 4), 0, c.grab, c.x, LEFT, WIDTH);
            EXPECT_FLOAT_EQ(e.table_kept.scroll[0], c.scroll) << c.x;
        }
        // A press on the track beside the thumb grabs its middle.
        table::Bar const bar { { { 100, 55 }, { 500, 58 } }, { { 150, 55 }, { 350, 58 } }, 0, 400.0f };
        // x 400 lies right of the thumb at 150..350, so the grab is half the thumb's 200. x 170
        // lies on the thumb, 20 from its left edge, and keeps that distance.
        EXPECT_FLOAT_EQ(table::bar_grab(bar, 400.0f), 100.0f);
        EXPECT_FLOAT_EQ(table::bar_grab(bar, 170.0f), 20.0f);
        // A table that fits now ignores the drag.
        Editor fits = parsed(NOTE);
        fits.drag_table_bar(rows_of(fits, { 0.0f, 300.0f }, 0, 4), 0, 0.0f, 450.0f, LEFT, WIDTH);
        // The table is 300 wide in a column of 400. The drag must not even store a zero for it.
        EXPECT_TRUE(fits.table_kept.scroll.empty());
    }

    // A row grip is centred 12 left of the text column at its row's middle, and a column grip on
    // the header's top edge at its column's middle. The add strips come with a pointer near the
    // table's bottom or right edge. A pointer near the table picks the row and column; where it
    // picks none, the caret's cell can stand in if the editor has focus.
    TEST(TableGrips, FollowThePointerOrTheCaretsCell)
    {
        // Three columns of 100, on screen at x 100..400, for the cases that bring no edges of
        // their own. The table then fits and needs no shift.
        std::vector<float> const edges { 0.0f, 100.0f, 200.0f, 300.0f };
        struct Case {
            char const* name;
            std::optional<Pos2> pointer;
            std::optional<table::CellPos> caret;
            bool focused;
            std::vector<Want> want;
            float shift = 0.0f;
            std::vector<float> edges = {};
            // First line laid out. With 2 the header is missing, and with it the column grip,
            // which sits on the header's top edge.
            std::size_t from = 0;
        };
        // Row 1 covers y 20..40, so its grip is centred at 30, and row 2 at 50.
        Rect const row1 = Rect::from_center_size({ 88, 30 }, { 12, 20 });
        Rect const row2 = Rect::from_center_size({ 88, 50 }, { 12, 20 });
        // The strip starts 4 below the table's bottom at y 60, is 12 high and is as wide as the
        // table. The column strip keeps the same gap and thickness to the right of x 400.
        Rect const add_row { { 100, 64 }, { 400, 76 } };
        Rect const add_column { { 404, 0 }, { 416, 60 } };
        // In the scrolled cases the table spans x -50..550. Pointer x 490 is 490 - 100 + 150 = 540
        // into it, inside the column 400..600 with index 2, whose middle shows at 450. Pointer x
        // 120 is 170 into it, in column 0, whose middle at x 50 is left of the text column, so
        // that column gets no grip.
        std::vector<Case> const cases = {
            { "over a body cell", Pos2 { 150, 30 }, std::nullopt, false,
                { { Kind::Row, { 0, 1, 0 }, row1 },
                    { Kind::Column, { 0, 1, 0 }, Rect::from_center_size({ 150, 0 }, { 20, 12 }) } } },
            { "near the bottom right corner", Pos2 { 390, 55 }, std::nullopt, false,
                { { Kind::Row, { 0, 2, 2 }, row2 },
                    { Kind::Column, { 0, 2, 2 }, Rect::from_center_size({ 350, 0 }, { 20, 12 }) },
                    { Kind::AddRow, { 0, 2, 0 }, add_row }, { Kind::AddColumn, { 0, 0, 2 }, add_column } } },
            { "left of the table, the caret's row", Pos2 { 80, 65 }, table::CellPos { 0, 1, 1 }, true,
                { { Kind::Row, { 0, 1, 0 }, row1 }, { Kind::AddRow, { 0, 2, 0 }, add_row } } },
            { "far away, the caret's cell", std::nullopt, table::CellPos { 0, 2, 1 }, true,
                { { Kind::Row, { 0, 2, 1 }, row2 },
                    { Kind::Column, { 0, 2, 1 }, Rect::from_center_size({ 250, 0 }, { 20, 12 }) } } },
            { "far away, unfocused", Pos2 { 900, 700 }, table::CellPos { 0, 2, 1 }, false, {} },
            { "far away, the caret outside", Pos2 { 900, 700 }, std::nullopt, true, {} },
            { "just outside the near box", Pos2 { 100 - 27, 30 }, std::nullopt, false, {} },
            { "just inside the near box", Pos2 { 100 - 26, 30 }, std::nullopt, false,
                { { Kind::Row, { 0, 1, 0 }, row1 } } },
            // Scrolled 150 to the left: the first column is out of the text
            // column, the right side too, so neither shows a control.
            { "scrolled, over the first column", Pos2 { 120, 30 }, std::nullopt, false,
                { { Kind::Row, { 0, 1, 0 }, row1 } }, 150.0f, { 0.0f, 200.0f, 400.0f, 600.0f } },
            { "scrolled, over the second column", Pos2 { 490, 30 }, std::nullopt, false,
                { { Kind::Row, { 0, 1, 2 }, row1 },
                    { Kind::Column, { 0, 1, 2 }, Rect::from_center_size({ 450, 0 }, { 20, 12 }) } },
                150.0f, { 0.0f, 200.0f, 400.0f, 600.0f } },
            { "the header out of view", Pos2 { 150, 10 }, std::nullopt, false,
                { { Kind::Row, { 0, 1, 0 }, Rect::from_center_size({ 88, 10 }, { 12, 20 }) } }, 0.0f, {}, 2 },
        };
        for (Case const& c : cases) {
            Editor e = parsed(NOTE);
            // Set by hand because no frame gives the editor focus here. Without it the caret's
            // cell brings up no grips once the pointer is far away.
            e.focused = c.focused;
            // A case without a caret cell puts the caret at the end of the note, in the line after
            // the table, so there is no cell to fall back on.
            if (c.caret)
                e.document.set_selection(Selection::caret(table::cell_pos(e.document.text(), *c.caret, 0)));
            else
                e.document.set_selection(Selection::caret(e.document.text().len_chars()));
            std::vector<layout::Visible> const lines
                = rows_of(e, c.edges.empty() ? edges : c.edges, c.from, 4, c.shift);
            auto const got = e.table_grips(lines, c.pointer, LEFT, WIDTH);
            ASSERT_EQ(got.size(), c.want.size()) << c.name;
            // The order counts too: row, column, add row, add column.
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].first.kind, c.want[i].kind) << c.name << " #" << i;
                EXPECT_EQ(got[i].first.cell, c.want[i].cell) << c.name << " #" << i;
                EXPECT_EQ(got[i].second, c.want[i].rect) << c.name << " #" << i;
            }
        }
    }

    TEST(TableGrips, TablesApartStayApartAndAHeaderAloneGetsAnAddRow)
    {
        Editor e = parsed("| a |\n| --- |\n| 1 |\n\n| b |\n| --- |\n\nafter");
        std::vector<layout::Visible> const lines = rows_of(e, { 0.0f, 100.0f }, 0, 7);
        // Over the second table's header, which sits at y 60..80.
        auto const got = e.table_grips(lines, Pos2 { 150, 85 }, LEFT, WIDTH);
        // Without this an empty result would pass the loop below unchecked.
        ASSERT_FALSE(got.empty());
        for (auto const& [grip, rect] : got) {
            EXPECT_EQ(grip.cell.line, 4u);
            // The highest control is the column grip, centred on the header's top at 60 and 12
            // high, so it starts at 54.
            EXPECT_GE(rect.min.y, 60.0f - 6.0f);
        }
        auto const add
            = std::find_if(got.begin(), got.end(), [](auto const& g) { return g.first.kind == Kind::AddRow; });
        ASSERT_NE(add, got.end());
        // With no body the header is the last row, so the strip carries row 0. It starts 4 below
        // the header's bottom, at y 84.
        EXPECT_EQ(add->first.cell, (table::CellPos { 4, 0, 0 }));
        EXPECT_EQ(add->second, (Rect { { 100, 84 }, { 200, 96 } }));
        // Pressing it gives the table its first body row.
        e.table_op(add->first.cell, { table::TableOp::RowBelow });
        // Writing the table back also pads "b" to the three characters of its separator. The first
        // table stays as it was.
        EXPECT_EQ(e.document.text().to_string(), "| a |\n| --- |\n| 1 |\n\n| b   |\n| --- |\n|     |\n\nafter");
    }

    /// An editor on a wide table in a real frame, with the text column's place.
    struct WideTable : ::testing::Test {
        // Declared before the column, which is worked out from this screen's rectangle when the
        // fixture is built.
        Screen s;
        Editor e = Editor(wendle_core::document::Document("intro\n\n| " + std::string(200, 'w') + " | b |\n"
                              + "| --- | --- |\n| c | d |\n| e | f |\n\nafter\n"),
            0x6219);
        // The tests aim the pointer at places worked out from this, so it has to agree with the
        // column that the frame lays out.
        TextColumn column = text_column(s.rect, 16.0f, 740.0f, false, std::nullopt);

        void SetUp() override
        {
            e.document.set_selection(Selection::caret(0));
            s.run(e, {}, 0.5);
            s.focus(e, { 640, 700 }, 1.0);
            // Focusing takes a point on the screen, so the caret is put back at the start of
            // "intro" afterwards. Outside the table it brings up no grips, and a drag that
            // selected text would show as a changed selection.
            e.document.set_selection(Selection::caret(0));
            // One more frame, so that e.visible holds the rows as they are with focus and this
            // caret.
            s.run(e, {}, 1.1);
        }
        table::Bar bar() const
        {
            // Uses the rows of the last frame, so the result is as old as that frame. A change of
            // scroll shows here after the next run.
            std::vector<table::Bar> const bars = e.table_bars(e.visible, column.left, column.width);
            EXPECT_EQ(bars.size(), 1u);
            return bars.empty() ? table::Bar {} : bars[0];
        }
        // Runs a whole frame with the pointer moved to `at` and reads the cursor which that frame
        // asked for. Times must go up from call to call.
        gui::output::CursorIcon cursor_at(Pos2 at, double time)
        {
            s.run(e, { moved(at) }, time);
            return s.headless.output().platform_output.cursor_icon;
        }
    };

    TEST_F(WideTable, AUserDragsTheBarWheelsBackAndPressesGrips)
    {
        // Taken before the drag: its places steer the pointer and its max_scroll is the value the
        // drag has to reach.
        table::Bar const start = bar();
        ASSERT_GT(start.max_scroll, 0.0f);
        EXPECT_EQ(cursor_at(start.thumb.center(), 1.2), gui::output::CursorIcon::Default);
        // Drag the thumb to the end.
        s.run(e, { press(start.thumb.center()) }, 1.3);
        // The pointer ends up 300 past the track and 40 below the thumb. The drag must go on off
        // the bar, with the scroll held at its maximum.
        s.run(e, { moved({ start.track.max.x + 300.0f, start.thumb.center().y + 40.0f }) }, 1.4);
        s.run(e, { press({ start.track.max.x + 300.0f, start.thumb.center().y + 40.0f }, false) }, 1.5);
        EXPECT_FLOAT_EQ(e.table_kept.scroll[2], start.max_scroll);
        EXPECT_EQ(e.document.selections().front(), Selection::caret(0)) << "the drag selected text";
        // Shift and the wheel over the table bring it back.
        Pos2 const over = { column.left + 50.0f, start.track.min.y - 10.0f };
        s.modifiers.shift = true;
        // The move comes before the wheel in the same frame, so the wheel turns over the table.
        // The distance is far beyond the overflow, so the scroll must stop at exactly 0.
        s.run(e,
            { moved(over),
                gui::input::MouseWheelEvent { gui::input::MouseWheelUnit::Point, { 0.0f, 100000.0f }, s.modifiers } },
            1.6);
        s.modifiers.shift = false;
        EXPECT_FLOAT_EQ(e.table_kept.scroll[2], 0.0f);
        // Lays the rows out at the scroll now stored, so that the grips taken from e.visible next
        // are where the frame shows them.
        s.run(e, {}, 1.7);

        // A row grip asks for the rows' menu, leaving the caret.
        auto const grips = e.table_grips(e.visible, over, column.left, column.width);
        auto const find = [&](Kind kind) {
            auto const it
                = std::find_if(grips.begin(), grips.end(), [&](auto const& g) { return g.first.kind == kind; });
            EXPECT_NE(it, grips.end());
            return *it;
        };
        auto const [row_grip, row_rect] = find(Kind::Row);
        EXPECT_EQ(cursor_at(row_rect.center(), 1.8), gui::output::CursorIcon::PointingHand);
        // The menu is checked before the button is released, so the press alone has to ask for it.
        s.run(e, { moved(row_rect.center()), press(row_rect.center()) }, 1.9);
        ASSERT_TRUE(s.output.table_menu.has_value());
        EXPECT_EQ(s.output.table_menu->second.cell, row_grip.cell);
        // The header counts as a row and the separator does not.
        EXPECT_EQ(s.output.table_menu->second.rows, 3u);
        EXPECT_EQ(s.output.table_menu->second.columns, 2u);
        EXPECT_FALSE(s.output.table_menu->second.column_menu);
        s.run(e, { press(row_rect.center(), false) }, 2.0);
        EXPECT_EQ(e.document.selections().front(), Selection::caret(0));
    }

    TEST(TableFrame, AddColumnStripAddsOneColumnInOneStepAndColumnGripsAskForColumns)
    {
        Screen s;
        Editor e(wendle_core::document::Document("| a | b |\n| --- | --- |\n| 1 | 2 |\n\nafter\n"), 0x6219);
        TextColumn const column = text_column(s.rect, 16.0f, 740.0f, false, std::nullopt);
        s.run(e, {}, 0.5);
        s.focus(e, { 640, 700 }, 1.0);
        // Focusing may have moved the caret. At the end of the note it lies outside the table, so
        // the grips below come from the pointer.
        e.document.set_selection(Selection::caret(e.document.text().len_chars()));
        s.run(e, {}, 1.1);
        ASSERT_FALSE(e.visible.empty());
        auto const* header = std::get_if<layout::widget::TableRow>(&*e.visible[0].layout.widget);
        ASSERT_TRUE(header);
        // The table's right edge on screen. The indent is part of the sum because it carries the
        // sideways scroll.
        float const right = column.left + e.visible[0].layout.indent + header->edges->back();
        // Five points inside the right edge and below the header's top: near enough for the add
        // column strip, and over the last column for its grip.
        Pos2 const near_right { right - 5.0f, e.visible[0].y + e.visible[0].layout.top + 5.0f };
        auto const grips = e.table_grips(e.visible, near_right, column.left, column.width);
        auto const strip
            = std::find_if(grips.begin(), grips.end(), [](auto const& g) { return g.first.kind == Kind::AddColumn; });
        ASSERT_NE(strip, grips.end());
        std::string const before = e.document.text().to_string();
        s.run(e, { moved(strip->second.center()), press(strip->second.center()) }, 1.2);
        s.run(e, { press(strip->second.center(), false) }, 1.3);
        // Move, press and release add one column between them. The padding is written anew as
        // well, so "a" widens to three characters.
        EXPECT_EQ(
            e.document.text().to_string(), "| a   | b   |     |\n| --- | --- | --- |\n| 1   | 2   |     |\n\nafter\n");
        // One undo has to bring back both the column and the old padding.
        EXPECT_TRUE(e.document.undo());
        EXPECT_EQ(e.document.text().to_string(), before);
        // Lays out the restored table. The grips were taken before the column was added, and their
        // places hold again now that the text is the same.
        s.run(e, {}, 1.4);

        auto const column_grip
            = std::find_if(grips.begin(), grips.end(), [](auto const& g) { return g.first.kind == Kind::Column; });
        ASSERT_NE(column_grip, grips.end());
        s.run(e, { moved(column_grip->second.center()), press(column_grip->second.center()) }, 1.5);
        ASSERT_TRUE(s.output.table_menu.has_value());
        EXPECT_TRUE(s.output.table_menu->second.column_menu);
        EXPECT_EQ(s.output.table_menu->second.cell.col, 1u);
        s.run(e, { press(column_grip->second.center(), false) }, 1.6);

        // With live preview off there is nothing to press.
        e.live_preview = false;
        // No frame has run since the switch, so e.visible still holds the table rows, and
        // table_grips itself has to turn them down.
        EXPECT_TRUE(e.table_grips(e.visible, near_right, column.left, column.width).empty());
    }

} // namespace grips_tests
} // namespace wendle_editor
