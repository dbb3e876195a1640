#pragma once
// What the editor's table editing hands around: the cell under a place in
// the note and a table read back from the note's lines.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_core/markdown/table.hpp"
#include "wendle_editor/table/cell_text.hpp"

namespace wendle_editor::table {

/// The cell under a text position and the caret's offset in it: chars from
/// the start of the cell's trimmed content, beyond the content's length when
/// the caret stands in the spaces after it.
struct CellAt {
    CellPos cell;
    std::size_t offset = 0;
    bool operator==(CellAt const&) const = default;
};

/// A table's lines in the note, `first` to `last` (both included), and the
/// table they parse to.
struct TableRead {
    std::size_t first = 0;
    std::size_t last = 0;
    wendle_core::markdown::table::Table table;
};

/// `offset` (chars into a cell's text) moved out of a backslash escape it
/// splits: before the backslash, or with `forward` after the escaped char.
/// An edit between the two would leave a bare backslash that escapes
/// whatever follows, a typed bar included, which then splits the row.
std::size_t out_of_escape(std::string_view cell, std::size_t offset, bool forward);

/// The texts of a row line's cells as written, padding included: each is the
/// whole stretch between its two bars. Cell editing reads trimmed texts
/// through `Editor::row_cells` instead.
std::vector<std::string> row_cells(std::string_view row_line);

} // namespace wendle_editor::table
