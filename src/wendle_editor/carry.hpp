#pragma once
// Carrying the editor's line-numbered block lists across an edit without
// reading the note again. An edit is the lines it touched, [first, old_end)
// before and [first, new_end) after; every line at or after old_end moves by
// new_end - old_end. A pass either moves every entry of its list or fails as
// a whole, and then the caller finds the list again from the whole note.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wendle_core/markdown/columns.hpp"
#include "wendle_core/markdown/partial.hpp"
#include "wendle_editor/highlight/blocks.hpp"
#include "wendle_editor/layout/records.hpp"

namespace wendle_editor::carry {

using wendle_core::markdown::partial::EditedLines;

/// `line` plus the edit's shift; none when that leaves the range of lines.
std::optional<std::size_t> shifted(std::size_t line, EditedLines const& edit);

/// A single line: kept above the edit, moved after it, none inside it.
std::optional<std::size_t> line(std::size_t at, EditedLines const& edit);

/// A line range [a, b): kept when it ends at or before the edit, moved whole
/// when it starts at or after its old end, its end moved alone when the edit
/// lies inside it; false on any other overlap, with the range untouched.
bool range(std::size_t& a, std::size_t& b, EditedLines const& edit);

// The passes; each leaves its list half moved when it fails.

/// Fence lines as single lines, every column's lines as a range.
bool columns(std::vector<wendle_core::markdown::columns::Columns>& blocks, EditedLines const& edit);
/// A block stays while its closing fence lies above the edit and moves while
/// its opening fence lies at or after the edit's old end.
bool code_blocks(std::vector<highlight::CodeBlock>& blocks, EditedLines const& edit);
/// A definition's line as a single line.
bool footnotes(std::vector<std::pair<std::string, std::size_t>>& defs, EditedLines const& edit);
/// A block stays while its last line lies above the edit and moves while its
/// first line lies at or after the edit's old end.
bool diagrams(std::vector<layout::DiagramBlock>& blocks, EditedLines const& edit);

} // namespace wendle_editor::carry
