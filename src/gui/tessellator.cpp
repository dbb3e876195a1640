#include "gui/tessellator.hpp"

#include <array>
#include <cassert>
#include <cmath>
#include <numbers>

namespace gui::tessellator {

using color::Color32;
using math::Pos2;
using math::Rect;
using math::Vec2;
using mesh::Mesh;
using mesh::WHITE_UV;

namespace {

    float signed_area(std::span<const Pos2> points)
    {
        float area = 0.0f;
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
            area += points[j].x * points[i].y - points[i].x * points[j].y;
        return area * 0.5f;
    }

    /// Room a kept mesh may hold past what the frame just made in it before
    /// it is let go. Storage passes from slot to slot as meshes come and go
    /// (a dropped empty mesh's place is taken by the next), so without a
    /// bound every slot ends up as large as the largest mesh it ever held:
    /// a screen of text left more than twice its mesh behind.
    constexpr std::size_t KEPT_SPARE_BYTES = 16 * 1024;

    /// Gives `items` back room for about a quarter more than it holds when it
    /// holds more than half as much again and that is past the bound. A
    /// steady frame fills its meshes as the one before did, so once trimmed
    /// they are neither trimmed nor grown again.
    template<typename T> void trim(std::vector<T>& items)
    {
        std::size_t const size = items.size();
        std::size_t const spare = items.capacity() - size;
        if (spare * sizeof(T) <= KEPT_SPARE_BYTES || spare <= size / 2)
            return;
        std::vector<T> kept;
        if (size > 0) {
            kept.reserve(size + size / 4);
            kept.assign(items.begin(), items.end());
        }
        items.swap(kept);
    }

    Vec2 edge_normal(Pos2 a, Pos2 b)
    {
        return (b - a).normalized().rot90();
    }

    // The normal at a corner, long enough that offsetting both edges by one unit
    // meets there. Very sharp corners are capped so spikes stay short.
    Vec2 miter(Vec2 n0, Vec2 n1)
    {
        Vec2 n = (n0 + n1) * 0.5f;
        float len_sq = n.length_sq();
        constexpr float MIN_LEN_SQ = 0.1f;
        if (len_sq < 1e-6f)
            return n1;
        return n / std::max(len_sq, MIN_LEN_SQ);
    }

    Pos2 map_uv(Pos2 p, Rect const& from, Rect const& to)
    {
        float tx = from.width() > 0.0f ? (p.x - from.min.x) / from.width() : 0.0f;
        float ty = from.height() > 0.0f ? (p.y - from.min.y) / from.height() : 0.0f;
        return { math::lerp(to.min.x, to.max.x, tx), math::lerp(to.min.y, to.max.y, ty) };
    }

} // namespace

Tessellator::Tessellator(float pixels_per_point, TessellationOptions options)
    : m_pixels_per_point(pixels_per_point > 0.0f ? pixels_per_point : 1.0f)
    , m_options(options)
    , m_feather(options.feathering ? options.feathering_size_in_pixels / m_pixels_per_point : 0.0f)
{
}

void Tessellator::set_pixels_per_point(float pixels_per_point)
{
    m_pixels_per_point = pixels_per_point > 0.0f && std::isfinite(pixels_per_point) ? pixels_per_point : 1.0f;
    m_feather = m_options.feathering ? m_options.feathering_size_in_pixels / m_pixels_per_point : 0.0f;
}

std::size_t Tessellator::arc_segments(float radius) const
{
    // Chords of a full circle, few enough to stay cheap and many enough that the
    // sagitta stays under the tolerance.
    float r_px = radius * m_pixels_per_point;
    float tol = std::max(m_options.curve_tolerance_in_pixels, 0.01f);
    if (!(r_px > tol))
        return 4;
    float step = 2.0f * std::acos(std::max(0.0f, 1.0f - tol / r_px));
    float n = std::ceil(2.0f * std::numbers::pi_v<float> / step);
    return static_cast<std::size_t>(std::clamp(n, 8.0f, 512.0f));
}

void Tessellator::set_path(std::span<const Pos2> points, bool closed)
{
    m_points.clear();
    for (Pos2 p : points) {
        if (!p.is_finite())
            continue;
        if (!m_points.empty() && (p - m_points.back()).length_sq() < 1e-10f)
            continue;
        m_points.push_back(p);
    }
    if (closed && m_points.size() > 1 && (m_points.front() - m_points.back()).length_sq() < 1e-10f)
        m_points.pop_back();
    m_normals.clear();
    std::size_t n = m_points.size();
    if (n < 2)
        return;
    m_normals.resize(n);
    // Each edge's normal once: a corner takes the two edges it joins.
    if (closed) {
        Vec2 const last = edge_normal(m_points[n - 1], m_points[0]);
        Vec2 before = last;
        for (std::size_t i = 0; i + 1 < n; ++i) {
            Vec2 const after = edge_normal(m_points[i], m_points[i + 1]);
            m_normals[i] = miter(before, after);
            before = after;
        }
        m_normals[n - 1] = miter(before, last);
        return;
    }
    Vec2 before = edge_normal(m_points[0], m_points[1]);
    m_normals[0] = before;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        Vec2 const after = edge_normal(m_points[i], m_points[i + 1]);
        m_normals[i] = miter(before, after);
        before = after;
    }
    m_normals[n - 1] = before;
}

