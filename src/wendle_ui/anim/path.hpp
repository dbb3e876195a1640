#pragma once
// Polylines drawn in part: how a drawn line is traced in over time.

#include <vector>

#include "gui/math.hpp"

namespace wendle_ui::anim::path {

/// The piece of the polyline between two fractions of its total length, as a
/// new point list; the segments at either end are cut at the exact fraction.
/// An end fraction of 0 or less gives an empty list; fractions are kept
/// within 0..1. A polyline of no length is given back whole.
std::vector<gui::math::Pos2> trim(std::vector<gui::math::Pos2> const& points, float from, float to);

} // namespace wendle_ui::anim::path
