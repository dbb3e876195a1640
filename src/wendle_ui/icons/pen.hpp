#pragma once
// What the built-in drawings share: a 16-unit grid centred on the icon's
// rectangle, the shape words the drawings are written in, curve sampling and
// snapping to the display's pixels. Internal to the icon painter.

#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "gui/color.hpp"
#include "gui/galley.hpp"
#include "gui/math.hpp"
#include "gui/painter.hpp"
#include "gui/shape.hpp"

namespace wendle_ui::icons {

using gui::Color32;
using gui::CornerRadius;
using gui::math::Pos2;
using gui::math::Rect;
using gui::math::Vec2;

/// The stroke width of every shape that states none, in points.
inline constexpr float DEFAULT_WIDTH = 1.4f;

/// The smaller side of the rectangle; a side that is not a number yields to the other.
float side_of(Rect const& rect);

/// Lays `text` out in the proportional family at `size` points and paints it
/// centred on `center`. Nothing for a size that is not above zero.
void letter(gui::Painter& painter, std::string_view text, float size, Pos2 center, Color32 color);
/// `text` in one row of the proportional family at `size` points, laid out
/// once and kept in the context's text cache.
std::shared_ptr<gui::Galley const> letter_row(gui::Painter& painter, std::string_view text, float size, Color32 color);

/// Draws in grid units: a grid point (x, y) lands at centre + (x, y) * unit
/// points. Stroke widths are points and never follow the unit.
class Pen {
public:
    Pen(gui::Painter& painter, Pos2 center, float unit, Color32 color);
    /// One unit is min(side, 20) / 16 points: the drawing fills the rectangle's
    /// side and stops growing at 20 points.
    static Pen scaled(gui::Painter& painter, Rect const& rect, Color32 color);
    /// One unit is one point, whatever the rectangle.
    static Pen fixed(gui::Painter& painter, Rect const& rect, Color32 color);

    gui::Painter& painter() const { return *m_painter; }
    Pos2 center() const { return m_center; }
    float unit() const { return m_unit; }
    Color32 color() const { return m_color; }
    /// The same grid painting in another colour.
    Pen in(Color32 color) const;
    /// The same grid painting in tint(k) of this pen's colour.
    Pen tinted(float k) const;

    Pos2 at(Vec2 grid) const { return { m_center.x + grid.x * m_unit, m_center.y + grid.y * m_unit }; }
    /// An empty list of points whose storage the context reuses frame to frame.
    std::vector<Pos2> fresh() const;
    std::vector<Pos2> points(std::initializer_list<Vec2> grid) const;
    /// Appends n points of the circle (centre m, radius r) from a0 to a1
    /// degrees, both ends included, clockwise on screen for a1 > a0.
    void arc(std::vector<Pos2>& out, Vec2 m, float r, float a0, float a1, int n) const;

    /// round(k * unit), halves away from zero, kept within 0..255.
    float round_radius(float k) const;
    /// trunc(k * unit), kept within 0..255.
    float trunc_radius(float k) const;

    void line(Vec2 a, Vec2 b, float width = DEFAULT_WIDTH) const;
    void polyline(std::initializer_list<Vec2> grid, float width = DEFAULT_WIDTH) const;
    void polyline(std::vector<Pos2> screen, float width = DEFAULT_WIDTH) const;
    void outline(std::initializer_list<Vec2> grid, float width = DEFAULT_WIDTH) const;
    void outline(std::vector<Pos2> screen, float width = DEFAULT_WIDTH) const;
    /// A convex polygon, filled, stroked when `width` is above zero.
    void filled_polygon(std::initializer_list<Vec2> grid, float width = 0.0f) const;
    void ring(Vec2 c, float r, float width = DEFAULT_WIDTH) const;
    void disc(Vec2 c, float r) const;
    /// A rectangle outline straddling its edge.
    void box(Vec2 a, Vec2 b, CornerRadius radius, float width = DEFAULT_WIDTH) const;
    void filled_box(Vec2 a, Vec2 b, CornerRadius radius) const;
    void letter(std::string_view text, float size, Vec2 at) const;

private:
    gui::Painter* m_painter;
    Pos2 m_center;
    float m_unit;
    Color32 m_color;
};

/// Strokes aligned with the display's pixels. A nominal width w becomes
/// max(1, round(w * p)) device pixels; coordinates go to pixel middles for an
/// odd count and to pixel boundaries for an even one.
class Snap {
public:
    Snap(float pixels_per_point, float width);

    float pixels_per_point() const { return m_pixels; }
    int device_width() const { return m_device_width; }
    /// The width to draw with, in points.
    float width() const { return static_cast<float>(m_device_width) / m_pixels; }
    float operator()(float v) const;
    Pos2 operator()(Pos2 p) const { return { (*this)(p.x), (*this)(p.y) }; }
    /// The rule the bars of `plus` and `minus` use: for an odd width, the
    /// middle of the pixel below round(v * p - 0.5).
    float bar(float v) const;

private:
    float m_pixels;
    int m_device_width;
};

} // namespace wendle_ui::icons
