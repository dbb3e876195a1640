#pragma once
// Changes to a table as a whole: what an operation is, the record the
// application builds its table menu from, and the keymap commands that turn
// into operations while the caret stands in a cell.

#include <cstdint>
#include <optional>

#include "wendle_core/markdown/table.hpp"
#include "wendle_editor/table/cell_text.hpp"
#include "wendle_ui/keymap.hpp"

namespace wendle_editor::table {

/// An operation on a whole table: a code and, for `Align` (1 left, 2
/// centre, 3 right) and `Sort` (1 descending), one argument.
struct TableOp {
    enum Code : std::uint8_t {
        RowAbove = 0,
        RowBelow = 1,
        DuplicateRow = 2,
        DeleteRow = 3,
        DeleteTable = 4,
        MoveRowUp = 5,
        MoveRowDown = 6,
        ColumnLeft = 7,
        ColumnRight = 8,
        DeleteColumn = 9,
        MoveColumnLeft = 10,
        MoveColumnRight = 11,
        Align = 12,
        Sort = 13,
    };
    std::uint8_t code = 0;
    std::uint8_t arg = 0;
    bool operator==(TableOp const&) const = default;
};

/// What a table menu acts on: the cell as found (not clamped), the table's
/// size with the header counted as a row, and the cell's column alignment.
struct TableMenu {
    CellPos cell;
    std::uint64_t rows = 0;
    std::uint64_t columns = 0;
    /// None when `cell.col` is not a column of the table.
    wendle_core::markdown::table::Align align = wendle_core::markdown::table::Align::None;
    /// A column grip's menu: only the column entries belong in it.
    bool column_menu = false;
    bool operator==(TableMenu const&) const = default;
};

/// The operation a line or table command becomes inside a cell; none for
/// every other command.
std::optional<TableOp> op_for_command(wendle_ui::keymap::Command command);

/// The menu record of `cell` in `table`.
TableMenu menu_of(wendle_core::markdown::table::Table const& table, CellPos cell, bool column_menu);

} // namespace wendle_editor::table
