// Text shapes into quads of the font atlas (the default texture).

#include <algorithm>
#include <cmath>
#include <optional>

#include "gui/galley.hpp"
#include "gui/tessellator.hpp"

namespace gui::tessellator {

void Tessellator::text(shape::TextShape const& text, mesh::Mesh& out)
{
    if (!text.galley || !(text.opacity_factor > 0.0f))
        return;
    galley::Galley const& g = *text.galley;
    // Whole pixels keep glyphs as sharp as they were rasterised.
    math::Vec2 origin { std::round(text.pos.x * m_pixels_per_point) / m_pixels_per_point,
        std::round(text.pos.y * m_pixels_per_point) / m_pixels_per_point };
    auto fade = [&](color::Color32 c) { return c.gamma_multiply(text.opacity_factor); };
    auto colour_of = [&](color::Color32 c) {
        if (text.override_text_color)
            return fade(*text.override_text_color);
        if (c == galley::PLACEHOLDER_COLOR)
            return fade(text.fallback_color);
        return fade(c);
    };
    const math::Rect white { mesh::WHITE_UV, mesh::WHITE_UV };
    const math::Vec2 texel { 1.0f / static_cast<float>(std::max<std::size_t>(m_font_atlas_size[0], 1)),
        1.0f / static_cast<float>(std::max<std::size_t>(m_font_atlas_size[1], 1)) };
    // A long text mostly lies outside its clip: rows that paint nothing
    // inside it are skipped, not handed to the clip to cut away.
    float const clip_top = m_clip ? m_clip->min.y - origin.y - m_feather : -INFINITY;
    float const clip_bottom = m_clip ? m_clip->max.y - origin.y + m_feather : INFINITY;
    for (galley::Row const& row : g.rows) {
        if (row.ink_bottom < clip_top || row.ink_top > clip_bottom)
            continue;
        for (galley::Decoration const& d : row.decorations) {
            if (d.behind_text)
                out.add_rect_with_uv(d.rect.translate(origin), white, colour_of(d.color));
        }
        // Every glyph on screen passes here each frame: the row's quads get
        // their room at once and are written in place, and a colour is
        // worked out once for a run of glyphs that share it.
        std::uint32_t base = out.vertex_count();
        std::size_t const first_vertex = out.vertices.size();
        std::size_t const first_index = out.indices.size();
        out.vertices.resize(first_vertex + 4 * row.glyphs.size());
        out.indices.resize(first_index + 6 * row.glyphs.size());
        mesh::Vertex* vertex = out.vertices.data() + first_vertex;
        std::uint32_t* index = out.indices.data() + first_index;
        std::optional<color::Color32> last_color;
        bool last_colored = false;
        color::Color32 c;
        for (galley::Glyph const& glyph : row.glyphs) {
            if (!last_color || *last_color != glyph.color || last_colored != (glyph.colored != 0)) {
                last_color = glyph.color;
                last_colored = glyph.colored != 0;
                c = glyph.colored ? fade(color::Color32::WHITE) : colour_of(glyph.color);
            }
            // As Glyph::rect and Glyph::uv give them, without a call each.
            math::Vec2 const size { static_cast<float>(glyph.width), static_cast<float>(glyph.height) };
            math::Rect const rect { glyph.min + origin, (glyph.min + size / g.pixels_per_point) + origin };
            math::Pos2 const atlas { static_cast<float>(glyph.atlas_x), static_cast<float>(glyph.atlas_y) };
            math::Pos2 const uv_min = atlas * texel;
            math::Pos2 const uv_max = (atlas + size) * texel;
            vertex[0] = { rect.min, uv_min, c };
            vertex[1] = { { rect.max.x, rect.min.y }, { uv_max.x, uv_min.y }, c };
            vertex[2] = { { rect.min.x, rect.max.y }, { uv_min.x, uv_max.y }, c };
            vertex[3] = { rect.max, uv_max, c };
            vertex += 4;
            index[0] = base;
            index[1] = base + 1;
            index[2] = base + 2;
            index[3] = base + 2;
            index[4] = base + 1;
            index[5] = base + 3;
            index += 6;
            base += 4;
        }
        for (galley::Decoration const& d : row.decorations) {
            if (!d.behind_text)
                out.add_rect_with_uv(d.rect.translate(origin), white, colour_of(d.color));
        }
    }
    if (!text.underline.is_empty() && !g.rows.empty()) {
        galley::Row const& last = g.rows.back();
        math::Rect line { { last.rect.min.x, last.rect.max.y - text.underline.width },
            { last.rect.max.x, last.rect.max.y } };
        out.add_rect_with_uv(line.translate(origin), white, fade(text.underline.color));
    }
}

} // namespace gui::tessellator
