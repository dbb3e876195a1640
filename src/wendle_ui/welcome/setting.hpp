#pragma once
// What the slides' stages share to set text and icons at computed places.

#include <algorithm>
#include <string_view>

#include "gui/painter.hpp"
#include "gui/ui.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/widgets/icon.hpp"

namespace wendle_ui::welcome::setting {

/// Lays texts out through the styled-label cache of one frame.
struct Setter {
    gui::ui::Ui& ui;
    fonts::FontSet const& fonts;
    GalleyRef operator()(
        std::string_view text, float size, float weight, gui::Color32 colour, float wrap = 600.0f) const
    {
        return styled_paragraph(ui, fonts, text, size, weight, wrap, colour);
    }
};

/// How far the text after `text` starts: its width with any spaces it ends
/// in, which a laid-out size leaves out.
inline float advance(GalleyRef const& text)
{
    if (text->rows.empty())
        return 0.0f;
    return std::max(text->size().x, text->pos_from_cursor(text->char_count()).min.x);
}

/// Paints `text` with its top-left at `at`; nothing for a text with no rows.
inline void draw_at(gui::Painter& p, GalleyRef const& text, gui::Pos2 at, gui::Color32 colour)
{
    if (!text->rows.empty())
        p.galley(at, text, colour);
}

/// Paints `text` with its left at `x`, centred on `y` (nothing for a text
/// with no rows); gives its width.
inline float left_centred(gui::Painter& p, GalleyRef const& text, float x, float y, gui::Color32 colour)
{
    if (!text->rows.empty())
        p.galley({ x, y - text->size().y / 2.0f }, text, colour);
    return text->size().x;
}

/// `icon` in the `size` square centred on `centre`.
inline void icon_at(
    theme::Theme const& theme, gui::Painter& p, icons::Icon icon, gui::Pos2 centre, float size, gui::Color32 colour)
{
    widgets::paint_icon(theme, p, icon, gui::Rect::from_center_size(centre, { size, size }), colour);
}

} // namespace wendle_ui::welcome::setting
