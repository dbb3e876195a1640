#pragma once
// The text of single table cells: places in a cell to places in the note and
// back, fitting typed text into a cell, and stepping over the colour markup a
// shown cell hides. Cell offsets count chars from the start of the cell's
// trimmed content; line texts and span ranges are bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_core/markdown/table.hpp"

namespace rope {
class Rope;
} // namespace rope

namespace wendle_editor::table {

/// A table cell: the table by its header line, the row (0 the header, then
/// the body rows) and the column.
struct CellPos {
    std::uint64_t line = 0;
    std::uint64_t row = 0;
    std::uint64_t col = 0;
    bool operator==(CellPos const&) const = default;
};

/// A half-open range of chars.
struct CharRange {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(CharRange const&) const = default;
};

enum class Direction : std::uint8_t { Back, Forward };

/// The byte offset of char `n`, or the text's length when it has no more.
std::size_t byte_of(std::string_view text, std::size_t n);

/// Typed or pasted text as it may go into a cell: one line, its bars
/// escaped so they show as typed. What else could split the row or swallow
/// its later bars depends on the cell around it (`fit`).
std::string cell_text(std::string_view text);

/// A cell's text after an edit and the caret in it (chars).
struct Fitted {
    std::string text;
    std::size_t caret = 0;
    bool operator==(Fitted const&) const = default;
};

/// The cell as it may stand in its row, the caret kept on the same text:
/// a backquote left without its pair is escaped, since the code span it
/// opens would hold the row's later bars; one typed (in the chars
/// `typed`) after a lone escaped backquote pairs with it instead, so code
/// can be typed a backquote at a time; a bar the row would split at is
/// escaped.
Fitted fit(std::string_view cell, CharRange typed, std::size_t caret);

/// `splice` followed by `fit`, the caret after the inserted text.
Fitted edit_text(std::string_view cell, std::size_t a, std::size_t b, std::string_view insert);

/// The cell with chars [min(a, b), max(a, b)) replaced by `insert`; a place
/// past the cell's end is reached with spaces.
std::string splice(std::string_view cell, std::size_t a, std::size_t b, std::string_view insert);

/// Empties the cells between two places in reading order, keeping the text
/// before the first place and after the second. Places in the wrong order
/// clear nothing.
void clear(wendle_core::markdown::table::Table& table, CellPos from, std::size_t from_offset, CellPos to,
    std::size_t to_offset);

/// The char ranges of the colour tags a shown cell hides: per pair, the
/// opening tag then the closing one.
std::vector<CharRange> hidden_tags(std::string_view cell);

/// A word step in a cell that treats the hidden tags as absent.
std::size_t word_past_tags(
    rope::Rope const& cell, std::span<CharRange const> hidden, std::size_t offset, Direction direction);

/// The note position of `offset` in the cell at `pos`. A row past the note
/// uses its last line; a column past the row its line's end.
std::size_t cell_pos(rope::Rope const& text, CellPos pos, std::size_t offset);

/// `position` (a char of `line`) moved into the cell of the column under `x`,
/// given the row's column edges.
std::size_t snap_to_column(std::string_view line, std::size_t position, std::span<float const> edges, float x);

} // namespace wendle_editor::table
