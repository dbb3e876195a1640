#pragma once
// Small pictures drawn from shapes for the mock-ups of the welcome slides.

#include <cstddef>

#include "gui/math.hpp"

namespace gui::painter {
class Painter;
} // namespace gui::painter

namespace wendle_ui::anim::sprites {

/// A mouse pointer's arrow with its tip at `tip`: a white head and tail and a
/// dark outline over both. Gives the index of the last shape added.
std::size_t pointer(gui::painter::Painter& painter, gui::math::Pos2 tip);

} // namespace wendle_ui::anim::sprites
