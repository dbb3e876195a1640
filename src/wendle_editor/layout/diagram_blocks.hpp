#pragma once
// Finding the note's blocks that a block renderer draws.

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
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

/// One block per closed fenced block whose language `draws` accepts (fence
/// lines included in its range, the body as source) and, when it accepts
/// "math", one per run of display-math lines (the formula between its "$$"
/// as source), in line order, over the first `count` lines.
std::vector<DiagramBlock> diagram_blocks(wendle_core::markdown::RecordsView lines, std::size_t count,
    rope::Rope const& text, std::function<bool(std::string_view)> const& draws);

/// The same with the languages that `registry` draws, over every parsed line.
std::vector<DiagramBlock> diagram_blocks(
    wendle_core::markdown::RecordsView lines, rope::Rope const& text, wendle_ui::diagrams::Diagrams const& registry);
/// The blocks of the first `count` lines that start on lines [from, to)
/// (one may run on past `to`).
std::vector<DiagramBlock> diagram_blocks_in(wendle_core::markdown::RecordsView lines, std::size_t from, std::size_t to,
    std::size_t count, rope::Rope const& text, std::function<bool(std::string_view)> const& draws);
/// The same with the languages that `registry` draws, over every parsed line.
std::vector<DiagramBlock> diagram_blocks_in(wendle_core::markdown::RecordsView lines, std::size_t from, std::size_t to,
    rope::Rope const& text, wendle_ui::diagrams::Diagrams const& registry);

} // namespace wendle_editor::layout
