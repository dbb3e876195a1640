#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace wendle_core::document {

enum class ListKind : uint8_t {
    None = 0,
    Bullet = 1,
    Numbered = 2,
};

enum class TaskState : uint8_t {
    None = 0,
    Open = 1,
    Done = 2,
};

/// The heading marks of a line: "#" chars from `mark_start`, text from
/// `text_start` (after the marks and their one space).
struct HeadingMarks {
    uint8_t level = 0;
    size_t mark_start = 0;
    size_t text_start = 0;

    bool operator==(HeadingMarks const&) const = default;
};

/// The markdown shape of one line: where its quote marks, list marker, task
/// box and heading marks lie. Positions are char offsets in the line; every
/// one of them lies in the line's ASCII lead, so they are byte offsets too.
/// Positions of an absent list or task carry no meaning.
struct Shape {
    std::optional<HeadingMarks> heading;
    ListKind list = ListKind::None;
    /// The bullet ("-", "*", "+") or the numbered delimiter ("." or ")").
    char marker_char = 0;
    uint64_t number = 0;
    size_t marker_start = 0;
    /// After the marker and its one following space or tab.
    size_t marker_end = 0;
    TaskState task = TaskState::None;
    size_t box_start = 0;
    /// After the box and the space that follows it, when there is one.
    size_t box_end = 0;
    /// Leading spaces and tabs.
    size_t indent = 0;
    size_t quote_depth = 0;
    /// Where a list marker starts or would start: after the indent, the quote
    /// marks and the blanks after them; the line's length for a blank line.
    size_t body_start = 0;

    /// Reads a line's text; trailing "\r" and "\n" are ignored. A list marker
    /// takes a space or a tab after it and at most nine digits; a heading
    /// needs one to six "#" followed by a space or the line's end.
    static Shape of(std::string_view line);

    bool operator==(Shape const&) const = default;
};

/// A line index with that line's shape.
struct ShapedLine {
    size_t line = 0;
    Shape shape;
};

/// Consecutive selected lines, both ends included.
struct LineBlock {
    size_t first = 0;
    size_t last = 0;

    bool operator==(LineBlock const&) const = default;
};

/// Length in chars of the line's markdown prefix, where inline markup must
/// not reach: indentation, quote marks, then one callout head, footnote
/// label, heading mark or list marker (with its task boxes). Unlike
/// `Shape::of` it needs a space after a list marker, takes any number of
/// digits, and knows callouts and footnotes. A blank line is all prefix.
size_t line_prefix(std::string_view line);
/// The same prefix in bytes.
size_t line_prefix_bytes(std::string_view line);

} // namespace wendle_core::document
