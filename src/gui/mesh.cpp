/*
 * Builds and edits indexed triangle lists, where three indices in a row name one triangle's
 * corners in the vertex list. Methods that add geometry read `vertex_count()` before inserting
 * vertices, because that count is the index the first new vertex will get.
 */
#include "gui/mesh.hpp"

#include <iterator>

namespace gui::mesh {

void Mesh::add_colored_rect(math::Rect const& rect, color::Color32 color)
{
    add_rect_with_uv(rect, { WHITE_UV, WHITE_UV }, color);
}

void Mesh::add_rect_with_uv(math::Rect const& rect, math::Rect const& uv, color::Color32 color)
{
    // Every glyph drawn is one of these: one room check each for its corners
    // and its triangles, not one a corner and one an index.
    std::uint32_t base = vertex_count();
    Vertex const corners[] = { { rect.left_top(), uv.left_top(), color }, { rect.right_top(), uv.right_top(), color },
        { rect.left_bottom(), uv.left_bottom(), color }, { rect.right_bottom(), uv.right_bottom(), color } };
    vertices.insert(vertices.end(), std::begin(corners), std::end(corners));
    // The order follows `corners`: with `base` 4 this gives 4, 5, 6 and 6, 5, 7, two triangles
    // sharing the edge from right top to left bottom.
    std::uint32_t const triangles[] = { base, base + 1, base + 2, base + 2, base + 1, base + 3 };
    indices.insert(indices.end(), std::begin(triangles), std::end(triangles));
}

void Mesh::append(Mesh const& other)
{
    // Must be read before the vertices go in: with 4 vertices here, the other mesh's index 2
    // becomes 6. `texture_id` is neither compared nor changed.
    std::uint32_t base = vertex_count();
    indices.reserve(indices.size() + other.indices.size());
    for (std::uint32_t i : other.indices)
        indices.push_back(base + i);
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
}

void Mesh::translate(math::Vec2 delta)
{
    for (Vertex& v : vertices)
        v.pos += delta;
}

bool Mesh::is_valid() const
{
    // An empty mesh passes both checks.
    if (indices.size() % 3 != 0)
        return false;
    for (std::uint32_t i : indices) {
        if (i >= vertices.size())
            return false;
    }
    return true;
}

math::Rect Mesh::calc_bounds() const
{
    // Without vertices this starting value is returned as it is. Vertices that no index uses count
    // too.
    math::Rect r = math::Rect::nothing();
    for (Vertex const& v : vertices)
        r.extend_with(v.pos);
    return r;
}

} // namespace gui::mesh
