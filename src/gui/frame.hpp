#pragma once
// Frames: the box painted around content (a window, a popup, a card): a
// shadow, a fill and an outline, with space inside and outside it.

#include "gui/color.hpp"
#include "gui/math.hpp"
#include "gui/shape.hpp"

namespace gui::painter {
class Painter;
} // namespace gui::painter

namespace gui::frame {

using color::Color32;
using math::Rect;
using math::Vec2;

/// Space on each side of a rectangle, in points.
struct Margin {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;

    static constexpr Margin same(float m) { return { m, m, m, m }; }
    static constexpr Margin symmetric(float x, float y) { return { x, x, y, y }; }
    /// Horizontal and vertical totals.
    constexpr Vec2 sum() const { return { left + right, top + bottom }; }
    constexpr Vec2 left_top() const { return { left, top }; }
    constexpr Vec2 right_bottom() const { return { right, bottom }; }
    /// The rectangle grown by this margin.
    constexpr Rect expand_rect(Rect const& rect) const { return { rect.min - left_top(), rect.max + right_bottom() }; }
    /// The rectangle shrunk by this margin.
    constexpr Rect shrink_rect(Rect const& rect) const { return { rect.min + left_top(), rect.max - right_bottom() }; }
    constexpr bool operator==(Margin const&) const = default;
};

struct Frame {
    /// Between the content and the frame's edge.
    Margin inner_margin;
    /// Outside the frame's edge: space its shadow does not take.
    Margin outer_margin;
    shape::CornerRadius corner_radius;
    shape::Shadow shadow;
    Color32 fill;
    /// Drawn inside the frame's edge.
    shape::Stroke stroke;

    /// The frame's own rectangle around `content`.
    Rect rect_around(Rect const& content) const { return inner_margin.expand_rect(content); }
    /// The shadow, then the fill with its outline, around `content`, as one
    /// shape: paint it, or put it in a place kept under content painted first.
    shape::Shape shape_around(Rect const& content) const;
    /// Paints `shape_around(content)`; gives the frame's rectangle.
    Rect paint(painter::Painter& painter, Rect const& content) const;

    constexpr bool operator==(Frame const&) const = default;
};

} // namespace gui::frame

namespace gui {
using frame::Frame;
using frame::Margin;
} // namespace gui
