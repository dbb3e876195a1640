/*
 * Builds paint shapes, measures their bounds, flattens curves to points, and moves or scales
 * shapes in place. A Shape holds one alternative in `value`; its bounds, translate and transform
 * visit that value, and the static_assert in the last branch of each visitor stops the build when
 * a new alternative is not handled. Meshes and kept shapes sit behind shared pointers, so changing
 * one means copying the storage, editing the copy and replacing the pointer. Groups and kept
 * shapes apply the same operation to their children.
 */
#include "gui/shape.hpp"

#include "gui/transform.hpp"

#include "gui/galley.hpp"

#include <cassert>
#include <cmath>

namespace gui::shape {

namespace {

    // How far a sharp corner of a stroked path can reach, in half stroke widths:
    // the tessellator caps its miters at this length.
    constexpr float MITER_REACH = 3.2f;

    // Starts from the empty rectangle so the first point sets both corners; an empty list returns
    // that empty rectangle.
    Rect bounds_of(std::span<const Pos2> points)
    {
        Rect r = Rect::nothing();
        for (Pos2 p : points)
            r.extend_with(p);
        return r;
    }

    // Subdivisions needed so a curve with this second-difference size stays
    // within `tolerance` of its chords.
    std::size_t segments_for(float curvature, float tolerance)
    {
        // A chord strays from its curve by at most the second derivative over 8 n squared, which
        // is solved here for n. A curvature of 32 with a tolerance of 0.25 gives the root of 16,
        // so 4 segments. The floor on the tolerance keeps the divisor above zero.
        float t = std::max(tolerance, 0.01f);
        float n = std::ceil(std::sqrt(curvature / (8.0f * t)));
        // Broken points give NaN or infinity. Clamping would not remove NaN, and converting it to
        // an integer is undefined, so such a curve becomes one chord.
        if (!std::isfinite(n))
            return 1;
        return static_cast<std::size_t>(std::clamp(n, 1.0f, 512.0f));
    }

} // namespace

// Half the blur lies outside the rectangle, and the stroke adds what its kind puts outside. With a
// blur of 4 and a stroke of 2, the growth is 2 for Inside, 3 for Middle and 4 for Outside.
Rect RectShape::visual_bounding_rect() const
{
    float grow = blur_width * 0.5f;
    if (!stroke.is_empty()) {
        switch (stroke_kind) {
        case StrokeKind::Inside:
            break;
        case StrokeKind::Middle:
            grow += stroke.width * 0.5f;
            break;
        case StrokeKind::Outside:
            grow += stroke.width;
            break;
        }
    }
    return rect.expand(grow);
}

// The three weights sum to 1, so t of 0 and 1 give the end points exactly and moving the control
// points moves the whole curve.
Pos2 QuadraticBezierShape::sample(float t) const
{
    float u = 1.0f - t;
    return points[0] * (u * u) + points[1] * (2.0f * u * t) + points[2] * (t * t);
}

// Appends n + 1 points, both ends included, and keeps what `out` already holds.
void QuadraticBezierShape::flatten(float tolerance, std::vector<Pos2>& out) const
{
    // The second derivative of a quadratic is twice this difference all along the curve, so one
    // segment count suits its whole length. Evenly spaced points on a line give 0, which still
    // yields one segment.
    Vec2 dd = points[0] - points[1] * 2.0f + points[2];
    std::size_t n = segments_for(2.0f * dd.length(), tolerance);
    for (std::size_t i = 0; i <= n; ++i)
        out.push_back(sample(static_cast<float>(i) / static_cast<float>(n)));
}

Pos2 CubicBezierShape::sample(float t) const
{
    float u = 1.0f - t;
    return points[0] * (u * u * u) + points[1] * (3.0f * u * u * t) + points[2] * (3.0f * u * t * t)
        + points[3] * (t * t * t);
}

void CubicBezierShape::flatten(float tolerance, std::vector<Pos2>& out) const
{
    Vec2 d1 = points[0] - points[1] * 2.0f + points[2];
    Vec2 d2 = points[1] - points[2] * 2.0f + points[3];
    // A cubic's second derivative is 6 times a blend of d1 and d2, so the longer of the two bounds
    // it everywhere.
    float curvature = 6.0f * std::max(d1.length(), d2.length());
    std::size_t n = segments_for(curvature, tolerance);
    for (std::size_t i = 0; i <= n; ++i)
        out.push_back(sample(static_cast<float>(i) / static_cast<float>(n)));
}

Shape Shape::rect_filled(Rect const& rect, CornerRadius radius, Color32 fill)
{
    RectShape s;
    s.rect = rect;
    s.corner_radius = radius;
    s.fill = fill;
    return s;
}

Shape Shape::rect_stroke(Rect const& rect, CornerRadius radius, Stroke stroke, StrokeKind kind)
{
    RectShape s;
    s.rect = rect;
    s.corner_radius = radius;
    s.stroke = stroke;
    s.stroke_kind = kind;
    return s;
}

Shape Shape::circle_filled(Pos2 center, float radius, Color32 fill)
{
    CircleShape s;
    s.center = center;
    s.radius = radius;
    s.fill = fill;
    return s;
}

Shape Shape::circle_stroke(Pos2 center, float radius, Stroke stroke)
{
    CircleShape s;
    s.center = center;
    s.radius = radius;
    s.stroke = stroke;
    return s;
}

Shape Shape::line_segment(Pos2 a, Pos2 b, Stroke stroke)
{
    return LineSegmentShape { { a, b }, stroke };
}

Shape Shape::line(std::vector<Pos2> points, Stroke stroke)
{
    PathShape s;
    s.points = std::move(points);
    s.stroke = stroke;
    return s;
}

Shape Shape::closed_line(std::vector<Pos2> points, Stroke stroke)
{
    PathShape s;
    s.points = std::move(points);
    s.closed = true;
    s.stroke = stroke;
    return s;
}

// The points must already form a convex outline in order; the closed flag joins the last to the
// first.
Shape Shape::convex_polygon(std::vector<Pos2> points, Color32 fill, Stroke stroke)
{
    PathShape s;
    s.points = std::move(points);
    s.closed = true;
    s.fill = fill;
    s.stroke = stroke;
    return s;
}

// An image is a rectangle whose fill carries the tint and whose brush names the texture and the
// part of it to show.
Shape Shape::image(TextureId texture, Rect const& rect, Rect const& uv, Color32 tint)
{
    RectShape s;
    s.rect = rect;
    s.fill = tint;
    s.brush = Brush { texture, uv };
    return s;
}

Shape Shape::mesh(mesh::Mesh mesh)
{
    // The mesh moves into shared constant storage, so copies of the shape share its vertices.
    return MeshShape { std::make_shared<const mesh::Mesh>(std::move(mesh)) };
}

// Carries an unfinished dash or gap across corners, so the pattern does not restart at each point
// and a dash that turns a corner becomes a path. A straight path 10 long with dashes of 4 and gaps
// of 2 gives dashes from 0 to 4 and from 6 to 10. Results are appended to `out`.
void Shape::dashed_line(
    std::span<const Pos2> path, Stroke stroke, float dash_length, float gap_length, std::vector<Shape>& out)
{
    // The negated comparisons also turn away NaN lengths; a zero gap is allowed and handled in the
    // loop.
    if (path.size() < 2 || !(dash_length > 0.0f) || !(gap_length >= 0.0f))
        return;
    std::vector<Pos2> current;
    // Emits the dash collected so far; a lone point has no length and is dropped.
    auto flush = [&] {
        if (current.size() == 2)
            out.push_back(line_segment(current[0], current[1], stroke));
        else if (current.size() > 2)
            out.push_back(line(std::move(current), stroke));
        // The vector may have been moved from, so clearing it gives it a known empty state for the
        // next dash.
        current.clear();
    };
    bool drawing = true;
    float left = dash_length; // of the current dash or gap
    current.push_back(path[0]);
    for (std::size_t i = 1; i < path.size(); ++i) {
        Pos2 start = path[i - 1];
        Pos2 end = path[i];
        float seg = (end - start).length();
        float done = 0.0f;
        // Each turn ends one dash or gap inside this segment. A segment of zero length never
        // enters, so the division by seg below cannot be by zero.
        while (seg - done > left) {
            done += left;
            Pos2 at = math::lerp(start, end, done / seg);
            if (drawing) {
                current.push_back(at);
                flush();
                left = gap_length;
            } else {
                // The end of a gap is the first point of the next dash.
                current.push_back(at);
                left = dash_length;
            }
            drawing = !drawing;
            if (!(left > 0.0f) && !drawing) {
                // A zero gap: the next dash starts where this one ended.
                drawing = true;
                left = dash_length;
                current.push_back(at);
            }
        }
        // The rest of the segment is charged to the current dash or gap: a dash of 4 that has
        // covered a segment of 3 has 1 left for the next.
        left -= seg - done;
        if (drawing)
            current.push_back(end);
    }
    // The path may end inside a dash, which is then emitted shorter than the others.
    if (drawing)
        flush();
}

KeptShapes KeptShapes::of(std::vector<ClippedShape> shapes)
{
    KeptShapes kept;
    // Each shape counts only as far as its own clip shows it. This has to run before the vector is
    // moved away below.
    for (ClippedShape const& c : shapes)
        kept.bounds = kept.bounds.union_with(c.shape.visual_bounding_rect().intersect(c.clip_rect));
    // Made changeable and shared as unchangeable, so that their last owner
    // may hand their storage back (`Context::recycle`).
    kept.shapes = std::make_shared<std::vector<ClippedShape>>(std::move(shapes));
    return kept;
}

// Only rectangles and meshes name a texture of their own. Everything else reports the default one,
// including a group, whatever its children use.
TextureId Shape::texture_id() const
{
    if (auto* rect = std::get_if<RectShape>(&value))
        return rect->fill_texture_id();
    if (auto* mesh = std::get_if<MeshShape>(&value))
        return mesh->mesh ? mesh->mesh->texture_id : texture::DEFAULT_TEXTURE;
    return texture::DEFAULT_TEXTURE;
}

// Strokes straddle their outline, so bounds grow by half the width: a circle of radius 5 with a
// stroke of 2 reaches 6 from its centre. Paths and curves multiply that half width by the miter
// reach, so the same stroke adds 3.2 there.
Rect Shape::visual_bounding_rect() const
{
    return std::visit(
        [](auto const& s) -> Rect {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, EmptyShape>) {
                return Rect::nothing();
            } else if constexpr (std::is_same_v<T, ShapeGroup>) {
                Rect r = Rect::nothing();
                for (const Shape& child : s.shapes)
                    r = r.union_with(child.visual_bounding_rect());
                return r;
            } else if constexpr (std::is_same_v<T, CircleShape>) {
                return Rect::from_center_size(s.center, Vec2::splat(s.radius * 2.0f)).expand(s.stroke.width * 0.5f);
            } else if constexpr (std::is_same_v<T, EllipseShape>) {
                return Rect::from_center_size(s.center, s.radius * 2.0f).expand(s.stroke.width * 0.5f);
            } else if constexpr (std::is_same_v<T, LineSegmentShape>) {
                return bounds_of(s.points).expand(s.stroke.width * 0.5f);
            } else if constexpr (std::is_same_v<T, PathShape>) {
                return bounds_of(s.points).expand(s.stroke.width * 0.5f * MITER_REACH);
            } else if constexpr (std::is_same_v<T, RectShape>) {
                return s.visual_bounding_rect();
            } else if constexpr (std::is_same_v<T, TextShape>) {
                // The galley's rectangle is relative to the text's position; without a galley the
                // bounds collapse to that point.
                return s.galley ? s.galley->rect.translate(s.pos) : Rect { s.pos, s.pos };
            } else if constexpr (std::is_same_v<T, MeshShape>) {
                return s.mesh ? s.mesh->calc_bounds() : Rect::nothing();
            } else if constexpr (std::is_same_v<T, QuadraticBezierShape> || std::is_same_v<T, CubicBezierShape>) {
                // The control polygon holds the curve.
                return bounds_of(s.points).expand(s.stroke.width * 0.5f * MITER_REACH);
            } else if constexpr (std::is_same_v<T, KeptShapes>) {
                // Computed once when the shapes were kept, so the list is not walked again.
                return s.bounds;
            } else {
                static_assert(std::is_same_v<T, PaintCallback>);
                return s.rect;
            }
        },
        value);
}