void Tessellator::fill_path(Color32 fill, float feather, Rect const* uv_from, Rect const* uv_to, Mesh& out)
{
    std::size_t n = m_points.size();
    if (n < 3 || fill.is_transparent())
        return;
    // Normals point outward for clockwise (on screen) outlines; flip for the other way.
    float sign = signed_area(m_points) < 0.0f ? -1.0f : 1.0f;
    auto uv_of = [&](Pos2 p) { return uv_from ? map_uv(p, *uv_from, *uv_to) : WHITE_UV; };
    auto base = out.vertex_count();
    if (!(feather > 0.0f)) {
        for (Pos2 p : m_points)
            out.vertices.push_back({ p, uv_of(p), fill });
        for (std::uint32_t i = 2; i < n; ++i)
            out.add_triangle(base, base + i - 1, base + i);
        return;
    }
    float half = feather * 0.5f;
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 d = m_normals[i] * (half * sign);
        Pos2 inner = m_points[i] - d;
        Pos2 outer = m_points[i] + d;
        out.vertices.push_back({ inner, uv_of(inner), fill });
        out.vertices.push_back({ outer, uv_of(outer), Color32::TRANSPARENT });
    }
    for (std::uint32_t i = 2; i < n; ++i)
        out.add_triangle(base, base + 2 * (i - 1), base + 2 * i);
    for (std::uint32_t i = 0, j = static_cast<std::uint32_t>(n - 1); i < n; j = i++) {
        out.add_triangle(base + 2 * i, base + 2 * j, base + 2 * j + 1);
        out.add_triangle(base + 2 * j + 1, base + 2 * i + 1, base + 2 * i);
    }
}

void Tessellator::fill_convex(std::span<const Pos2> points, Color32 fill, Mesh& out)
{
    set_path(points, true);
    fill_path(fill, m_feather, nullptr, nullptr, out);
}

