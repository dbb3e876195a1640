#pragma once
// What a screen reader is told of an editor. The editor's node carries the
// whole note; below it, every row of every line on screen is cut into
// text-run nodes of at most 255 characters with each character's geometry
// and the word starts, and the primary selection is told as places in those
// runs. A run's id follows only from its line, row and index, so a reader's
// place stays valid across frames while the line keeps its number and layout.

#include <cstddef>
#include <optional>
#include <span>
#include <utility>

#include "gui/accessibility.hpp"
#include "gui/id.hpp"
#include "wendle_editor/hits.hpp"

namespace gui::context {
class Context;
} // namespace gui::context
namespace rope {
class Rope;
} // namespace rope

namespace wendle_editor::access {

/// The most characters one run holds.
inline constexpr std::size_t RUN_CHARS = 255;

/// A selection as its two ends' lines and char offsets within them.
struct LineSelection {
    std::size_t anchor_line = 0;
    std::size_t anchor_offset = 0;
    std::size_t head_line = 0;
    std::size_t head_offset = 0;
    bool operator==(LineSelection const&) const = default;
};

/// The id of run `run` of row `row` of `line`, below the editor's id.
gui::Id run_id(gui::Id editor, std::size_t line, std::size_t row, std::size_t run);

/// Makes the editor's own node (made by its widget this pass; nothing
/// happens without one) a document when `read_only`, else a multi-line text
/// input, labelled "Note", holding the whole of `text`.
void editor_node(gui::context::Context& ctx, gui::Id editor, bool read_only, rope::Rope const& text);

/// Registers the run nodes of every row of the `placed` lines below the
/// editor's node, in order, and tells the editor's node where `primary` lies
/// among them: nothing when its head is off screen, an anchor off screen at
/// the head. Nothing happens without a node for the editor.
void describe(
    gui::context::Context& ctx, gui::Id editor, std::span<Placed const> placed, std::optional<LineSelection> primary);

/// The run and index that char `offset` of the source line of `line` is told at.
gui::accessibility::TextPosition position_in(gui::Id editor, Placed const& line, std::size_t offset);

/// The (line, char offset in its source) of a place in the runs `describe`
/// registered for `placed`; none when no run has the position's node id. The
/// offset may lie past the line's end: the caller clamps.
std::optional<std::pair<std::size_t, std::size_t>> place_of(
    gui::Id editor, std::span<Placed const> placed, gui::accessibility::TextPosition position);

} // namespace wendle_editor::access
