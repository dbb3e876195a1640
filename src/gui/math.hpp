#pragma once
// Points, vectors and rectangles in the toolkit's logical pixels ("points").

#include <algorithm>
#include <cmath>
#include <limits>

namespace gui::math {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_)
        : x(x_)
        , y(y_)
    {
    }
    static constexpr Vec2 splat(float v) { return { v, v }; }

    constexpr Vec2 operator+(Vec2 o) const { return { x + o.x, y + o.y }; }
    constexpr Vec2 operator-(Vec2 o) const { return { x - o.x, y - o.y }; }
    constexpr Vec2 operator-() const { return { -x, -y }; }
    constexpr Vec2 operator*(float s) const { return { x * s, y * s }; }
    constexpr Vec2 operator/(float s) const { return { x / s, y / s }; }
    constexpr Vec2 operator*(Vec2 o) const { return { x * o.x, y * o.y }; }
    constexpr Vec2& operator+=(Vec2 o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(Vec2 o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vec2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(Vec2 const&) const = default;

    float length() const { return std::hypot(x, y); }
    constexpr float length_sq() const { return x * x + y * y; }
    /// The unit vector in this direction; the zero vector stays zero.
    Vec2 normalized() const
    {
        float len = length();
        return len > 0.0f ? Vec2 { x / len, y / len } : Vec2 {};
    }
    /// Rotated a quarter turn clockwise in screen space (y down): the outward normal
    /// of an edge walked clockwise.
    constexpr Vec2 rot90() const { return { y, -x }; }
    constexpr float dot(Vec2 o) const { return x * o.x + y * o.y; }
    constexpr float min_elem() const { return std::min(x, y); }
    constexpr float max_elem() const { return std::max(x, y); }
    bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }
};

constexpr Vec2 operator*(float s, Vec2 v)
{
    return v * s;
}

/// A position; kept apart from Vec2 in name only, so signatures say which they mean.
using Pos2 = Vec2;

constexpr Pos2 pos2(float x, float y)
{
    return { x, y };
}
constexpr Vec2 vec2(float x, float y)
{
    return { x, y };
}

inline float lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}
inline Vec2 lerp(Vec2 a, Vec2 b, float t)
{
    return a + (b - a) * t;
}

struct Rect {
    Pos2 min;
    Pos2 max;

    static constexpr Rect from_min_max(Pos2 min, Pos2 max) { return { min, max }; }
    static constexpr Rect from_min_size(Pos2 min, Vec2 size) { return { min, min + size }; }
    static constexpr Rect from_center_size(Pos2 center, Vec2 size)
    {
        return { center - size * 0.5f, center + size * 0.5f };
    }
    static constexpr Rect from_two_pos(Pos2 a, Pos2 b)
    {
        return { { std::min(a.x, b.x), std::min(a.y, b.y) }, { std::max(a.x, b.x), std::max(a.y, b.y) } };
    }
    /// Covers everything: the clip rectangle of a layer with no clipping.
    static constexpr Rect everything()
    {
        constexpr float inf = std::numeric_limits<float>::infinity();
        return { { -inf, -inf }, { inf, inf } };
    }
    /// Contains nothing, and grows to any point it is extended with.
    static constexpr Rect nothing()
    {
        constexpr float inf = std::numeric_limits<float>::infinity();
        return { { inf, inf }, { -inf, -inf } };
    }

    constexpr float width() const { return max.x - min.x; }
    constexpr float height() const { return max.y - min.y; }
    constexpr Vec2 size() const { return max - min; }
    constexpr Pos2 center() const { return (min + max) * 0.5f; }
    constexpr Pos2 left_top() const { return min; }
    constexpr Pos2 right_top() const { return { max.x, min.y }; }
    constexpr Pos2 left_bottom() const { return { min.x, max.y }; }
    constexpr Pos2 right_bottom() const { return max; }
    constexpr float area() const { return width() * height(); }
    /// True when the rectangle holds no point (a NaN coordinate makes it empty too).
    constexpr bool is_empty() const { return !(min.x < max.x) || !(min.y < max.y); }
    /// True when min <= max on both axes: a zero-size rectangle is still a position.
    constexpr bool is_positive_or_zero() const { return min.x <= max.x && min.y <= max.y; }
    constexpr bool contains(Pos2 p) const { return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y; }
    constexpr bool intersects(Rect const& o) const
    {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
    }
    constexpr Rect intersect(Rect const& o) const
    {
        return { { std::max(min.x, o.min.x), std::max(min.y, o.min.y) },
            { std::min(max.x, o.max.x), std::min(max.y, o.max.y) } };
    }
    constexpr Rect union_with(Rect const& o) const
    {
        return { { std::min(min.x, o.min.x), std::min(min.y, o.min.y) },
            { std::max(max.x, o.max.x), std::max(max.y, o.max.y) } };
    }
    constexpr Rect expand(float amount) const { return { min - Vec2::splat(amount), max + Vec2::splat(amount) }; }
    constexpr Rect shrink(float amount) const { return expand(-amount); }
    constexpr Rect translate(Vec2 v) const { return { min + v, max + v }; }
    constexpr void extend_with(Pos2 p)
    {
        min = { std::min(min.x, p.x), std::min(min.y, p.y) };
        max = { std::max(max.x, p.x), std::max(max.y, p.y) };
    }
    constexpr bool operator==(Rect const&) const = default;
};

/// Rounds a coordinate in points to the nearest physical pixel edge.
inline float round_to_pixel(float points, float pixels_per_point)
{
    return std::round(points * pixels_per_point) / pixels_per_point;
}

} // namespace gui::math

namespace gui {
using math::Pos2;
using math::Rect;
using math::Vec2;
} // namespace gui
