#pragma once
// Triangles ready for the GPU: positions in points, texture coordinates
// normalised to the texture, premultiplied vertex colours.

#include <cstdint>
#include <vector>

#include "gui/color.hpp"
#include "gui/math.hpp"
#include "gui/texture.hpp"

namespace gui::mesh {

/// Where an untextured vertex samples the default texture: its opaque white texel.
inline constexpr math::Pos2 WHITE_UV { 0.0f, 0.0f };

struct Vertex {
    math::Pos2 pos;
    math::Pos2 uv;
    color::Color32 color;
};
static_assert(sizeof(Vertex) == 20, "the renderer uploads vertices as they are");

struct Mesh {
    std::vector<std::uint32_t> indices;
    std::vector<Vertex> vertices;
    texture::TextureId texture_id = texture::DEFAULT_TEXTURE;

    Mesh() = default;
    explicit Mesh(texture::TextureId texture)
        : texture_id(texture)
    {
    }

    bool is_empty() const { return indices.empty(); }
    void clear()
    {
        indices.clear();
        vertices.clear();
        texture_id = texture::DEFAULT_TEXTURE;
    }
    std::uint32_t vertex_count() const { return static_cast<std::uint32_t>(vertices.size()); }
    void colored_vertex(math::Pos2 pos, color::Color32 color) { vertices.push_back({ pos, WHITE_UV, color }); }
    void add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c)
    {
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }
    /// An axis-aligned quad without anti-aliasing.
    void add_colored_rect(math::Rect const& rect, color::Color32 color);
    void add_rect_with_uv(math::Rect const& rect, math::Rect const& uv, color::Color32 color);
    /// Appends another mesh of the same texture.
    void append(Mesh const& other);
    void translate(math::Vec2 delta);
    /// True when every index points at a vertex and the indices form triangles.
    bool is_valid() const;
    math::Rect calc_bounds() const;
};

} // namespace gui::mesh

namespace gui {
using mesh::Mesh;
using mesh::Vertex;
} // namespace gui
