#pragma once
// Drawn icons: the parts of a plugin's drawing in a 16 by 16 box, painted at
// any size with their motions and partial tracing.

#include <vector>

#include "gui/color.hpp"
#include "gui/math.hpp"
#include "gui/painter.hpp"
#include "wendle_plugin/drawing.hpp"

namespace wendle_ui::canvas {

using gui::Color32;
using gui::math::Pos2;
using gui::math::Rect;
using wendle_plugin::drawing::Part;
using wendle_plugin::drawing::Point;
using wendle_plugin::drawing::Pose;
using wendle_plugin::drawing::Shape;

/// Where a drawing's box lands in a rectangle: the box's top-left corner on
/// screen and the points per box unit. The box is centred and fills the
/// rectangle's smaller side, with no cap.
struct Placement {
    Pos2 corner;
    float unit = 1.0f;

    static Placement in(Rect const& rect);
};

/// Box points to screen points for one part in one pose.
class Mapping {
public:
    Mapping(Placement const& placement, Pose const& pose);

    Pos2 operator()(Point p) const;
    /// A radius in points: box units times grow times the unit.
    float length(float box) const { return box * m_pose.grow * m_placement.unit; }
    Pose const& pose() const { return m_pose; }

private:
    Placement m_placement;
    Pose m_pose;
    float m_cos;
    float m_sin;
};

/// A drawing as the icon registry keeps it; immutable once registered.
struct Canvas {
    std::vector<Part> parts;
    /// The stroke width `path` gives the parts it adds, in points.
    float width = 1.4f;

    /// The canvas with a still, open or closed path of `points` appended.
    Canvas path(std::vector<Point> points, bool closed) &&;

    /// Paints every part, in list order, into `rect` as it stands `seconds`
    /// into the icon's clock. Allocates only the point lists of its paths.
    void paint_at(gui::Painter& painter, Rect const& rect, Color32 color, double seconds) const;
};

/// Paints one part in a given pose: what paint_at does for each part after
/// asking its motion where it is.
void paint_part(gui::Painter& painter, Placement const& placement, Part const& part, Pose const& pose, Color32 color);

/// The screen points of a shape's outline, for parts drawn in part: a closed
/// path and a rectangle end where they began; a circle starts at its top and
/// runs clockwise. Polygons have none (they are always drawn whole).
std::vector<Pos2> outline(Shape const& shape, Mapping const& map);

/// The n + 1 points centre + radius (cos a, sin a) for a = start + sweep i / n.
std::vector<Pos2> round(Pos2 center, float radius, float start, float sweep, int n);

} // namespace wendle_ui::canvas
