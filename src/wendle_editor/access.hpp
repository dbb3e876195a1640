#pragma once
// What a screen reader is told of an editor: its node carries one text run per
// row of every line in view, so a run and a character lead back to a line and
// a column of the note.

#include <cstddef>
#include <optional>
#include <span>
#include <utility>

#include "gui/accessibility.hpp"
#include "gui/id.hpp"
#include "wendle_core/document/types.hpp"
#include "wendle_editor/layout/records.hpp"

namespace gui::context {
class Context;
} // namespace gui::context
namespace rope {
class Rope;
} // namespace rope

namespace wendle_editor::access {

/// The (line, source column) of a place in the runs `describe` published for
/// `placed`; none when the run is not one of them. The column may lie past the
/// line's end: the caller clamps.
std::optional<std::pair<std::size_t, std::size_t>> place_of(
    gui::accessibility::TextPosition position, std::span<layout::Visible const> placed);

/// Fills the node of `editor` (made by its widget this pass; nothing happens
/// without one) with the rows of the lines in view, drawn with the text
/// column's left edge at `left`, and the primary selection where it lies in view.
void describe(gui::context::Context& ctx, gui::Id editor, std::span<layout::Visible const> placed, float left,
    rope::Rope const& text, std::optional<wendle_core::document::Selection> primary);

} // namespace wendle_editor::access
