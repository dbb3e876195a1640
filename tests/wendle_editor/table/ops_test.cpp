// Operations on a table as a whole: each operation against small tables, the
// caret cell it leaves, stale cells, undo, deleting the table, the commands
// that turn into operations and the table menu record.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "wendle_core/markdown/table.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/editor_support.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_editor {
namespace ops_tests {

    namespace md = wendle_core::markdown;
    using md::table::Align;
    using table::CellPos;
    using table::TableOp;
    using wendle_core::document::Selection;
    using wendle_ui::keymap::Command;
    using Rows = std::vector<std::vector<std::string>>;

    // Builds the expected text with the same Table::text for the input and the result, so the
    // cases compare cells and not padding. `rows` needs at least a header.
    std::string table_text(Rows rows, std::vector<Align> aligns = {})
    {
        md::table::Table t;
        // Missing alignments become None, one for each header cell. This must come before the rows
        // are moved away, since it reads the first of them.
        aligns.resize(rows.front().size(), Align::None);
        t.rows = std::move(rows);
        t.aligns = std::move(aligns);
        return t.text();
    }

    /// An editor on `text` with its caret in `cell` of the table on line 0.
    Editor open(std::string const& text, CellPos cell = {})
    {
        Editor e(wendle_core::document::Document(text), 0x7AB);
        // Blocks first, so that the table is known when a test calls an operation without running
        // a frame.
        e.refresh_blocks(nullptr);
        e.document.set_selection(Selection::caret(table::cell_pos(e.document.text(), cell, 0)));
        return e;
    }

    std::string text(Editor const& e)
    {
        return e.document.text().to_string();
    }

    // A header and two body rows of three different columns. The middle column has a neighbour on
    // both sides, and no two cells are alike, so a cell in the wrong place shows.
    Rows const ABC = { { "a", "b", "c" }, { "1", "2", "3" }, { "4", "5", "6" } };

