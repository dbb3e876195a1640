// Operations on a table as a whole. Each reads the table once, changes the
// parsed table and writes it back canonical as one undo step; one that
// cannot apply leaves the note and its history as they were.

#include <algorithm>

#include "wendle_core/motion.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_editor {

namespace md = wendle_core::markdown;
using wendle_core::document::EditKind;
using wendle_core::document::Selection;
using wendle_ui::keymap::Command;

// Line commands become row operations here: duplicating, moving or deleting a line does the same
// to the caret's row. A command without a table operation gives nullopt.
std::optional<table::TableOp> table::op_for_command(Command command)
{
    switch (command) {
    case Command::DuplicateLine:
        return TableOp { TableOp::DuplicateRow };
    case Command::MoveLineUp:
        return TableOp { TableOp::MoveRowUp };
    case Command::MoveLineDown:
        return TableOp { TableOp::MoveRowDown };
    case Command::DeleteLine:
    case Command::TableDeleteRow:
        return TableOp { TableOp::DeleteRow };
    case Command::TableRowAbove:
        return TableOp { TableOp::RowAbove };
    case Command::TableRowBelow:
        return TableOp { TableOp::RowBelow };
    case Command::TableDelete:
        return TableOp { TableOp::DeleteTable };
    case Command::TableColumnLeft:
        return TableOp { TableOp::ColumnLeft };
    case Command::TableColumnRight:
        return TableOp { TableOp::ColumnRight };
    case Command::TableDeleteColumn:
        return TableOp { TableOp::DeleteColumn };
    case Command::TableMoveColumnLeft:
        return TableOp { TableOp::MoveColumnLeft };
    case Command::TableMoveColumnRight:
        return TableOp { TableOp::MoveColumnRight };
    case Command::TableAlignLeft:
        // The argument is the numeric value that `table_op` casts to `md::table::Align`, so these
        // numbers must match that enum.
        return TableOp { TableOp::Align, 1 };
    case Command::TableAlignCenter:
        return TableOp { TableOp::Align, 2 };
    case Command::TableAlignRight:
        return TableOp { TableOp::Align, 3 };
    case Command::TableSortAscending:
        // For a sort the argument is a flag: zero ascends, anything else descends.
        return TableOp { TableOp::Sort, 0 };
    case Command::TableSortDescending:
        return TableOp { TableOp::Sort, 1 };
    default:
        return std::nullopt;
    }
}

table::TableMenu table::menu_of(md::table::Table const& table, CellPos cell, bool column_menu)
{
    TableMenu menu;
    menu.cell = cell;
    menu.rows = table.rows.size();
    menu.columns = table.column_count();
    // A column without an entry in `aligns` shows as not aligned, and the check keeps the index in
    // range.
    menu.align = cell.col < table.aligns.size() ? table.aligns[cell.col] : md::table::Align::None;
    menu.column_menu = column_menu;
    return menu;
}

// Needs a single selection with its head in a table that can be read; otherwise there is no menu.
std::optional<table::TableMenu> Editor::table_menu_at_caret() const
{
    std::vector<Selection> const& all = document.selections();
    if (all.size() != 1)
        return std::nullopt;
    std::optional<table::CellAt> const at = cell_at(all.front().head);
    if (!at)
        return std::nullopt;
    std::optional<table::TableRead> const read = read_table(static_cast<std::size_t>(at->cell.line));
    if (!read)
        return std::nullopt;
    return table::menu_of(read->table, at->cell, false);
}

void Editor::delete_table(LineRange lines)
{
    rope::Rope const& text = document.text();
    std::size_t const from = text.line_start(lines.first);
    // A table that ends the note leaves the line break before it; elsewhere
    // the line after it moves up to where the table started.
    bool const ends_note = lines.last + 1 >= text.len_lines();
    std::size_t const to
        = ends_note ? wendle_core::motion::line_end(text, lines.last) : text.line_start(lines.last + 1);
    // The callback gets the text after the cut, which may now be shorter, hence the limit.
    auto const place = [from](rope::Rope const& t) { return Selection::caret(std::min(from, t.len_chars())); };
    if (!document.rewrite(from, to, "", place, EditKind::Other))
        return;
    // What the editor remembers about tables is dropped after the rewrite has succeeded; a refused
    // one returns above and keeps it.
    written_table.reset();
    stale_table.reset();
    tables.clear();
    reveal_caret = true;
}