void Tessellator::stroke_path(std::span<const Pos2> points, bool closed, shape::Stroke stroke, Mesh& out)
{
    if (stroke.is_empty())
        return;
    set_path(points, closed);
    std::size_t n = m_points.size();
    if (n < 2)
        return;
    float f = m_feather;
    float hw = stroke.width * 0.5f;
    Color32 color = stroke.color;
    auto base = out.vertex_count();
    auto segments = static_cast<std::uint32_t>(closed ? n : n - 1);

    if (!(f > 0.0f)) {
        for (std::size_t i = 0; i < n; ++i) {
            out.colored_vertex(m_points[i] + m_normals[i] * hw, color);
            out.colored_vertex(m_points[i] - m_normals[i] * hw, color);
        }
        for (std::uint32_t s = 0; s < segments; ++s) {
            std::uint32_t a = base + 2 * s;
            std::uint32_t b = base + 2 * ((s + 1) % n);
            out.add_triangle(a, b, a + 1);
            out.add_triangle(a + 1, b, b + 1);
        }
        return;
    }

    // Tangents at the two ends of an open path, pointing away from it: the
    // caps fade over one feather width centred on the end point.
    auto cap_shift = [&](std::size_t i) -> Vec2 {
        if (closed)
            return {};
        if (i == 0)
            return (m_points[0] - m_points[1]).normalized() * (f * 0.5f);
        if (i == n - 1)
            return (m_points[n - 1] - m_points[n - 2]).normalized() * (f * 0.5f);
        return {};
    };

    if (stroke.width <= f) {
        // Thinner than the fade: a ridge one feather wide on each side whose peak
        // is dimmed by how much of a pixel the line covers.
        Color32 dim = color.gamma_multiply(stroke.width / f);
        for (std::size_t i = 0; i < n; ++i) {
            Vec2 t = cap_shift(i);
            out.colored_vertex(m_points[i] + m_normals[i] * f + t, Color32::TRANSPARENT);
            out.colored_vertex(m_points[i] - t, dim);
            out.colored_vertex(m_points[i] - m_normals[i] * f + t, Color32::TRANSPARENT);
        }
        for (std::uint32_t s = 0; s < segments; ++s) {
            std::uint32_t a = base + 3 * s;
            std::uint32_t b = base + 3 * static_cast<std::uint32_t>((s + 1) % n);
            for (std::uint32_t k = 0; k < 2; ++k) {
                out.add_triangle(a + k, b + k, a + k + 1);
                out.add_triangle(a + k + 1, b + k, b + k + 1);
            }
        }
        return;
    }

    float outer = hw + f * 0.5f;
    float inner = hw - f * 0.5f;
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 t = cap_shift(i);
        Pos2 p = m_points[i];
        Vec2 nrm = m_normals[i];
        out.colored_vertex(p + nrm * outer + t, Color32::TRANSPARENT);
        out.colored_vertex(p + nrm * inner - t, color);
        out.colored_vertex(p - nrm * inner - t, color);
        out.colored_vertex(p - nrm * outer + t, Color32::TRANSPARENT);
    }
    for (std::uint32_t s = 0; s < segments; ++s) {
        std::uint32_t a = base + 4 * s;
        std::uint32_t b = base + 4 * static_cast<std::uint32_t>((s + 1) % n);
        for (std::uint32_t k = 0; k < 3; ++k) {
            out.add_triangle(a + k, b + k, a + k + 1);
            out.add_triangle(a + k + 1, b + k, b + k + 1);
        }
    }
    if (!closed) {
        // The fading strips across the two ends.
        for (std::uint32_t a : { base, base + 4 * static_cast<std::uint32_t>(n - 1) }) {
            out.add_triangle(a, a + 1, a + 2);
            out.add_triangle(a, a + 2, a + 3);
        }
    }
}

namespace {

    // The unit vectors of a quarter turn in `quarter` equal steps, from angle
    // 0 to a quarter turn; kept per step count so a frame of rounded boxes
    // doesn't take sines and cosines for every corner.
    std::span<Vec2 const> quarter_turn(std::size_t quarter)
    {
        constexpr std::size_t MOST = 128;
        thread_local std::array<std::vector<Vec2>, MOST + 1> kept;
        thread_local std::vector<Vec2> other;
        std::vector<Vec2>& steps = quarter <= MOST ? kept[quarter] : other;
        if (steps.size() != quarter + 1) {
            steps.clear();
            constexpr float PI = std::numbers::pi_v<float>;
            for (std::size_t i = 0; i <= quarter; ++i) {
                float a = 0.5f * PI * static_cast<float>(i) / static_cast<float>(quarter);
                steps.push_back({ std::cos(a), std::sin(a) });
            }
        }
        return steps;
    }

} // namespace

void Tessellator::rounded_rect_points(Rect const& rect, shape::CornerRadius radius)
{
    m_scratch.clear();
    float max_r = std::max(0.0f, std::min(rect.width(), rect.height()) * 0.5f);
    auto clamp_r = [max_r](float r) { return std::clamp(r, 0.0f, max_r); };
    // Corners clockwise on screen from the top left; each arc starts a whole
    // number of quarter turns round (y pointing down), so its points are the
    // quarter's unit vectors turned by swapping and negating.
    struct Corner {
        float r;
        Pos2 center;
        int turns;
    };
    float nw = clamp_r(radius.nw), ne = clamp_r(radius.ne), se = clamp_r(radius.se), sw = clamp_r(radius.sw);
    Corner corners[4] = {
        { nw, { rect.min.x + nw, rect.min.y + nw }, 2 },
        { ne, { rect.max.x - ne, rect.min.y + ne }, 3 },
        { se, { rect.max.x - se, rect.max.y - se }, 0 },
        { sw, { rect.min.x + sw, rect.max.y - sw }, 1 },
    };
    float last_r = -1.0f;
    std::size_t quarter = 1;
    for (Corner const& c : corners) {
        if (c.r <= 0.0f) {
            m_scratch.push_back(c.center);
            continue;
        }
        if (c.r != last_r) {
            quarter = std::max<std::size_t>(1, arc_segments(c.r) / 4);
            last_r = c.r;
        }
        for (Vec2 u : quarter_turn(quarter)) {
            Vec2 turned = c.turns == 0 ? u
                : c.turns == 1         ? Vec2 { -u.y, u.x }
                : c.turns == 2         ? Vec2 { -u.x, -u.y }
                                       : Vec2 { u.y, -u.x };
            m_scratch.push_back({ c.center.x + c.r * turned.x, c.center.y + c.r * turned.y });
        }
    }
}