    // An operation that applies must change the text, leave the caret at the end of the right cell
    // and undo in one step. One that cannot apply must leave text, caret and undo history alone.
    TEST(TableOps, EachOperationChangesTheTableAndPlacesTheCaret)
    {
        struct Case {
            char const* name;
            Rows rows;
            CellPos cell;
            // The operation with its argument: for Align 2 means centre and 7 is out of range, for
            // Sort 0 is ascending and 1 descending.
            TableOp op;
            /// None: the note stays as it was.
            std::optional<Rows> want;
            // The cell the caret must end in, counted in the changed table. Unused when `want` is
            // empty.
            std::uint64_t row = 0, col = 0;
            std::vector<Align> aligns = {};
        };
        // The header stays first, so a row put above it lands below it as row 1. A moved row or
        // column takes the caret along, and after a deletion at the end the caret goes to the one
        // before. Sorting puts numbers before texts by value, 9 before 10, ignores case in texts,
        // apple before Banana, and leaves empty cells last in both directions. The caret keeps its
        // row number there, not its row: ascending it starts on 9 in row 2 and ends on 10 in row
        // 2.
        std::vector<Case> const cases = {
            { "row above the header", ABC, { 0, 0, 1 }, { TableOp::RowAbove },
                Rows { { "a", "b", "c" }, { "", "", "" }, { "1", "2", "3" }, { "4", "5", "6" } }, 1, 1 },
            { "row above a body row", ABC, { 0, 2, 0 }, { TableOp::RowAbove },
                Rows { { "a", "b", "c" }, { "1", "2", "3" }, { "", "", "" }, { "4", "5", "6" } }, 2, 0 },
            { "row below the last", ABC, { 0, 2, 2 }, { TableOp::RowBelow },
                Rows { { "a", "b", "c" }, { "1", "2", "3" }, { "4", "5", "6" }, { "", "", "" } }, 3, 2 },
            { "duplicate the header", ABC, { 0, 0, 0 }, { TableOp::DuplicateRow }, std::nullopt },
            { "duplicate a row", ABC, { 0, 1, 2 }, { TableOp::DuplicateRow },
                Rows { { "a", "b", "c" }, { "1", "2", "3" }, { "1", "2", "3" }, { "4", "5", "6" } }, 2, 2 },
            { "delete the header", ABC, { 0, 0, 1 }, { TableOp::DeleteRow }, std::nullopt },
            { "delete the last row", ABC, { 0, 2, 1 }, { TableOp::DeleteRow },
                Rows { { "a", "b", "c" }, { "1", "2", "3" } }, 1, 1 },
            { "delete the only body row", { { "a", "b", "c" }, { "1", "2", "3" } }, { 0, 1, 0 }, { TableOp::DeleteRow },
                Rows { { "a", "b", "c" } }, 0, 0 },
            { "move the first body row up", ABC, { 0, 1, 0 }, { TableOp::MoveRowUp }, std::nullopt },
            { "move a row up", ABC, { 0, 2, 1 }, { TableOp::MoveRowUp },
                Rows { { "a", "b", "c" }, { "4", "5", "6" }, { "1", "2", "3" } }, 1, 1 },
            { "move the header down", ABC, { 0, 0, 0 }, { TableOp::MoveRowDown }, std::nullopt },
            { "move the last row down", ABC, { 0, 2, 0 }, { TableOp::MoveRowDown }, std::nullopt },
            { "move a row down", ABC, { 0, 1, 2 }, { TableOp::MoveRowDown },
                Rows { { "a", "b", "c" }, { "4", "5", "6" }, { "1", "2", "3" } }, 2, 2 },
            { "column left", ABC, { 0, 1, 1 }, { TableOp::ColumnLeft },
                Rows { { "a", "", "b", "c" }, { "1", "", "2", "3" }, { "4", "", "5", "6" } }, 1, 1 },
            { "column right", ABC, { 0, 1, 1 }, { TableOp::ColumnRight },
                Rows { { "a", "b", "", "c" }, { "1", "2", "", "3" }, { "4", "5", "", "6" } }, 1, 2 },
            { "delete the last column", ABC, { 0, 1, 2 }, { TableOp::DeleteColumn },
                Rows { { "a", "b" }, { "1", "2" }, { "4", "5" } }, 1, 1 },
            { "delete a one-column table's column", { { "a" }, { "1" } }, { 0, 1, 0 }, { TableOp::DeleteColumn },
                std::nullopt },
            { "move the first column left", ABC, { 0, 1, 0 }, { TableOp::MoveColumnLeft }, std::nullopt },
            { "move the last column right", ABC, { 0, 1, 2 }, { TableOp::MoveColumnRight }, std::nullopt },
            { "move a column left", ABC, { 0, 2, 2 }, { TableOp::MoveColumnLeft },
                Rows { { "a", "c", "b" }, { "1", "3", "2" }, { "4", "6", "5" } }, 2, 1 },
            { "move a column right", ABC, { 0, 0, 0 }, { TableOp::MoveColumnRight },
                Rows { { "b", "a", "c" }, { "2", "1", "3" }, { "5", "4", "6" } }, 0, 1 },
            { "align centre", ABC, { 0, 1, 1 }, { TableOp::Align, 2 }, ABC, 1, 1,
                { Align::None, Align::Center, Align::None } },
            { "an alignment out of range", ABC, { 0, 1, 1 }, { TableOp::Align, 7 }, std::nullopt },
            { "sort ascending",
                { { "a", "b", "c" }, { "x", "10", "1" }, { "y", "9", "2" }, { "z", "", "3" }, { "u", "apple", "4" },
                    { "v", "Banana", "5" } },
                { 0, 2, 1 }, { TableOp::Sort, 0 },
                Rows { { "a", "b", "c" }, { "y", "9", "2" }, { "x", "10", "1" }, { "u", "apple", "4" },
                    { "v", "Banana", "5" }, { "z", "", "3" } },
                2, 1 },
            { "sort descending",
                { { "a", "b", "c" }, { "x", "10", "1" }, { "y", "9", "2" }, { "z", "", "3" }, { "u", "apple", "4" },
                    { "v", "Banana", "5" } },
                { 0, 1, 1 }, { TableOp::Sort, 1 },
                Rows { { "a", "b", "c" }, { "v", "Banana", "5" }, { "u", "apple", "4" }, { "x", "10", "1" },
                    { "y", "9", "2" }, { "z", "", "3" } },
                1, 1 },
            // Zeroes of both signs are equal and keep their order; NaN comes
            // after every other number, texts after numbers.
            { "sort special numbers",
                { { "h", "n" }, { "1", "nan" }, { "2", "0" }, { "3", "inf" }, { "4", "-0" }, { "5", "x" } },
                { 0, 1, 1 }, { TableOp::Sort, 0 },
                Rows { { "h", "n" }, { "2", "0" }, { "4", "-0" }, { "3", "inf" }, { "1", "nan" }, { "5", "x" } }, 1,
                1 },
            { "sort already in order", ABC, { 0, 1, 0 }, { TableOp::Sort, 0 }, std::nullopt },
            { "stale indexes act on the last row and column", ABC, { 0, 40, 9 }, { TableOp::RowBelow },
                Rows { { "a", "b", "c" }, { "1", "2", "3" }, { "4", "5", "6" }, { "", "", "" } }, 3, 2 },
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.name);
            std::string const before = "# Title\n\n" + table_text(c.rows) + "\n\nafter\n";
            Editor e = open(before);
            CellPos cell = c.cell;
            cell.line = 2;
            // Kept to show that a refused operation does not move the caret.
            Selection const caret = e.document.selections().front();
            e.table_op(cell, c.op);
            if (!c.want) {
                EXPECT_EQ(text(e), before);
                EXPECT_EQ(e.document.selections().front(), caret);
                // Setting the selection in open is no undo step, so any step found here would come
                // from the operation.
                EXPECT_FALSE(e.document.undo()) << "an operation that cannot apply added an undo step";
                continue;
            }
            EXPECT_EQ(text(e), "# Title\n\n" + table_text(*c.want, c.aligns) + "\n\nafter\n");
            // The operation changed the text, so the blocks are refreshed before asking which cell
            // the caret is in.
            e.refresh_blocks(nullptr);
            std::optional<table::CellAt> const at = e.cell_at(e.document.selections().front().head);
            ASSERT_TRUE(at.has_value());
            EXPECT_EQ(at->cell, (CellPos { 2, c.row, c.col }));
            // The caret stands after the cell's last character, counted in characters and not
            // bytes: 2 for "10", 0 for a new empty cell.
            EXPECT_EQ(at->offset, wendle_shared::utf8::count_chars((*c.want)[c.row][c.col]));
            // One step, undone byte for byte.
            EXPECT_TRUE(e.document.undo());
            EXPECT_EQ(text(e), before);
            // A second undo finds nothing, so the whole operation was a single step.
            EXPECT_FALSE(e.document.undo());
        }
    }

    // The columns already have their final width, so the result shows just what the alignment
    // changes. The separator becomes ":-:" and "2" moves to the middle of its three characters,
    // while "bb" has one spare space and keeps it on the right.
    TEST(TableOps, AlignRewritesOnlyTheSeparatorCell)
    {
        std::string const before = "| a   | bb  | c   |\n| --- | --- | --- |\n| 1   | 2   | 3   |";
        Editor e = open(before, { 0, 1, 1 });
        e.table_op({ 0, 1, 1 }, { TableOp::Align, 2 });
        EXPECT_EQ(text(e), "| a   | bb  | c   |\n| --- | :-: | --- |\n| 1   |  2  | 3   |");
    }

    // With lines after the table, its own last line break goes too and they move up. With nothing
    // after it the break before it stays, so "text\n" remains. The caret lands where the table
    // began: 5 is the length of "text\n".
    TEST(TableOps, DeletingTheTablePullsUpWhatFollowsOrKeepsTheBreakBefore)
    {
        std::string const table = table_text({ { "a", "b" }, { "1", "2" } });
        struct Case {
            std::string note;
            std::string want;
            std::size_t caret;
        };
        std::vector<Case> const cases = {
            { "text\n" + table + "\n\nafter", "text\n\nafter", 5 },
            { "text\n" + table, "text\n", 5 },
            { table + "\n", "", 0 },
        };
        for (Case const& c : cases) {
            Editor e = open(c.note, { 5, 1, 0 });
            // The table's first line: 1 when a line of text comes before it, otherwise 0.
            std::size_t const first = c.note.starts_with("text") ? 1 : 0;
            e.refresh_blocks(nullptr);
            // Replaces the caret that open set, now that the table's real first line is known.
            e.document.set_selection(Selection::caret(table::cell_pos(e.document.text(), { first, 1, 1 }, 0)));
            // Both records are filled in by hand so that the checks below can tell that deleting
            // the table clears them.
            e.stale_table = first;
            e.written_table = std::pair<std::uint64_t, std::uint64_t> { first, e.document.edits() };
            e.table_op({ first, 1, 1 }, { TableOp::DeleteTable });
            EXPECT_EQ(text(e), c.want) << c.note;
            EXPECT_EQ(e.document.selections().front(), Selection::caret(c.caret)) << c.note;
            EXPECT_FALSE(e.stale_table.has_value());
            EXPECT_FALSE(e.written_table.has_value());
            // Checked without another refresh, so the operation itself has to drop the table from
            // the list.
            EXPECT_TRUE(e.tables.empty());
            EXPECT_TRUE(e.document.undo());
            EXPECT_EQ(text(e), c.note);
        }
    }

    // The header cannot be deleted while body rows remain, but in a table that is nothing but a
    // header the same operation deletes the whole table.
    TEST(TableOps, DeletingRowsDownToTheHeaderThenDeletesTheTable)
    {
        Editor e = open("x\n" + table_text({ { "h" }, { "1" } }) + "\n\ny", { 1, 1, 0 });
        e.table_op({ 1, 1, 0 }, { TableOp::DeleteRow });
        EXPECT_EQ(text(e), "x\n" + table_text({ { "h" } }) + "\n\ny");
        e.refresh_blocks(nullptr);
        // Row 1 is gone by now. The stale index falls back to the last row, which is the header,
        // and so the table goes.
        e.table_op({ 1, 1, 0 }, { TableOp::DeleteRow });
        EXPECT_EQ(text(e), "x\n\ny");
    }

    // An operation names its table by the first line. If no table starts there, or live preview is
    // off, the text must stay as it is.
    TEST(TableOps, AGoneOrMovedTableIsLeftAlone)
    {
        std::string const table = table_text(ABC);
        // Deleted by hand: its lines no longer make a table.
        Editor gone = open(table + "\n");
        // Replaces the whole note. The result is checked because the rest of the test means
        // nothing if the replacement was refused.
        ASSERT_TRUE(gone.document.replace_range(0, gone.document.text().len_chars(), "plain\n").has_value());
        gone.refresh_blocks(nullptr);
        gone.table_op({ 0, 1, 0 }, { TableOp::DeleteRow });
        EXPECT_EQ(text(gone), "plain\n");
        // A line put above it: the old first line is no table's first line.
        Editor moved = open("\n" + table + "\n", { 1, 1, 0 });
        moved.table_op({ 2, 1, 0 }, { TableOp::RowBelow });
        EXPECT_EQ(text(moved), "\n" + table + "\n");
        // Live preview off: nothing is a table to operate on.
        Editor source = open(table, { 0, 1, 0 });
        // Switched off after the blocks were refreshed, so the operation has to look at the
        // setting itself.
        source.live_preview = false;
        source.table_op({ 0, 1, 0 }, { TableOp::DeleteTable });
        EXPECT_EQ(text(source), table);
    }

    // Line commands and table commands can lead to the same operation, as delete_line and
    // table.delete_row do. Commands with no meaning for a table give none and are left to the
    // editor.
    TEST(TableOps, CommandsInACellBecomeOperations)
    {
        struct Case {
            char const* id;
            // None: the command does not become a table operation.
            std::optional<TableOp> op;
        };
        std::vector<Case> const cases = {
            { "duplicate_line", TableOp { TableOp::DuplicateRow } },
            { "move_line_up", TableOp { TableOp::MoveRowUp } },
            { "move_line_down", TableOp { TableOp::MoveRowDown } },
            { "delete_line", TableOp { TableOp::DeleteRow } },
            { "table.row_above", TableOp { TableOp::RowAbove } },
            { "table.row_below", TableOp { TableOp::RowBelow } },
            { "table.delete_row", TableOp { TableOp::DeleteRow } },
            { "table.delete", TableOp { TableOp::DeleteTable } },
            { "table.column_left", TableOp { TableOp::ColumnLeft } },
            { "table.column_right", TableOp { TableOp::ColumnRight } },
            { "table.delete_column", TableOp { TableOp::DeleteColumn } },
            { "table.move_column_left", TableOp { TableOp::MoveColumnLeft } },
            { "table.move_column_right", TableOp { TableOp::MoveColumnRight } },
            { "table.align_left", TableOp { TableOp::Align, 1 } },
            { "table.align_center", TableOp { TableOp::Align, 2 } },
            { "table.align_right", TableOp { TableOp::Align, 3 } },
            { "table.sort_ascending", TableOp { TableOp::Sort, 0 } },
            { "table.sort_descending", TableOp { TableOp::Sort, 1 } },
            { "bold", std::nullopt },
            { "select_all", std::nullopt },
        };
        for (Case const& c : cases) {
            std::optional<Command> const command = wendle_ui::keymap::from_id(c.id);
            // Stops on an unknown id, since the next line reads the command.
            ASSERT_TRUE(command.has_value()) << c.id;
            EXPECT_EQ(table::op_for_command(*command), c.op) << c.id;
        }

        // In a cell "move_line_down" moves the row; outside a table the line.
        layout::testing::Frame frame;
        layout::Layouter const lay = frame.layouter(1.0f, 600.0f);
        std::string const table = table_text(ABC);
        // The caret is in the first body row, so moving it down swaps it with the second and
        // leaves the two lines below the table in order.
        Editor in_cell = open(table + "\n\nline one\nline two", { 0, 1, 0 });
        EXPECT_TRUE(in_cell.run(lay, Command::MoveLineDown));
        EXPECT_EQ(text(in_cell),
            table_text({ { "a", "b", "c" }, { "4", "5", "6" }, { "1", "2", "3" } }) + "\n\nline one\nline two");
        Editor outside = open(table + "\n\nline one\nline two");
        std::size_t const line_one = outside.document.text().line_start(5);
        outside.document.set_selection(Selection::caret(line_one));
        EXPECT_TRUE(outside.run(lay, Command::MoveLineDown));
        // The same command now swaps the two text lines, and the table keeps its row order.
        EXPECT_EQ(text(outside), table + "\n\nline two\nline one");
    }

    // The record needs a single caret inside a table. It counts the header among the rows, takes
    // the alignment of the caret's column and asks for the rows' menu, not the columns'.
    TEST(TableOps, TheMenuRecordOfTheCaretsCell)
    {
        std::string const note
            = table_text({ { "a", "b" }, { "1", "2" }, { "3", "4" } }, { Align::Right, Align::Center }) + "\n\nafter";
        struct Case {
            char const* name;
            std::vector<Selection> selections;
            std::optional<table::TableMenu> want;
        };
        Editor e = open(note);
        // A reference into the editor's document. The loop changes selections and not the text, so
        // positions worked out from it stay right.
        rope::Rope const& t = e.document.text();
        auto at = [&](CellPos cell) { return Selection::caret(table::cell_pos(t, cell, 0)); };
        // The two columns are aligned differently, so an alignment read from the wrong column
        // would show: column 0 is Right and column 1 Center.
        std::vector<Case> const cases = {
            { "a body cell", { at({ 0, 2, 1 }) }, table::TableMenu { { 0, 2, 1 }, 3, 2, Align::Center, false } },
            { "the header", { at({ 0, 0, 0 }) }, table::TableMenu { { 0, 0, 0 }, 3, 2, Align::Right, false } },
            { "after the table", { Selection::caret(t.len_chars()) }, std::nullopt },
            { "two carets", { at({ 0, 1, 0 }), at({ 0, 2, 0 }) }, std::nullopt },
        };
        for (Case const& c : cases) {
            e.document.set_selections(c.selections, 0);
            EXPECT_EQ(e.table_menu_at_caret(), c.want) << c.name;
        }
        // A cell past the row's columns keeps its index, without an alignment.
        table::TableMenu const past
            = table::menu_of(*md::table::Table::parse(std::vector<std::string_view> { "| a | b |", "| --: | --- |" }),
                { 0, 0, 5 }, true);
        // Index 5 is kept in a table of two columns, where table_op would fall back to the last
        // one.
        EXPECT_EQ(past.cell.col, 5u);
        EXPECT_EQ(past.align, Align::None);
        EXPECT_TRUE(past.column_menu);
        e.live_preview = false;
        // The caret is in a real body cell, so the missing record comes from live preview being
        // off.
        e.document.set_selection(at({ 0, 1, 0 }));
        EXPECT_EQ(e.table_menu_at_caret(), std::nullopt);
    }

} // namespace ops_tests
} // namespace wendle_editor