void Shape::translate(Vec2 delta)
{
    std::visit(
        [delta](auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, EmptyShape>) {
            } else if constexpr (std::is_same_v<T, ShapeGroup>) {
                for (Shape& child : s.shapes)
                    child.translate(delta);
            } else if constexpr (std::is_same_v<T, CircleShape> || std::is_same_v<T, EllipseShape>) {
                s.center += delta;
            } else if constexpr (
                std::is_same_v<T,
                    LineSegmentShape> || std::is_same_v<T, PathShape> || std::is_same_v<T, QuadraticBezierShape> || std::is_same_v<T, CubicBezierShape>) {
                for (Pos2& p : s.points)
                    p += delta;
            } else if constexpr (std::is_same_v<T, RectShape> || std::is_same_v<T, PaintCallback>) {
                s.rect = s.rect.translate(delta);
            } else if constexpr (std::is_same_v<T, TextShape>) {
                s.pos += delta;
            } else if constexpr (std::is_same_v<T, KeptShapes>) {
                // Kept shapes are shared with the frames that keep them: a copy moves.
                if (s.shapes) {
                    std::vector<ClippedShape> moved = *s.shapes;
                    for (ClippedShape& c : moved) {
                        // The clip moves with its shape, or the old clip would cut the shape at
                        // its new place.
                        c.clip_rect = c.clip_rect.translate(delta);
                        c.shape.translate(delta);
                    }
                    // Rebuilding through `of` also brings the stored bounds up to date.
                    s = KeptShapes::of(std::move(moved));
                }
            } else {
                static_assert(std::is_same_v<T, MeshShape>);
                if (s.mesh) {
                    // Other shapes may hold the same mesh, so the vertices are moved in a copy.
                    auto moved = std::make_shared<mesh::Mesh>(*s.mesh);
                    moved->translate(delta);
                    s.mesh = std::move(moved);
                }
            }
        },
        value);
}

