// The drag ghost that follows the pointer, and skipping rows out of sight.

#include "gui/interact.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::widgets {

// Paints a small chip with an icon and a label beside a given point, and lets a list skip rows
// that would not be seen. The two methods are independent: one paints on a tooltip layer without
// taking layout space, the other takes layout space without painting.
void Kit::drag_ghost(
    gui::ui::Ui& ui, gui::Id layer, icons::Icon icon, gui::Color32 tint, float x, float y, std::string_view label) const
{
    gui::Context& ctx = ui.ctx();
    gui::Painter p = ctx.layer_painter({ gui::Order::Tooltip, layer }).with_clip_rect(ctx.screen_rect());
    GalleyRef text = styled_label(ui, fonts, label, 13.0f, 550.0f, 220.0f, theme.heading, false);
    // The extra 42 is 30 before the text and 12 after it; the icon spans 9 to 23.
    gui::Rect chip = gui::Rect::from_min_size({ x + 14.0f, y + 10.0f }, { text->size().x + 42.0f, 28.0f });
    p.shadow(chip, gui::CornerRadius::same(9), theme.shadow_for(0));
    p.rect_filled(chip, gui::CornerRadius::same(8), theme::opaque(theme.raised));
    p.rect_stroke(chip, gui::CornerRadius::same(8), { 1.0f, theme.border }, gui::StrokeKind::Inside);
    float cy = chip.center().y;
    paint_icon(theme, p, icon, gui::Rect::from_center_size({ chip.min.x + 16.0f, cy }, { 14.0f, 14.0f }), tint);
    if (text->char_count() > 0)
        p.galley({ chip.min.x + 30.0f, cy - text->size().y / 2.0f }, text, theme.heading);
}

// On false nothing is allocated and the caller must lay the row out; on true the row's space is
// already taken.
bool Kit::out_of_sight(gui::ui::Ui& ui, float height) const
{
    float width = ui.available_width();
    gui::Rect row = gui::Rect::from_min_size(ui.cursor(), { width, height });
    if (ui.is_visible() && !ui.ctx().will_discard() && ui.clip_rect().intersects(row))
        return false;
    ui.allocate_exact_size({ width, height }, gui::Sense::hover());
    return true;
}

} // namespace wendle_ui::widgets
