/*
 * Builds one shape group from a frame's style, the shadow (unless transparent) ahead of the box,
 * and paints it. Both methods derive the same rectangle from the content, so the one returned
 * matches the one drawn.
 */
#include "gui/frame.hpp"

#include "gui/painter.hpp"

namespace gui::frame {

shape::Shape Frame::shape_around(Rect const& content) const
{
    Rect rect = rect_around(content);
    shape::ShapeGroup group;
    if (!shadow.color.is_transparent())
        group.shapes.emplace_back(shadow.as_shape(rect, corner_radius));
    shape::RectShape box;
    box.rect = rect;
    box.corner_radius = corner_radius;
    box.fill = fill;
    box.stroke = stroke;
    box.stroke_kind = shape::StrokeKind::Inside;
    group.shapes.emplace_back(box);
    return group;
}

Rect Frame::paint(painter::Painter& painter, Rect const& content) const
{
    painter.add(shape_around(content));
    return rect_around(content);
}

} // namespace gui::frame
