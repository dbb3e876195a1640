#pragma once
// What painting produces: shapes in points, each later clipped to a rectangle
// and tessellated into meshes. Shapes keep no pointers into the frame, so a
// finished output can be kept, counted or painted again.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "gui/color.hpp"
#include "gui/layer.hpp"
#include "gui/math.hpp"
#include "gui/mesh.hpp"
#include "gui/texture.hpp"

namespace gui::galley {
class Galley;
} // namespace gui::galley
namespace gui::transform {
struct TSTransform;
} // namespace gui::transform

namespace gui::shape {

using color::Color32;
using math::Pos2;
using math::Rect;
using math::Vec2;
using texture::TextureId;

struct Stroke {
    float width = 0.0f;
    Color32 color;

    static constexpr Stroke none() { return {}; }
    constexpr bool is_empty() const { return !(width > 0.0f) || color.is_transparent(); }
    constexpr bool operator==(Stroke const&) const = default;
};

/// Where a rectangle's outline lies relative to its edge.
enum class StrokeKind : std::uint8_t { Inside, Middle, Outside };

/// Radii of a rectangle's corners, in points: north-west, north-east,
/// south-west, south-east.
struct CornerRadius {
    float nw = 0.0f;
    float ne = 0.0f;
    float sw = 0.0f;
    float se = 0.0f;

    static constexpr CornerRadius same(float r) { return { r, r, r, r }; }
    constexpr bool is_zero() const { return nw == 0.0f && ne == 0.0f && sw == 0.0f && se == 0.0f; }
    constexpr CornerRadius grown(float by) const
    {
        auto g = [by](float r) { return r > 0.0f ? std::max(0.0f, r + by) : r; };
        return { g(nw), g(ne), g(sw), g(se) };
    }
    constexpr bool operator==(CornerRadius const&) const = default;
};

/// The nothing shape: painting it is a no-op and it counts as nothing.
struct EmptyShape { };

struct Shape;
struct ClippedShape;

/// Several shapes painted as one, in order, under one clip rectangle.
struct ShapeGroup {
    std::vector<Shape> shapes;
};

/// Shapes painted in an earlier frame and kept, shared and never changed, so
/// a frame whose content is as it was paints them again at the cost of one
/// shape. Each keeps its own clip, cut to the clip of the shape holding them.
struct KeptShapes {
    std::shared_ptr<const std::vector<ClippedShape>> shapes;
    /// What they can touch, each cut to its clip: worked out once, when kept.
    Rect bounds = Rect::nothing();

    /// Kept shapes holding `shapes`, their bounds worked out.
    static KeptShapes of(std::vector<ClippedShape> shapes);
    std::size_t size() const;
};

struct CircleShape {
    Pos2 center;
    float radius = 0.0f;
    Color32 fill;
    Stroke stroke;
};

struct EllipseShape {
    Pos2 center;
    Vec2 radius;
    Color32 fill;
    Stroke stroke;
};

struct LineSegmentShape {
    std::array<Pos2, 2> points;
    Stroke stroke;
};

/// A polyline; closed paths may be filled, which needs them to be convex.
struct PathShape {
    std::vector<Pos2> points;
    bool closed = false;
    Color32 fill;
    Stroke stroke;
};

/// A textured fill: the rectangle shows `uv` (0..1) of the texture, tinted by
/// the fill colour.
struct Brush {
    TextureId texture_id;
    Rect uv { { 0.0f, 0.0f }, { 1.0f, 1.0f } };
};

struct RectShape {
    Rect rect;
    CornerRadius corner_radius;
    Color32 fill;
    Stroke stroke;
    StrokeKind stroke_kind = StrokeKind::Inside;
    /// Width in points over which the edge fades out, centred on the edge: what
    /// turns a rectangle into a soft shadow.
    float blur_width = 0.0f;
    std::optional<Brush> brush;

    /// The texture this rectangle samples: its brush's, or the default one.
    TextureId fill_texture_id() const { return brush ? brush->texture_id : texture::DEFAULT_TEXTURE; }
    /// The area this rectangle can touch, outline and blur included.
    Rect visual_bounding_rect() const;
};

/// Laid-out text placed at `pos` (the galley's top-left corner).
struct TextShape {
    Pos2 pos;
    std::shared_ptr<const galley::Galley> galley;
    /// Used where the text was laid out in the placeholder colour.
    Color32 fallback_color;
    /// Replaces every colour of the text when set.
    std::optional<Color32> override_text_color;
    /// Multiplies the alpha of the whole text (0..1).
    float opacity_factor = 1.0f;
    Stroke underline;
};

struct MeshShape {
    std::shared_ptr<const mesh::Mesh> mesh;
};

struct QuadraticBezierShape {
    std::array<Pos2, 3> points;
    bool closed = false;
    Color32 fill;
    Stroke stroke;

