#pragma once
// Polylines drawn in part: a few hand-placed points smoothed into a curve,
// and the piece of a line between two fractions of its length, so a stroke
// can be drawn as if a pen were tracing it.

#include <cstddef>
#include <span>
#include <vector>

#include "gui/math.hpp"

namespace wendle_ui::anim::path {

/// A centripetal Catmull-Rom curve through every given point, `samples`
/// points a segment: (n - 1) x samples + 1 points, each given point kept
/// exactly. Fewer than two points, or no samples, give the points back.
std::vector<gui::math::Pos2> through(std::span<gui::math::Pos2 const> points, std::size_t samples);

/// The piece of the polyline between two fractions of its total length
/// (each kept within 0..1), its ends cut at the exact fraction. Empty when
/// nothing lies between them, and for a line of no length.
std::vector<gui::math::Pos2> trim(std::vector<gui::math::Pos2> const& points, float from, float to);

} // namespace wendle_ui::anim::path
