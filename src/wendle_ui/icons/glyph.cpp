/*
 * Lays a letter out once and paints that one layout three times around the middle of a box.
 */
#include "wendle_ui/icons/glyph.hpp"

#include "gui/context.hpp"
#include "gui/galley.hpp"
#include "wendle_ui/icons/pen.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace wendle_ui::icons {

void glyph(gui::Painter& painter, gui::math::Rect const& rect, gui::Color32 color, std::string_view letter)
{
    float font_size = std::min(side_of(rect), 20.0f) * 0.8f;
    // Negated so that a NaN size returns here too, along with zero and negative ones.
    if (!(font_size > 0.0f))
        return;
    float offset = std::clamp(0.03f * font_size, 0.3f, 0.5f);
    auto laid_out = letter_row(painter, letter, font_size, color);
    gui::math::Pos2 center = rect.center();
    gui::math::Vec2 half = laid_out->size() * 0.5f;
    for (float dx : { -offset, offset, 0.0f })
        painter.galley(gui::math::Pos2 { center.x + dx - half.x, center.y - half.y }, laid_out, color);
}

} // namespace wendle_ui::icons
