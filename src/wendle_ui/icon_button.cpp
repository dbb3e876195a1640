/*
 * Takes the click response for the rectangle first and then paints from it, so fill and icon
 * colour agree on one hover state.
 */
#include "wendle_ui/icon_button.hpp"

#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"

namespace wendle_ui {

gui::Response icon_button(
    gui::ui::Ui& ui, theme::Theme const& theme, gui::Rect const& rect, gui::Id id, icons::Icon icon)
{
    gui::Response r = ui.interact(rect, id, gui::Sense::click_only());
    widgets::describe(r, gui::accessibility::Role::Button, std::nullopt, "");
    gui::Painter p = ui.painter();
    // Painted before the icon, which it would otherwise cover.
    if (r.hovered)
        p.rect_filled(rect, gui::CornerRadius::same(6), theme.hover);
    widgets::paint_icon(theme, p, icon, rect, r.hovered ? theme.text : theme.text_muted);
    return r;
}

} // namespace wendle_ui
