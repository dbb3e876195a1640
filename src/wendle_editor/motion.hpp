#pragma once
// Positions over laid-out rows: which row of a line's shown text holds a
// column, and the plain-text helpers the caret motions share.

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/galley.hpp"
#include "rope/rope.hpp"

namespace wendle_editor {

/// The characters of line `line` with its line break: from its first
/// character to the next line's first, or to the text's end for the last.
std::pair<std::size_t, std::size_t> full_line(rope::Rope const& text, std::size_t line);

namespace motion {

    /// The row of `galley` holding shown column `column`. A column exactly at
    /// a soft wrap belongs to the row after the wrap, so a caret there is
    /// drawn and moved as the start of that row; past every row, the last.
    std::size_t row_holding(gui::Galley const& galley, std::size_t column);

    /// The column of row `row` nearest to `x`. On a row that wraps, the
    /// column after its last character is the next row's start, so the
    /// nearest stops before it and the caret stays on the row it aimed at.
    std::size_t nearest_in_row(gui::Galley const& galley, std::size_t row, float x);

    /// A line's text without its colour tags and, for each of its characters,
    /// the character of the line it came from.
    struct VisibleText {
        std::string text;
        std::vector<std::size_t> source;
    };
    /// None when the line holds no colour tag.
    std::optional<VisibleText> without_colour_tags(std::string_view line);

    /// Rows that Page Up and Page Down move in a view `view_height` points
    /// high at body size `font_size`: the rows in view less two, at least one.
    std::size_t page_rows(float view_height, float font_size);

} // namespace motion

} // namespace wendle_editor
