#pragma once

// Inline marker pairs ("**", "*", "~~", "==", "`") put around or taken off
// the selected text, one piece per line (per cell in a table row), never
// reaching into a line's markdown prefix.

#include "rope/rope.hpp"
#include "wendle_core/marks.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::markdown {
struct LineInfo;
}

namespace wendle_core::document {

/// An edit that wraps or unwraps one part: replace the document chars
/// from..to by `text` and select select_start..select_end, offsets in `text`.
struct PartEdit {
    size_t from = 0;
    size_t to = 0;
    std::string text;
    size_t select_start = 0;
    size_t select_end = 0;

    bool operator==(PartEdit const&) const = default;
};

/// One line's share of one selection: chars from..to of the line's text
/// (from == to for a caret), outside its markdown prefix and trimmed of white
/// space unless it is nothing but white space.
struct Part {
    /// The line without its line break.
    std::string line;
    /// Document position of the line's first char.
    size_t line_start = 0;
    size_t from = 0;
    size_t to = 0;

    bool is_caret() const { return from >= to; }
    /// The innermost run of the marker covering the part; the earlier of two
    /// of equal length.
    std::optional<marks::Run> covered(std::string_view marker) const;
    /// A caret standing in the middle of an empty pair of the marker.
    bool empty_pair(std::string_view marker) const;
    /// The edit that wraps (or unwraps) the part; nothing when there is
    /// nothing to do.
    std::optional<PartEdit> toggle(std::string_view marker, bool wrap) const;

    bool operator==(Part const&) const = default;
};

/// The parts of the selection anchor..head. `parse` is the document's parse,
/// or empty to judge every line by its text alone; lines the colour markup
/// skips (code, front matter, rules...) give no part. A selection ending at
/// a line's start leaves that line out.
std::vector<Part> mark_parts(rope::Rope const& text, markdown::RecordsView parse, size_t anchor, size_t head);

} // namespace wendle_core::document