    /// The curve at t (0..1).
    Pos2 sample(float t) const;
    /// Points along the curve, close enough that no chord strays more than
    /// `tolerance` points from it.
    void flatten(float tolerance, std::vector<Pos2>& out) const;
};

struct CubicBezierShape {
    std::array<Pos2, 4> points;
    bool closed = false;
    Color32 fill;
    Stroke stroke;

    Pos2 sample(float t) const;
    void flatten(float tolerance, std::vector<Pos2>& out) const;
};

/// What the renderer tells custom GPU painting about where it paints.
struct PaintCallbackInfo {
    Rect viewport; ///< the callback's rectangle, in points
    Rect clip_rect; ///< in points
    float pixels_per_point = 1.0f;
    std::array<std::uint32_t, 2> screen_size_px { 0, 0 };
};

/// Custom painting straight on the GPU, inside `rect`, between the shapes
/// painted before and after it.
struct PaintCallback {
    Rect rect;
    std::shared_ptr<const std::function<void(PaintCallbackInfo const&)>> callback;
};

struct Shape {
    using Variant = std::variant<EmptyShape, ShapeGroup, CircleShape, EllipseShape, LineSegmentShape, PathShape,
        RectShape, TextShape, MeshShape, QuadraticBezierShape, CubicBezierShape, PaintCallback, KeptShapes>;
    Variant value;

    Shape() = default;
    template<typename T>
    requires std::is_constructible_v<Variant, T&&> &&(!std::is_same_v<std::remove_cvref_t<T>, Shape>)Shape(T&& v)
        : value(std::forward<T>(v))
    {
    }

    static Shape rect_filled(Rect const& rect, CornerRadius radius, Color32 fill);
    static Shape rect_stroke(Rect const& rect, CornerRadius radius, Stroke stroke, StrokeKind kind);
    static Shape circle_filled(Pos2 center, float radius, Color32 fill);
    static Shape circle_stroke(Pos2 center, float radius, Stroke stroke);
    static Shape line_segment(Pos2 a, Pos2 b, Stroke stroke);
    /// An open polyline.
    static Shape line(std::vector<Pos2> points, Stroke stroke);
    /// A closed polyline, not filled.
    static Shape closed_line(std::vector<Pos2> points, Stroke stroke);
    /// A filled convex polygon (points in either winding).
    static Shape convex_polygon(std::vector<Pos2> points, Color32 fill, Stroke stroke);
    /// `rect` showing `uv` of a texture, tinted (white shows it as it is).
    static Shape image(TextureId texture, Rect const& rect, Rect const& uv, Color32 tint);
    static Shape mesh(mesh::Mesh mesh);
    /// The path cut into dashes of `dash_length` separated by `gap_length`,
    /// continuing across its corners; appended to `out` as line segments and
    /// polylines.
    static void dashed_line(
        std::span<const Pos2> path, Stroke stroke, float dash_length, float gap_length, std::vector<Shape>& out);

    bool is_empty() const { return std::holds_alternative<EmptyShape>(value); }
    /// The texture the shape samples: a textured rectangle's brush, a mesh's own
    /// texture, the default texture for everything else.
    TextureId texture_id() const;
    /// The area the shape can touch.
    Rect visual_bounding_rect() const;
    void translate(Vec2 delta);
    /// Scaled and moved by `t`: positions mapped, and radii, corner radii,
    /// stroke and blur widths multiplied by its scale. Text keeps its layout
    /// (only its place and underline change): laying it out again at the new
    /// size is the caller's choice.
    void transform(transform::TSTransform const& t);
};

/// A shadow under a rectangle: offset, blurred over `blur` points and grown by
/// `spread` on every side.
struct Shadow {
    Vec2 offset;
    float blur = 0.0f;
    float spread = 0.0f;
    Color32 color;

    RectShape as_shape(Rect const& rect, CornerRadius radius) const;
    /// How far past the rectangle it shades the shadow paints: a clip any
    /// nearer cuts its fade off in a hard edge.
    float reach() const;
    constexpr bool operator==(Shadow const&) const = default;
};

/// A shape and the rectangle that clips it, in points.
struct ClippedShape {
    Rect clip_rect;
    Shape shape;
};

// Here, where the shapes it counts are whole: a vector of a type still being
// declared can't be measured.
inline std::size_t KeptShapes::size() const
{
    return shapes ? shapes->size() : 0;
}

} // namespace gui::shape

namespace gui {
using shape::ClippedShape;
using shape::CornerRadius;
using shape::KeptShapes;
using shape::Shadow;
using shape::Shape;
using shape::Stroke;
using shape::StrokeKind;
} // namespace gui