void Tessellator::rect(shape::RectShape const& shape, Mesh& out)
{
    Rect r = shape.rect;
    if (!r.is_positive_or_zero() || !r.min.is_finite() || !r.max.is_finite())
        return;
    if (!shape.fill.is_transparent()) {
        float feather = m_feather;
        shape::CornerRadius radius = shape.corner_radius;
        if (shape.blur_width > 0.0f) {
            // A blurred edge is a wide feather; rounding the outline by at least
            // half of it keeps the fade circular at the corners. A point more,
            // because the corners' mitred normals reach a little past the radius:
            // an inner ring turned inside out overlaps itself and shows as dark
            // rays from the corners.
            feather += shape.blur_width;
            float half = feather * 0.5f + 1.0f;
            float limit = std::min(r.width(), r.height()) * 0.5f;
            auto at_least = [&](float v) { return std::min(std::max(v, half), limit); };
            radius = { at_least(radius.nw), at_least(radius.ne), at_least(radius.sw), at_least(radius.se) };
        }
        rounded_rect_points(r, radius);
        set_path(m_scratch, true);
        if (shape.brush) {
            fill_path(shape.fill, feather, &r, &shape.brush->uv, out);
        } else {
            fill_path(shape.fill, feather, nullptr, nullptr, out);
        }
    }
    if (!shape.stroke.is_empty()) {
        float hw = shape.stroke.width * 0.5f;
        float offset = 0.0f;
        switch (shape.stroke_kind) {
        case shape::StrokeKind::Inside:
            offset = -hw;
            break;
        case shape::StrokeKind::Middle:
            break;
        case shape::StrokeKind::Outside:
            offset = hw;
            break;
        }
        Rect path_rect = r.expand(offset);
        if (!path_rect.is_positive_or_zero())
            path_rect = Rect::from_center_size(r.center(), {});
        rounded_rect_points(path_rect, shape.corner_radius.grown(offset));
        stroke_path(m_scratch, true, shape.stroke, out);
    }
}

void Tessellator::circle(Pos2 center, Vec2 radius, Color32 fill, shape::Stroke stroke, Mesh& out)
{
    if (!(radius.x > 0.0f) || !(radius.y > 0.0f))
        return;
    std::size_t n = arc_segments(std::max(radius.x, radius.y));
    m_scratch.clear();
    for (std::size_t i = 0; i < n; ++i) {
        float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
        m_scratch.push_back({ center.x + radius.x * std::cos(a), center.y + radius.y * std::sin(a) });
    }
    // set_path copies into m_points, so the scratch outline can be passed as is.
    fill_convex(m_scratch, fill, out);
    stroke_path(m_scratch, true, stroke, out);
}

void Tessellator::tessellate_shape(shape::Shape const& shape, Mesh& out)
{
    std::visit(
        [&](auto const& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, shape::EmptyShape> || std::is_same_v<T, shape::PaintCallback>) {
            } else if constexpr (std::is_same_v<T, shape::ShapeGroup>) {
                for (const shape::Shape& child : s.shapes)
                    tessellate_shape(child, out);
            } else if constexpr (std::is_same_v<T, shape::KeptShapes>) {
                if (s.shapes) {
                    for (shape::ClippedShape const& child : *s.shapes)
                        tessellate_shape(child.shape, out);
                }
            } else if constexpr (std::is_same_v<T, shape::CircleShape>) {
                circle(s.center, Vec2::splat(s.radius), s.fill, s.stroke, out);
            } else if constexpr (std::is_same_v<T, shape::EllipseShape>) {
                circle(s.center, s.radius, s.fill, s.stroke, out);
            } else if constexpr (std::is_same_v<T, shape::LineSegmentShape>) {
                stroke_path(s.points, false, s.stroke, out);
            } else if constexpr (std::is_same_v<T, shape::PathShape>) {
                if (s.closed)
                    fill_convex(s.points, s.fill, out);
                stroke_path(s.points, s.closed, s.stroke, out);
            } else if constexpr (std::is_same_v<T, shape::RectShape>) {
                rect(s, out);
            } else if constexpr (std::is_same_v<T, shape::TextShape>) {
                text(s, out);
            } else if constexpr (std::is_same_v<T, shape::MeshShape>) {
                if (s.mesh && s.mesh->is_valid())
                    out.append(*s.mesh);
            } else {
                static_assert(
                    std::is_same_v<T, shape::QuadraticBezierShape> || std::is_same_v<T, shape::CubicBezierShape>);
                m_scratch.clear();
                s.flatten(m_options.curve_tolerance_in_pixels / m_pixels_per_point, m_scratch);
                if (s.closed)
                    fill_convex(m_scratch, s.fill, out);
                stroke_path(m_scratch, s.closed, s.stroke, out);
            }
        },
        shape.value);
}

