#pragma once

// Pipe tables: reading the lines of a table, changing it (rows, columns,
// order, sorting) and writing it back with every column padded to one width,
// plus the line-level helpers the editor uses while the caret is in a table.
// Widths are display columns of a monospaced layout.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::markdown::table {

/// A column's alignment, from its separator cell.
enum class Align : uint8_t {
    None, // dashes only; padded like Left
    Left, // ":--"
    Center, // ":-:"
    Right, // "--:"
};

/// A byte range of a line.
struct Range {
    size_t start = 0;
    size_t end = 0;
    bool operator==(Range const&) const = default;
};

/// One cell of a line: the whole cell between the bars (spaces included) and
/// its content (white space removed at both ends).
struct CellSpan {
    Range whole;
    Range content;
    bool operator==(CellSpan const&) const = default;
};

/// The cells of a line, left to right. Leading and trailing bars make no
/// cell; "\|" and bars inside code spans do not separate. A line without a
/// bar is one cell; a blank line has none.
std::vector<CellSpan> cell_spans(std::string_view line);

/// The content ranges of the line's cells.
std::vector<Range> cells(std::string_view line);

/// True for a separator line: at least one "-", and nothing but "-", ":",
/// "|", spaces and tabs between the white space at its ends. A caller must
/// still check that a header line stands above it.
bool is_separator(std::string_view line);

/// The alignment of each cell of a separator line.
std::vector<Align> aligns_of(std::string_view separator);

/// One row line: every cell written as " " + padded text + " |" after the
/// indent and a leading "|". Cells beyond `widths` are ignored, missing ones
/// are empty, missing alignments are None.
std::string row_line(std::string_view indent, std::span<std::string const> cells, std::span<size_t const> widths,
    std::span<Align const> aligns);
std::string row_line(std::string_view indent, std::span<std::string_view const> cells, std::span<size_t const> widths,
    std::span<Align const> aligns);

/// The separator line for the widths, each cell exactly its column's width.
std::string separator_line(std::string_view indent, std::span<size_t const> widths, std::span<Align const> aligns);

/// The text of an empty table of three-column-wide cells; zero counts are
/// raised to one. No final line break.
std::string blank(size_t body_rows, size_t columns);

/// A cell read as a number, allowing thousands separators and a decimal
/// comma ("1,234", "1.234,5", "3,5"); "inf" and "nan" are numbers. None for
/// anything else ("12 %", "$5", "1.2.3").
std::optional<double> number(std::string_view cell);

/// A pipe table. Invariants: at least one row (the header, row 0) and one
/// column; every row has as many cells as `aligns` has entries.
struct Table {
    /// The header row, then the body rows; a cell is its text as written,
    /// without the bars and the spaces around it.
    std::vector<std::vector<std::string>> rows;
    std::vector<Align> aligns;
    /// The white space before the header line, written before every line.
    std::string indent;

    /// Reads a header line, a separator line and body lines. None when there
    /// is no second line or it is not a separator. Ragged rows are filled
    /// with empty cells; nothing is cut off.
    static std::optional<Table> parse(std::span<std::string_view const> lines);

    /// Header, separator and body lines, padded to `widths`.
    std::vector<std::string> lines() const;
    /// The lines joined with "\n", without a final line break.
    std::string text() const;
    /// Each column's largest display width over all rows, at least 3.
    std::vector<size_t> widths() const;

    size_t column_count() const { return aligns.size(); }

    /// Inserts a row of empty cells; index 0 inserts under the header and an
    /// index past the end appends.
    void insert_row(size_t index);
    /// False for the header and for an index past the last row.
    bool remove_row(size_t index);
    /// Inserts an empty column (alignment None); past the end appends.
    void insert_column(size_t index);
    /// Moves a column so that it ends at `to`. False unless both are columns
    /// and differ.
    bool move_column(size_t from, size_t to);
    /// Moves a body row so that it ends at `to`. False unless both are rows,
    /// differ, and neither is the header.
    bool move_row(size_t from, size_t to);
    /// Stable sort of the body rows by one column. Empty cells go last in
    /// both directions; ascending puts numbers (by value, NaN after every
    /// other number) before texts (compared after full Unicode lower-casing
    /// of each character); descending is the exact reverse of that. Does
    /// nothing for a column that doesn't exist or fewer than two body rows.
    void sort(size_t column, bool descending);
};

} // namespace wendle_core::markdown::table
