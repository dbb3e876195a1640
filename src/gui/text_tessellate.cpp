// Text shapes into quads of the font atlas (the default texture).

#include <algorithm>
#include <cmath>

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
        for (galley::Glyph const& glyph : row.glyphs) {
            color::Color32 c = glyph.colored ? fade(color::Color32::WHITE) : colour_of(glyph.color);
            math::Rect const uv = glyph.uv();
            out.add_rect_with_uv(
                glyph.rect(g.pixels_per_point).translate(origin), { uv.min * texel, uv.max * texel }, c);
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
