#pragma once
// Finding the note's blocks that a block renderer draws.

#include <span>
#include <vector>

#include "wendle_core/markdown/line.hpp"
#include "wendle_editor/layout/records.hpp"

namespace rope {
class Rope;
} // namespace rope

namespace wendle_ui::diagrams {
class Diagrams;
} // namespace wendle_ui::diagrams

namespace wendle_editor::layout {

/// One block per fenced block whose language `registry` draws (fence lines
/// included in its range, the body as source) and, when it draws "math", one
/// per display-math block (the formula between its "$$" as source), in line
/// order.
std::vector<DiagramBlock> diagram_blocks(std::span<wendle_core::markdown::LineInfo const> lines, rope::Rope const& text,
    wendle_ui::diagrams::Diagrams const& registry);

} // namespace wendle_editor::layout