// Positions go through the whole transform, while lengths such as radii, stroke widths and blur
// are only multiplied by its scale.
void Shape::transform(transform::TSTransform const& t)
{
    float const k = t.scale;
    auto stroke = [k](Stroke& st) { st.width *= k; };
    std::visit(
        [&](auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, EmptyShape>) {
            } else if constexpr (std::is_same_v<T, ShapeGroup>) {
                for (Shape& child : s.shapes)
                    child.transform(t);
            } else if constexpr (std::is_same_v<T, CircleShape>) {
                s.center = t.apply(s.center);
                s.radius *= k;
                stroke(s.stroke);
            } else if constexpr (std::is_same_v<T, EllipseShape>) {
                s.center = t.apply(s.center);
                s.radius = s.radius * k;
                stroke(s.stroke);
            } else if constexpr (
                std::is_same_v<T,
                    LineSegmentShape> || std::is_same_v<T, PathShape> || std::is_same_v<T, QuadraticBezierShape> || std::is_same_v<T, CubicBezierShape>) {
                for (Pos2& p : s.points)
                    p = t.apply(p);
                stroke(s.stroke);
            } else if constexpr (std::is_same_v<T, RectShape>) {
                s.rect = t.apply(s.rect);
                s.corner_radius = { s.corner_radius.nw * k, s.corner_radius.ne * k, s.corner_radius.sw * k,
                    s.corner_radius.se * k };
                stroke(s.stroke);
                s.blur_width *= k;
            } else if constexpr (std::is_same_v<T, PaintCallback>) {
                s.rect = t.apply(s.rect);
            } else if constexpr (std::is_same_v<T, TextShape>) {
                // Only the position and the underline's width change here; the galley stays as it
                // was laid out.
                s.pos = t.apply(s.pos);
                stroke(s.underline);
            } else if constexpr (std::is_same_v<T, KeptShapes>) {
                // Shared with the frames that keep them: a copy is scaled and moved.
                if (s.shapes) {
                    std::vector<ClippedShape> moved = *s.shapes;
                    for (ClippedShape& c : moved) {
                        c.clip_rect = t.apply(c.clip_rect);
                        c.shape.transform(t);
                    }
                    s = KeptShapes::of(std::move(moved));
                }
            } else {
                static_assert(std::is_same_v<T, MeshShape>);
                if (s.mesh) {
                    auto moved = std::make_shared<mesh::Mesh>(*s.mesh);
                    // Only positions change; the other vertex data is copied as it is.
                    for (mesh::Vertex& v : moved->vertices)
                        v.pos = t.apply(v.pos);
                    s.mesh = std::move(moved);
                }
            }
        },
        value);
}

RectShape Shadow::as_shape(Rect const& rect, CornerRadius radius) const
{
    // The blur fades across the edge, so the rounding grows with it and the
    // shadow stays soft at the corners.
    RectShape s;
    // A rectangle of 100 by 50 with an offset of (0, 4) and a spread of 2 becomes 104 by 54,
    // centred 4 lower.
    s.rect = rect.translate(offset).expand(spread);
    s.corner_radius = radius.grown(spread);
    s.fill = color;
    s.blur_width = blur;
    return s;
}

// One distance that covers every side, so it uses the larger offset component and overestimates on
// the sides the shadow moves away from. A blur of 8, spread of 2 and offset of (0, 4) give 4 + 2 +
// 4 + 1 = 11.
float Shadow::reach() const
{
    return blur / 2.0f + spread + std::max(std::abs(offset.x), std::abs(offset.y)) + 1.0f;
}

} // namespace gui::shape
