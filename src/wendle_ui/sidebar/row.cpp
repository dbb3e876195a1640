/*
 * Lays out, paints and describes one row, and leaves acting on it to the caller. row claims its
 * rectangle and the pointer's input first, because the hover state decides the background and the
 * colours. It then paints from back to front: background, chevron, hidden mark, and the label or,
 * during a rename, the bare icon. The star is not painted here; room is kept for it at the right,
 * and the returned geometry tells the caller where its own additions go.
 */
#include "wendle_ui/sidebar/row.hpp"

#include <algorithm>
#include <string>

#include "gui/interact.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/row.hpp"

namespace wendle_ui::sidebar {

namespace {

    using gui::Color32;
    using gui::Rect;

    struct Inks {
        Color32 name;
        Color32 icon;
    };

    // A row's own colour goes to the icon alone and wins over selection there. Hovering brightens
    // a file's name but not a folder's. Dimming comes last, so it weakens whichever colours were
    // chosen, the row's own included.
    Inks inks_of(TreeRow const& shown, theme::Theme const& t, bool hovered)
    {
        Inks inks;
        if (shown.folder)
            inks.name = shown.selected ? t.heading : t.text;
        else
            inks.name = shown.selected ? t.heading : hovered ? t.text : t.text_muted;
        if (shown.colour)
            inks.icon = *shown.colour;
        else if (shown.folder)
            inks.icon = t.text_muted;
        else
            inks.icon = shown.selected ? t.accent : t.text_faint;
        if (shown.dimmed) {
            inks.name = theme::scaled(inks.name, DIM);
            inks.icon = theme::scaled(inks.icon, DIM);
        }
        return inks;
    }

    // Does nothing when there is no node to fill, or while the row is being renamed and has no
    // name.
    void describe(gui::ui::Ui& ui, gui::Response const& r, TreeRow const& shown)
    {
        gui::accessibility::Node* node = gui::access_node(ui.ctx(), r.id);
        if (!node || !shown.name)
            return;
        node->role = gui::accessibility::Role::TreeItem;
        node->label = std::string(*shown.name);
        node->selected = shown.selected || shown.marked;
        // Levels count from 1, depths from 0.
        node->level = shown.depth + 1;
        if (shown.detail && !shown.detail->empty())
            node->description = std::string(*shown.detail);
    }

} // namespace

// In a background 264 wide the most is 264 - 15 - 110 = 139 points: depth 9 gives 126, depth 10
// would give 140 and gets 139, as does anything deeper. Below a width of 125 there is no indent at
// all.
float indent_of(std::uint32_t depth, float width)
{
    // The row's icon and name start 15 points in from the indent.
    float const most = std::max(width - 15.0f - LABEL_ROOM, 0.0f);
    return std::min(static_cast<float>(depth) * INDENT, most);
}

bool pointer_on_row(gui::ui::Ui& ui, Rect const& rect)
{
    gui::Context& ctx = ui.ctx();
    std::optional<gui::Pos2> const pointer = ctx.input().pointer.latest_pos;
    if (!pointer || !ui.clip_rect().contains(*pointer))
        return false;
    // The upper edges are left out: with rows at 0 to 28 and 28 to 56, a pointer at y 28 is over
    // the second one alone.
    bool const inside
        = rect.min.x <= pointer->x && pointer->x < rect.max.x && rect.min.y <= pointer->y && pointer->y < rect.max.y;
    return inside && gui::layer_at(ctx, *pointer) == ui.layer_id();
}

RowShown row(gui::ui::Ui& ui, gui::Id id, TreeRow const& shown, theme::Theme const& theme, fonts::FontSet const& fonts)
{
    Rect const rect = Rect::from_min_size(ui.cursor(), { ui.available_width(), ROW_HEIGHT });
    // Input is taken over the full width, so the 8 points left bare on either side of the
    // background react as well.
    gui::Response r = ui.interact(rect, id, gui::Sense::click_and_drag());
    ui.advance_cursor_after_rect(rect);
    RowShown out { Rect::from_min_max({ rect.min.x + 8.0f, rect.min.y }, { rect.max.x - 8.0f, rect.max.y }), 0.0f, r };
    bool const hovered = r.hovered;
    gui::Painter p = ui.painter();
    if (shown.selected)
        p.rect_filled(out.background, gui::CornerRadius::same(6), theme.active);
    else if (hovered || shown.marked)
        p.rect_filled(out.background, gui::CornerRadius::same(6), theme.hover);

    float const cy = rect.center().y;
    // A row hundreds of folders deep would have its name indented past the
    // sidebar's edge: it is indented as far as leaves the name room.
    out.x0 = out.background.min.x + 8.0f + indent_of(shown.depth, out.background.width());
    if (shown.chevron != Chevron::None) {
        icons::Icon const chevron
            = shown.chevron == Chevron::Open ? icons::Icon::ChevronDown : icons::Icon::ChevronRight;
        widgets::paint_icon(theme, p, chevron, Rect::from_center_size({ out.x0 + 5.0f, cy }, { 12.0f, 12.0f }),
            shown.dimmed ? theme::scaled(theme.text_faint, DIM) : theme.text_faint);
    }

    Inks const inks = inks_of(shown, theme, hovered);
    // The free space shrinks from the right as marks take room. With a background ending at 300, a
    // star moves it to 278, the hidden mark is then centred at 264, and the name has to end by
    // 256.
    float right = out.background.max.x;
    if (shown.star != Star::None)
        right -= 22.0f;
    if (shown.hidden_mark) {
        widgets::paint_icon(theme, p, icons::Icon::EyeOff,
            Rect::from_center_size({ right - 14.0f, cy }, { 14.0f, 14.0f }), theme.text_faint);
        right -= 22.0f;
    }

    if (shown.name) {
        widgets::Row label(widgets::Kit { theme, fonts }, *shown.name);
        label.lead = widgets::Lead::of(shown.icon);
        label.icon_color = inks.icon;
        label.label_color = inks.name;
        label.strong = shown.folder || shown.selected;
        label.hover_look = widgets::HoverLook::Flat;
        if (shown.detail)
            label.detail = widgets::RowDetail { *shown.detail, theme.text_faint };
        // Kept from turning inside out when the marks leave no room: its width is then zero.
        Rect const area
            = Rect::from_min_max({ out.x0 + 7.0f, rect.min.y }, { std::max(right, out.x0 + 7.0f), rect.max.y });
        (void)label.paint(ui, area, r.id, hovered);
    } else {
        // The rename field replaces the name, but the icon stays: centred at 23 and 16 wide, it
        // starts 15 points in from x0.
        widgets::paint_icon(
            theme, p, shown.icon, Rect::from_center_size({ out.x0 + 23.0f, cy }, { 16.0f, 16.0f }), inks.icon);
    }
    describe(ui, r, shown);
    return out;
}

} // namespace wendle_ui::sidebar
