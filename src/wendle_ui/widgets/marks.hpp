#pragma once
// The little drawings on a choice row's pick buttons: a colour dot, the
// no-colour ring and the line samples of a board connection's shape, dash
// and arrows. Kept apart from the row so their geometry can be checked.

#include <array>
#include <vector>

#include "gui/painter.hpp"
#include "wendle_ui/widgets/choice.hpp"

namespace wendle_ui::widgets {

/// A line sample laid out in a button: the polyline (already shortened where
/// an arrow sits) and one triangle per arrow, tip first.
struct LineSample {
    std::vector<gui::Pos2> line;
    std::vector<std::array<gui::Pos2, 3>> heads;
    LineDash dash = LineDash::Solid;
};

/// Where a kind-2 mark draws inside `button`: from 8 points in on the left,
/// low, to 8 points in on the right, high.
LineSample line_sample(ChoiceMark mark, gui::Rect const& button);

/// Cuts `length` points off the start (or the end) of a polyline, dropping
/// whole segments that are shorter than what is left to cut.
void shorten(std::vector<gui::Pos2>& line, float length, bool at_start);

/// Paints a sample in `color`: solid 1.5 wide, dashes of 4 with gaps of 3,
/// or dots of radius 0.9 every 3.5 points; heads filled and outlined 0.8.
void paint_line_sample(gui::Painter& painter, LineSample const& sample, gui::Color32 color);

} // namespace wendle_ui::widgets
