/*
 * Turns the rectangles of tab groups into what is drawn and grabbed around them: strips, tool
 * rows, dividers and drop marks. Dividers change the groups directly while they are dragged. A
 * dropped tab takes two steps instead: show_tab_drop reports where it was released, and apply then
 * makes the split or the move. The same zone decides both the half that is highlighted and the
 * side that is split, so the preview matches the result.
 */
#include "wendle_app/groups/area.hpp"

#include <cmath>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_ui/tabs.hpp"
#include "wendle_ui/text.hpp"

namespace wendle_app::groups::area {

namespace {

    // Within a point counts as touching: layouts round to whole points.
    bool touches_top(gui::Rect const& rect, gui::Rect const& middle)
    {
        return std::abs(rect.min.y - middle.min.y) <= 1.0f;
    }

    // Built from the divider's place in the tree of splits, not from its position on screen, so
    // the id stays the same while a drag moves the line.
    gui::Id divider_id(Divider const& divider)
    {
        gui::Id id = gui::id::make("split-divider");
        for (std::size_t step : divider.path)
            id = gui::id::child(id, static_cast<std::uint64_t>(step));
        // The boundary goes last, after a marker, so path {1} index 0 and path
        // {} index 1 do not meet.
        id = gui::id::child(id, "boundary");
        return gui::id::child(id, static_cast<std::uint64_t>(divider.index));
    }

} // namespace

// Divides a group's area into tab strip, tools and body. A group at the top puts its tabs in the
// shared strip row and keeps its full height: with y from 100 to 500 and a bar of 30, the tools
// take 100 to 130 and the body the rest. A lower group gives up STRIP_HEIGHT of its own area
// first.
Slots place(gui::Rect const& rect, gui::Rect const& middle, gui::Rect const& strip_row, float bar)
{
    Slots slots;
    float top = rect.min.y;
    if (touches_top(rect, middle)) {
        slots.strip = gui::Rect { { rect.min.x, strip_row.min.y }, { rect.max.x, strip_row.max.y } };
    } else {
        slots.strip = gui::Rect { rect.min, { rect.max.x, rect.min.y + STRIP_HEIGHT } };
        top += STRIP_HEIGHT;
    }
    slots.tools = gui::Rect { { rect.min.x, top }, { rect.max.x, top + bar } };
    slots.body = gui::Rect { { rect.min.x, top + bar }, rect.max };
    return slots;
}

// The sides are tested before top and bottom, so a corner belongs to Left or Right. The body needs
// a width and a height above zero, since both are divided by.
Zone zone_at(gui::Rect const& body, gui::Pos2 pointer)
{
    float const fx = (pointer.x - body.min.x) / body.width();
    float const fy = (pointer.y - body.min.y) / body.height();
    if (fx < DROP_EDGE)
        return Zone::Left;
    if (fx > 1.0f - DROP_EDGE)
        return Zone::Right;
    if (fy < DROP_EDGE)
        return Zone::Above;
    if (fy > 1.0f - DROP_EDGE)
        return Zone::Below;
    return Zone::Centre;
}

// The centre has no side, and apply takes that as a move instead of a split.
std::optional<Side> side_of(Zone zone)
{
    switch (zone) {
    case Zone::Left:
        return Side::Left;
    case Zone::Right:
        return Side::Right;
    case Zone::Above:
        return Side::Above;
    case Zone::Below:
        return Side::Below;
    case Zone::Centre:
        break;
    }
    return std::nullopt;
}

// Marks the half that the new group would take, or the whole body for the centre. On a body 400
// wide, Left keeps the first 200 before the margin is taken off.
gui::Rect highlight(gui::Rect const& body, Zone zone)
{
    gui::Rect half = body;
    gui::Pos2 const mid = body.center();
    switch (zone) {
    case Zone::Left:
        half.max.x = mid.x;
        break;
    case Zone::Right:
        half.min.x = mid.x;
        break;
    case Zone::Above:
        half.max.y = mid.y;
        break;
    case Zone::Below:
        half.min.y = mid.y;
        break;
    case Zone::Centre:
        break;
    }
    return half.shrink(6.0f);
}

// Wider than the painted line, so that it is easier to grab, but cut to the clip so that it can't
// catch the pointer outside the visible area.
gui::Rect divider_handle(Divider const& divider, gui::Rect const& clip)
{
    return divider.rect.expand(DIVIDER_REACH).intersect(clip);
}

// A divider between groups side by side at the top is drawn up through the strip row, so that it
// parts their tabs as well.
gui::Rect divider_paint(Divider const& divider, gui::Rect const& middle, gui::Rect const& strip_row)
{
    gui::Rect line = divider.rect;
    if (!divider.down && touches_top(line, middle))
        line.min.y = strip_row.min.y;
    return line;
}

// Resizes on every frame of a drag, and returns true only on a frame in which a drag ended, so a
// caller can tell the final size from the ones on the way.
bool show_dividers(gui::ui::Ui& ui, Groups& groups, std::span<Divider const> dividers, gui::Rect const& middle,
    gui::Rect const& strip_row, wendle_ui::theme::Theme const& theme)
{
    bool ended = false;
    gui::Context& ctx = ui.ctx();
    auto const pointer = ctx.input().pointer.latest_pos;
    for (Divider const& divider : dividers) {
        gui::Sense const sense { .click = false, .drag = true, .focusable = false };
        gui::Response r = ui.interact(divider_handle(divider, ui.clip_rect()), divider_id(divider), sense);
        bool const hot = r.hovered || r.dragged();
        if (hot)
            ctx.set_cursor_icon(divider.down ? gui::CursorIcon::ResizeVertical : gui::CursorIcon::ResizeHorizontal);
        if (r.dragged() && pointer)
            groups.resize(divider, *pointer);
        ended = ended || r.drag_stopped();
        ui.painter().rect_filled(
            divider_paint(divider, middle, strip_row), gui::CornerRadius {}, hot ? theme.accent : theme.border);
    }
    return ended;
}

std::optional<Drop> show_tab_drop(
    gui::ui::Ui& ui, std::span<Placement const> bodies, wendle_ui::theme::Theme const& theme)
{
    gui::Context& ctx = ui.ctx();
    auto const pointer = ctx.input().pointer.latest_pos;
    if (!pointer)
        return std::nullopt;
    // The first body that holds the pointer settles the result; the ones after it are not looked
    // at.
    for (Placement const& target : bodies) {
        if (!target.rect.contains(*pointer))
            continue;
        gui::Response r
            = ui.interact(target.rect, gui::id::child(gui::id::make("tab-drop"), target.group), gui::Sense::hover());
        auto dragged = gui::dnd_hover_payload<wendle_ui::tabs::TabDrag>(r);
        // No tab is being dragged over this body, so there is nothing to mark or drop.
        if (!dragged)
            return std::nullopt;
        Zone const zone = zone_at(target.rect, *pointer);
        // Painted on a foreground layer, since the body's own content would otherwise cover the
        // mark.
        gui::Painter p(ctx, gui::LayerId { gui::Order::Foreground, gui::id::make("tab-drop") }, ctx.screen_rect());
        p.rect(highlight(target.rect, zone), gui::CornerRadius::same(9.0f), theme.accent.gamma_multiply(0.12f),
            gui::Stroke { 1.5f, theme.accent.gamma_multiply(0.7f) });
        if (auto dropped = gui::dnd_release_payload<wendle_ui::tabs::TabDrag>(r))
            return Drop { dropped->id, target.group, zone };
        return std::nullopt;
    }
    return std::nullopt;
}

// False means that the split was refused; a move into the centre reports true without a check.
bool apply(Groups& groups, Drop const& drop)
{
    if (auto side = side_of(drop.zone))
        return groups.split(drop.group, *side, drop.tab).has_value();
    groups.move_tab(drop.tab, drop.group, std::nullopt);
    return true;
}

void show_file_hint(
    gui::ui::Ui& ui, gui::Rect const& middle, bool note_open, bool sidebar_target, wendle_ui::widgets::Kit const& kit)
{
    gui::Context& ctx = ui.ctx();
    if (ctx.input().hovered_files().empty())
        return;
    // The toolkit hears nothing else while files hover: without asking, the
    // hint would stay where the pointer first was.
    ctx.request_repaint();
    auto const pointer = ctx.input().pointer.latest_pos;
    // Without a known pointer position the hint is still shown; it is held back only when the
    // pointer is known to be elsewhere or the sidebar takes the files.
    if ((pointer && !middle.contains(*pointer)) || sidebar_target)
        return;
    auto const& theme = kit.theme;
    gui::Rect const hint = middle.shrink(16.0f);
    gui::Painter p(ctx, gui::LayerId { gui::Order::Foreground, gui::id::make("drop-hint") }, ctx.screen_rect());
    p.rect(hint, gui::CornerRadius::same(12.0f), theme.accent_soft, gui::Stroke { 1.5f, theme.accent });
    std::string_view const text = note_open ? "Drop to add to this note" : "Drop notes to add them to the vault";
    auto galley = wendle_ui::styled_paragraph(ui, kit.fonts, text, 15.0f, 500.0f, hint.width() - 32.0f, theme.accent);
    // Centres by the text's own rectangle, which need not start at zero. With the hint's centre at
    // (400, 300) and the text's at (100, 10), it is painted from (300, 290).
    gui::Pos2 const centre = hint.center();
    gui::Pos2 const own = galley->rect.center();
    p.galley(gui::Pos2 { centre.x - own.x, centre.y - own.y }, galley, theme.accent);
}

} // namespace wendle_app::groups::area
