#pragma once
// Where a layer is shown: scaled about the screen's origin, then moved.
// Shapes and widget rectangles live in the layer's own space; painting and
// hit-testing map between that space and the screen.

#include <cstdint>

#include "gui/math.hpp"

namespace gui::transform {

using math::Pos2;
using math::Rect;
using math::Vec2;

struct TSTransform {
    float scale = 1.0f;
    Vec2 translation;

    static constexpr TSTransform identity() { return {}; }
    static constexpr TSTransform from_translation(Vec2 t) { return { 1.0f, t }; }
    /// Scales by `scale` about `center`, which stays in place.
    static constexpr TSTransform scale_about(Pos2 center, float scale) { return { scale, center - center * scale }; }

    constexpr bool is_identity() const { return scale == 1.0f && translation == Vec2 {}; }
    constexpr Pos2 apply(Pos2 p) const { return p * scale + translation; }
    constexpr Rect apply(Rect const& r) const { return { apply(r.min), apply(r.max) }; }
    /// Screen to layer; a zero scale maps everything far away, so nothing is hit.
    constexpr TSTransform inverse() const
    {
        if (scale == 0.0f)
            return { 0.0f, Vec2 { 1e30f, 1e30f } };
        return { 1.0f / scale, translation * (-1.0f / scale) };
    }
    /// `*this` after `inner`.
    constexpr TSTransform then(TSTransform const& inner) const
    {
        return { scale * inner.scale, inner.translation * scale + translation };
    }
    constexpr bool operator==(TSTransform const&) const = default;
};

/// Which point of a rectangle is meant on one axis.
enum class Align : std::uint8_t { Min, Center, Max };

/// A point of a rectangle given per axis: Align2 { Min, Min } is its left-top.
struct Align2 {
    Align x = Align::Min;
    Align y = Align::Min;

    static constexpr Align2 left_top() { return { Align::Min, Align::Min }; }
    static constexpr Align2 center_top() { return { Align::Center, Align::Min }; }
    static constexpr Align2 right_top() { return { Align::Max, Align::Min }; }
    static constexpr Align2 left_center() { return { Align::Min, Align::Center }; }
    static constexpr Align2 center_center() { return { Align::Center, Align::Center }; }
    static constexpr Align2 right_center() { return { Align::Max, Align::Center }; }
    static constexpr Align2 left_bottom() { return { Align::Min, Align::Max }; }
    static constexpr Align2 center_bottom() { return { Align::Center, Align::Max }; }
    static constexpr Align2 right_bottom() { return { Align::Max, Align::Max }; }

    /// 0, 0.5 or 1 per axis.
    constexpr Vec2 factor() const
    {
        auto f = [](Align a) { return a == Align::Min ? 0.0f : a == Align::Center ? 0.5f : 1.0f; };
        return { f(x), f(y) };
    }
    /// The rectangle of `size` whose point `*this` lies on `anchor`.
    constexpr Rect anchor_size(Pos2 anchor, Vec2 size) const
    {
        return Rect::from_min_size(anchor - size * factor(), size);
    }
    constexpr bool operator==(Align2 const&) const = default;
};

} // namespace gui::transform

namespace gui {
using transform::Align;
using transform::Align2;
using transform::TSTransform;
} // namespace gui
