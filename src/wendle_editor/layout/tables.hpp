#pragma once
// Measured pipe tables: each row line is laid out alone, so the column
// widths of the whole table are measured once and kept here under the
// table's first line, then re-measured row by row after edits inside it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace wendle_editor::layout {

enum class ColumnAlign : std::uint8_t { Left, Center, Right };

/// One measured table. Widths are points at the scale it was measured at.
struct TableGeom {
    /// One per cell of the separator row; empty without one.
    std::vector<ColumnAlign> aligns;
    /// Each column's widest cell content.
    std::vector<float> widths;
    /// Per row line, the content width of each cell; empty for a separator.
    std::vector<std::vector<float>> cells;
    /// Column x edges, one more than the columns. Row widgets hold this list,
    /// so it is replaced, never changed, when a column width changes.
    std::shared_ptr<std::vector<float> const> edges;
};

/// The measured tables of one note, shared by an editor and the layouter it
/// builds each frame. Keys are table first lines: whoever moves lines must
/// empty the cache.
struct TableCache {
    std::map<std::size_t, std::shared_ptr<TableGeom>> measured;
    /// Lines [first, second) edited since that table was measured.
    std::map<std::size_t, std::pair<std::size_t, std::size_t>> changed;
    /// The scale the tables were measured at; 0 before any measure.
    float scale = 0.0f;

    /// Notes that lines [start, end) of the table starting at `table` were
    /// edited. A table never measured has nothing to keep up to date.
    void rows_changed(std::size_t table, std::size_t start, std::size_t end);
    void clear();
};

/// Each column's widest cell over the rows; as many columns as the longest
/// row. A width that is not a number never replaces one.
std::vector<float> column_widths(std::span<std::vector<float> const> rows);

} // namespace wendle_editor::layout
