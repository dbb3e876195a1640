#pragma once
// Turns shapes into anti-aliased triangle meshes. Edges are feathered: each
// outline gets an extra ring of vertices one physical pixel away that fades to
// transparent, so edges look smooth without multisampling.

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "gui/mesh.hpp"
#include "gui/shape.hpp"

namespace gui::tessellator {

struct TessellationOptions {
    /// Fade edges over a pixel; off gives hard, aliased edges (and fewer vertices).
    bool feathering = true;
    /// The width of the fade, in physical pixels.
    float feathering_size_in_pixels = 1.0f;
    /// How far (in physical pixels) a flattened curve may stray from the real one.
    float curve_tolerance_in_pixels = 0.1f;
    /// Skip shapes entirely outside their clip rectangle.
    bool cull_outside_clip = true;
};

/// A mesh or a paint callback, with the rectangle (in points) it is clipped to.
struct ClippedPrimitive {
    math::Rect clip_rect;
    std::variant<mesh::Mesh, shape::PaintCallback> primitive;
};

class Tessellator {
public:
    explicit Tessellator(float pixels_per_point, TessellationOptions options = {});

    float pixels_per_point() const { return m_pixels_per_point; }
    /// For a frame at another scale; keeps the scratch storage.
    void set_pixels_per_point(float pixels_per_point);
    /// The font atlas's size in pixels (FullOutput::font_atlas_size): glyphs carry
    /// texel coordinates, normalised with it.
    void set_font_atlas_size(std::array<std::size_t, 2> size) { m_font_atlas_size = size; }

    /// Appends the triangles of one shape to `out`. Groups are flattened; paint
    /// callbacks and shapes of another texture than `out`'s are the caller's
    /// business (tessellate_shapes sorts them out).
    void tessellate_shape(shape::Shape const& shape, mesh::Mesh& out);

    /// Every shape, in order, into primitives: consecutive shapes with the same
    /// clip rectangle and texture share one mesh. Gives the number of primitives
    /// written to the front of `out`; entries past them are emptied but kept, so
    /// their storage serves the next frame and a steady frame allocates nothing.
    std::size_t tessellate_shapes(std::span<const shape::ClippedShape> shapes, std::vector<ClippedPrimitive>& out);

    /// Convenience form for tests and one-off uses.
    std::vector<ClippedPrimitive> tessellate(std::span<const shape::ClippedShape> shapes);

    // The building blocks, public for custom widgets that make meshes themselves.
    void fill_convex(std::span<const math::Pos2> points, color::Color32 fill, mesh::Mesh& out);
    void stroke_path(std::span<const math::Pos2> points, bool closed, shape::Stroke stroke, mesh::Mesh& out);

private:
    void add_shape(
        math::Rect const& clip, shape::Shape const& shape, std::vector<ClippedPrimitive>& out, std::size_t& used);
    mesh::Mesh& mesh_for(
        math::Rect const& clip, texture::TextureId texture, std::vector<ClippedPrimitive>& out, std::size_t& used);
    void rect(shape::RectShape const& rect, mesh::Mesh& out);
    void text(shape::TextShape const& text, mesh::Mesh& out);
    void circle(math::Pos2 center, math::Vec2 radius, color::Color32 fill, shape::Stroke stroke, mesh::Mesh& out);
    void set_path(std::span<const math::Pos2> points, bool closed);
    void fill_path(
        color::Color32 fill, float feather, math::Rect const* uv_from, math::Rect const* uv_to, mesh::Mesh& out);
    void rounded_rect_points(math::Rect const& rect, shape::CornerRadius radius);
    std::size_t arc_segments(float radius) const;

    float m_pixels_per_point;
    TessellationOptions m_options;
    float m_feather; // in points
    /// The clip of the shape being tessellated, when shapes outside it are culled.
    std::optional<math::Rect> m_clip;
    std::array<std::size_t, 2> m_font_atlas_size { 1, 1 };
    // Scratch buffers, kept between shapes so tessellation does not allocate.
    std::vector<math::Pos2> m_points;
    std::vector<math::Vec2> m_normals;
    std::vector<math::Pos2> m_scratch;
};

} // namespace gui::tessellator

namespace gui {
using tessellator::ClippedPrimitive;
using tessellator::Tessellator;
} // namespace gui