Mesh& Tessellator::mesh_for(
    Rect const& clip, texture::TextureId texture, std::vector<ClippedPrimitive>& out, std::size_t& used)
{
    if (used > 0) {
        ClippedPrimitive& last = out[used - 1];
        if (auto* mesh = std::get_if<Mesh>(&last.primitive);
            mesh && last.clip_rect == clip && mesh->texture_id == texture)
            return *mesh;
    }
    if (used == out.size())
        out.emplace_back();
    ClippedPrimitive& next = out[used++];
    next.clip_rect = clip;
    if (!std::holds_alternative<Mesh>(next.primitive))
        next.primitive = Mesh {};
    Mesh& mesh = std::get<Mesh>(next.primitive);
    mesh.clear();
    mesh.texture_id = texture;
    return mesh;
}

void Tessellator::add_shape(
    Rect const& clip, shape::Shape const& shape, std::vector<ClippedPrimitive>& out, std::size_t& used)
{
    if (auto* group = std::get_if<shape::ShapeGroup>(&shape.value)) {
        for (shape::Shape const& child : group->shapes)
            add_shape(clip, child, out, used);
        return;
    }
    if (auto* kept = std::get_if<shape::KeptShapes>(&shape.value)) {
        if (kept->shapes && (!m_options.cull_outside_clip || kept->bounds.expand(m_feather).intersects(clip))) {
            for (shape::ClippedShape const& child : *kept->shapes) {
                Rect const inner = clip.intersect(child.clip_rect);
                if (!inner.is_empty())
                    add_shape(inner, child.shape, out, used);
            }
        }
        return;
    }
    if (shape.is_empty())
        return;
    if (auto* callback = std::get_if<shape::PaintCallback>(&shape.value)) {
        if (m_options.cull_outside_clip && !callback->rect.intersects(clip))
            return;
        if (used == out.size())
            out.emplace_back();
        out[used].clip_rect = clip;
        out[used].primitive = *callback;
        ++used;
        return;
    }
    if (m_options.cull_outside_clip && !shape.visual_bounding_rect().expand(m_feather).intersects(clip))
        return;
    Mesh& mesh = mesh_for(clip, shape.texture_id(), out, used);
    if (m_options.cull_outside_clip)
        m_clip = clip;
    tessellate_shape(shape, mesh);
    m_clip.reset();
}

std::size_t Tessellator::tessellate_shapes(
    std::span<const shape::ClippedShape> shapes, std::vector<ClippedPrimitive>& out)
{
    std::size_t used = 0;
    for (shape::ClippedShape const& clipped : shapes) {
        if (clipped.clip_rect.is_empty())
            continue;
        add_shape(clipped.clip_rect, clipped.shape, out, used);
    }
    // Meshes left without triangles (every shape culled or degenerate) are dropped.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < used; ++i) {
        if (auto* mesh = std::get_if<Mesh>(&out[i].primitive); mesh && mesh->is_empty())
            continue;
        if (kept != i) {
            out[kept].clip_rect = out[i].clip_rect;
            out[kept].primitive.swap(out[i].primitive);
        }
        ++kept;
    }
    // Keep the surplus entries' storage for the next frame, but not their contents.
    for (std::size_t i = kept; i < out.size(); ++i) {
        if (auto* mesh = std::get_if<Mesh>(&out[i].primitive))
            mesh->clear();
        else
            out[i].primitive = Mesh {};
    }
    for (ClippedPrimitive& primitive : out) {
        if (auto* mesh = std::get_if<Mesh>(&primitive.primitive)) {
            trim(mesh->vertices);
            trim(mesh->indices);
        }
    }
    return kept;
}

std::vector<ClippedPrimitive> Tessellator::tessellate(std::span<const shape::ClippedShape> shapes)
{
    std::vector<ClippedPrimitive> out;
    out.resize(tessellate_shapes(shapes, out));
    return out;
}

} // namespace gui::tessellator