void Editor::table_op(table::CellPos cell, table::TableOp op)
{
    auto timed = wendle_perf::span("editor: table edit");
    std::optional<table::TableRead> read = read_table(static_cast<std::size_t>(cell.line));
    // A cell naming a line that is no longer a table's first acts on nothing:
    // its rows would be counted from somewhere else.
    if (!read || read->first != cell.line)
        return;
    LineRange const lines { read->first, read->last };
    md::table::Table& t = read->table;
    std::size_t const rows = t.rows.size();
    std::size_t const columns = t.column_count();
    // `r` and `c` are the cell acted on, held to the table as it was read; `row` and `col` below
    // are where the caret goes afterwards.
    std::size_t const r = static_cast<std::size_t>(std::min<std::uint64_t>(cell.row, rows - 1));
    std::size_t const c = static_cast<std::size_t>(std::min<std::uint64_t>(cell.col, columns - 1));
    std::size_t row = r;
    std::size_t col = c;
    using Op = table::TableOp;
    switch (op.code) {
    case Op::RowAbove:
        // Above the header there is no place for a row, so from row 0 the new one goes in at 1,
        // directly under it.
        row = std::max<std::size_t>(r, 1);
        t.insert_row(row);
        break;
    case Op::RowBelow:
        row = r + 1;
        t.insert_row(row);
        break;
    case Op::DuplicateRow: {
        // A table has one header, so it is not duplicated.
        if (r == 0)
            return;
        std::vector<std::string> copy = t.rows[r];
        t.rows.insert(t.rows.begin() + static_cast<std::ptrdiff_t>(r + 1), std::move(copy));
        row = r + 1;
        break;
    }
    case Op::DeleteRow:
        // With the header alone left, deleting its row deletes the table.
        if (rows == 1) {
            delete_table(lines);
            return;
        }
        if (!t.remove_row(r))
            return;
        // `rows` is the count before the removal. Deleting row 3 of 4 leaves 2 as the last index,
        // and the caret goes there; from a middle row it stays at the same index.
        row = std::min(r, rows - 2);
        break;
    case Op::DeleteTable:
        delete_table(lines);
        return;
    case Op::MoveRowUp:
        // Row 1 stays put as well, since moving it up would swap it with the header.
        if (r <= 1 || !t.move_row(r, r - 1))
            return;
        row = r - 1;
        break;
    case Op::MoveRowDown:
        if (r == 0 || r + 1 >= rows || !t.move_row(r, r + 1))
            return;
        row = r + 1;
        break;
    case Op::ColumnLeft:
        // `col` stays at `c`, which is now the new column, while the old one has moved to `c + 1`.
        t.insert_column(c);
        break;
    case Op::ColumnRight:
        t.insert_column(c + 1);
        col = c + 1;
        break;
    case Op::DeleteColumn:
        // The last remaining column is kept; deleting the whole table is a separate operation.
        if (columns < 2)
            return;
        for (std::vector<std::string>& cells : t.rows)
            cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(c));
        // Alignments are matched to columns by index, so the entry goes along with the cells.
        t.aligns.erase(t.aligns.begin() + static_cast<std::ptrdiff_t>(c));
        // As with rows, `columns` is the old count, so `columns - 2` is the last column left.
        col = std::min(c, columns - 2);
        break;
    case Op::MoveColumnLeft:
        if (c == 0 || !t.move_column(c, c - 1))
            return;
        col = c - 1;
        break;
    case Op::MoveColumnRight:
        if (c + 1 >= columns || !t.move_column(c, c + 1))
            return;
        col = c + 1;
        break;
    case Op::Align:
        // The range is checked before the cast, so a number beyond the enum changes nothing.
        if (op.arg > static_cast<std::uint8_t>(md::table::Align::Right))
            return;
        t.aligns[c] = static_cast<md::table::Align>(op.arg);
        break;
    case Op::Sort:
        // The caret keeps its row number and does not follow the row it was in.
        t.sort(c, op.arg != 0);
        break;
    default:
        return;
    }
    // An alignment already set or rows already in order change nothing, and
    // an unchanged table is never written: it would be an empty undo step.
    rope::Rope const& text = document.text();
    std::size_t const from = text.line_start(lines.first);
    std::size_t const to = wendle_core::motion::line_end(text, lines.last);
    // The comparison is with the canonical text, so a table spaced differently in the note is
    // still written, even if the operation itself changed nothing.
    if (text.slice(from, to) == t.text())
        return;
    // The caret goes to the end of the target cell's text, counted in chars from the changed
    // table.
    std::size_t const offset = wendle_shared::utf8::count_chars(t.rows[row][col]);
    write_cell(lines, t, row, col, offset, EditKind::Other);
}

} // namespace wendle_editor
