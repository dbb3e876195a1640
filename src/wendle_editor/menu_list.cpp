/*
 * Draws a floating list beside the caret and reports what the user did with it. show_list places
 * the popover using height, scrolls to the selected row if the caller's MenuState asks for it,
 * then allocates one clickable row per item and leaves the look of each to the paint callback.
 * Hovering changes the selection in that state directly, while a pick or a click outside is
 * returned for the caller to act on.
 */
#include "wendle_editor/menu_list.hpp"

#include <algorithm>

#include "gui/interact.hpp"
#include "gui/scroll.hpp"
#include "gui/ui.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/popover.hpp"

namespace wendle_editor::menu {

namespace {

    constexpr float MARGIN = 6.0f;
    // Rows take clicks but never the keyboard: it stays with the text.
    constexpr gui::Sense CLICK { .click = true, .drag = false, .focusable = false };

    /// Scrolls the list just enough to show the selected row.
    void scroll_to_selected(
        gui::Context& ctx, gui::Id scroll, ListLook const& look, std::size_t count, std::size_t selected)
    {
        // With rows of 30 points, 8 of them shown and 20 in all, the view is 240 high. Selecting
        // row 10, whose top is 300, from offset 0 scrolls to 300 + 30 - 240 = 90, which puts it at
        // the bottom edge. A row already in full view leaves the offset alone.
        float const view = static_cast<float>(std::min(count, look.rows_shown)) * look.row;
        float const top = static_cast<float>(selected) * look.row;
        gui::Vec2 offset = gui::ScrollArea::offset_of(ctx, scroll);
        if (top < offset.y)
            offset.y = top;
        else if (top + look.row > offset.y + view)
            offset.y = top + look.row - view;
        else
            return;
        gui::ScrollArea::scroll_to(ctx, scroll, offset);
    }

} // namespace

float height(ListLook const& look, std::size_t rows)
{
    std::size_t const shown = std::max<std::size_t>(std::min(rows, look.rows_shown), 1);
    return static_cast<float>(shown) * look.row + 2.0f * MARGIN;
}

slash::MenuOutcome show_list(gui::ui::Ui& ui, gui::Id area, gui::Rect caret, ListLook const& look, std::size_t count,
    slash::MenuState& state, wendle_ui::theme::Theme const& theme, wendle_ui::widgets::Kit const& kit, PaintRow paint)
{
    gui::Context& ctx = ui.ctx();
    gui::Rect const rect = slash::placed(caret, { look.width, height(look, count) }, ctx.screen_rect());
    float const inner_width = look.width - 2.0f * MARGIN;
    gui::Id const scroll = gui::id::child(area, "scroll");
    // The scroll offset is set before the popover is shown. The index is clamped because the
    // selection may lie past a list that has shrunk.
    if (state.scroll_to_selected && count > 0)
        scroll_to_selected(ctx, scroll, look, count, std::min(state.selected, count - 1));

    // Width and max_height leave out the margins, which look.width and height() include. The
    // position was already worked out from the screen rectangle, so the popover is not constrained
    // again.
    wendle_ui::widgets::Popover const popover { .theme = theme,
        .id = area,
        .pos = rect.min,
        .pivot = gui::Align2::left_top(),
        .parent = ui.layer_id(),
        .width = inner_width,
        .max_height = static_cast<float>(look.rows_shown) * look.row,
        .gap = 0.0f,
        .constrain = false };
    // Hovering selects a row only if the pointer moved. Otherwise a list scrolled by the keyboard
    // under a resting pointer would lose its selection to whatever row arrived there.
    gui::Vec2 const moved = ctx.input().pointer.delta;
    bool const pointer_moved = moved.x != 0.0f || moved.y != 0.0f;
    std::optional<std::size_t> picked;
    auto const shown = popover.show(ctx, [&](gui::ui::Ui& inner) {
        // The message takes exactly one row, the room height() keeps for an empty list, and it
        // cannot be clicked.
        if (count == 0) {
            auto [r, unused] = inner.allocate_exact_size({ inner_width, look.row }, gui::Sense::hover());
            (void)unused;
            wendle_ui::GalleyRef const text = wendle_ui::styled_paragraph(
                inner, kit.fonts, look.empty, 13.0f, 450.0f, look.width, theme.text_faint);
            inner.painter().galley({ r.min.x + 12.0f, r.center().y - text->size().y / 2.0f }, text, theme.text_faint);
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            auto [unused, response] = inner.allocate_exact_size({ inner_width, look.row }, CLICK);
            (void)unused;
            if (response.hovered) {
                ctx.set_cursor_icon(gui::CursorIcon::PointingHand);
                if (pointer_moved && state.selected != i) {
                    state.selected = i;
                    // Rows above this one were painted with the old selection, so another frame is
                    // needed to show a single selected row.
                    ctx.request_repaint();
                }
            }
            if (response.clicked())
                picked = i;
            paint(inner, response, i, i == state.selected);
        }
    });
    // The request to scroll holds for one frame; left set, it would undo the user's own scrolling.
    state.scroll_to_selected = false;
    gui::memory_of(ctx).insert_temp<gui::Rect>(area, shown.rect);
    if (picked)
        return slash::MenuOutcome::picked(*picked);
    if (shown.clicked_outside)
        return slash::MenuOutcome::closed();
    return slash::MenuOutcome::nothing();
}

} // namespace wendle_editor::menu
