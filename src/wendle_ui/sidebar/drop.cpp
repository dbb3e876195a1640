/*
 * Turns drags over the sidebar into highlights, opened folders and requests to the application.
 * `begin_drops` has to run before the rows, as it resets the frame's `moving` and `dragged`; what
 * is reported into `moving` and `section_target` after that is consumed by `drop_zone` and
 * `section_drop`, which run once their rows are laid out because they take the layout cursor as
 * the lower edge. While the button is held they return a shape for the caller to draw, and on
 * release they empty the drag slot and append an action. Files from outside take a separate path
 * that only records the folder aimed at.
 */
#include "wendle_ui/sidebar/drop.hpp"

#include <algorithm>

#include "gui/interact.hpp"
#include "gui/scroll.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/meta.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_ui/sidebar/drag.hpp"
#include "wendle_ui/sidebar/section.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::sidebar {

namespace fs = std::filesystem;
using gui::Pos2;
using gui::Rect;

namespace {

    using wendle_core::vault::same_path;

    bool released(gui::Context& ctx)
    {
        return ctx.input().button_released(gui::PointerButton::Primary);
    }

    bool outside_files(gui::Context& ctx)
    {
        // The window tells of files from outside only as they are dropped,
        // on some systems: the drop frame counts as hovering too.
        return !ctx.input().hovered_files().empty() || !ctx.input().dropped_files().empty();
    }

    // Where a drop on the tree would land. `top` and `bottom` bound the highlight and matter only
    // while `lit` is set.
    struct Aim {
        fs::path folder;
        bool lit = false;
        float top = 0.0f;
        float bottom = 0.0f;
    };

    /// The folder the tree's drop would go into: the one a row reported,
    /// else the root while the pointer is anywhere in the notes section.
    std::optional<Aim> aim_of(Moving const& moving, fs::path const& root, Rect const& zone, Pos2 pointer)
    {
        // A reported root lights the whole section wherever the pointer is. Without a report the
        // root is the target only inside `zone`, so a pointer over another section aims at
        // nothing.
        if (!moving.into || same_path(*moving.into, root)) {
            if (moving.into || zone.contains(pointer))
                return Aim { root, true, zone.min.y, zone.max.y };
            return std::nullopt;
        }
        return Aim { *moving.into, moving.lit, moving.top, moving.bottom };
    }

    // Opens a section item once the drag has rested on it for SPRING_SECONDS. The timer is a pair
    // of key and start time, and another key starts it afresh, so brief stops on several items
    // never add up.
    void rest_on_item(gui::Context& ctx, Sidebar& sidebar, std::string key)
    {
        double const now = ctx.input().time;
        if (!sidebar.item_spring || sidebar.item_spring->first != key)
            sidebar.item_spring.emplace(std::move(key), now);
        double const elapsed = now - sidebar.item_spring->second;
        if (elapsed < SPRING_SECONDS) {
            // A pointer held still may bring no new frame, so one is requested for the moment the
            // wait ends. After 0.2 s of rest that is SPRING_SECONDS - 0.2 from now.
            ctx.request_repaint_after(SPRING_SECONDS - elapsed);
            return;
        }
        sidebar.open_items.insert(std::move(sidebar.item_spring->first));
        sidebar.item_spring.reset();
    }

} // namespace

// Names the scroll area whose offset `scroll_while_dragging` reads and sets, so the list has to be
// shown under this same id.
gui::Id list_id()
{
    return gui::id::make("tree");
}

void drag_row(gui::ui::Ui& ui, gui::Response const& row, wendle_core::vault::Node const& node, icons::Icon icon,
    std::string_view name, SidebarContext const& context)
{
    if (row.drag_started()) {
        // A folder goes in as a type of its own, so `take_link` leaves it in the slot, while a
        // file carries the markdown an editor can insert. The payload is set only on the frame the
        // drag starts; the ghost below is drawn on each frame of it.
        if (node.is_folder())
            gui::set_drag_payload(row, FolderDrag { node.path });
        else
            gui::set_drag_payload(row, LinkDrag::for_path(node.path, context.vault));
    }
    drag_ghost(ui, row, icon, name, context);
}

void drag_ghost(
    gui::ui::Ui& ui, gui::Response const& row, icons::Icon icon, std::string_view name, SidebarContext const& context)
{
    gui::Context& ctx = ui.ctx();
    std::optional<Pos2> const pointer = ctx.input().pointer.latest_pos;
    if (!row.dragged() || !pointer)
        return;
    ctx.set_cursor_icon(gui::CursorIcon::Grabbing);
    widgets::Kit { context.theme, context.fonts }.drag_ghost(
        ui, gui::id::make("tree-drag"), icon, context.theme.accent, pointer->x, pointer->y, name);
}

void begin_drops(gui::ui::Ui& ui, Rect const& visible, Sidebar& sidebar, SidebarContext const& context)
{
    gui::Context& ctx = ui.ctx();
    bool const from_outside = outside_files(ctx);
    // Rebuilt from the slot each frame, so a drag that ended elsewhere leaves no move behind.
    sidebar.moving.reset();
    if (context.vault) {
        // A tree entry in the slot wins over files from outside. Without a vault neither gives a
        // move, and `drop_zone` then does nothing.
        if (std::optional<fs::path> path = dragged(ctx)) {
            sidebar.moving.emplace();
            sidebar.moving->path = std::move(*path);
        } else if (from_outside)
            sidebar.moving.emplace().outside = true;
    }
    // The folder survives while outside files hover or are being dropped, and is forgotten on the
    // first frame without them.
    if (!from_outside)
        sidebar.drop_folder.reset();
    if (!sidebar.moving)
        sidebar.spring.reset();
    // Wider than `moving`: a section item sets this but never `moving`. That is why the folder
    // timer and the item timer are cleared on separate conditions.
    sidebar.dragged = carried(ctx);
    if (!sidebar.dragged)
        sidebar.item_spring.reset();
    std::optional<Pos2> const pointer = ctx.input().pointer.latest_pos;
    // Files from outside give no `dragged`, so they don't scroll the list.
    if (sidebar.dragged && pointer && visible.contains(*pointer))
        scroll_while_dragging(ui, visible, pointer->y);
}

std::optional<gui::Shape> drop_zone(gui::ui::Ui& ui, Rect const& visible, Sidebar& sidebar,
    SidebarContext const& context, Actions& actions, float zone_top)
{
    // Taken out and not just read, so the move is used up even when one of the early returns below
    // is taken.
    std::optional<Moving> const moving = std::exchange(sidebar.moving, std::nullopt);
    if (!moving || !context.vault)
        return std::nullopt;
    gui::Context& ctx = ui.ctx();
    fs::path const& root = *context.vault;
    std::optional<Pos2> const pointer = ctx.input().pointer.latest_pos;
    // Leaving the visible list stops the folder timer, so coming back starts a full wait. For
    // outside files the folder aimed at is dropped too.
    if (!pointer || !visible.contains(*pointer)) {
        sidebar.spring.reset();
        if (moving->outside)
            sidebar.drop_folder.reset();
        return std::nullopt;
    }
    Rect const list = ui.max_rect();
    // Reaches from the top of the notes section down to the layout cursor, so this must be called
    // after the last row and before anything is laid out below it.
    Rect const zone = Rect::from_min_max({ list.min.x, zone_top }, { list.max.x, ui.cursor().y });
    auto lit = [&](Aim const& aim) -> std::optional<gui::Shape> {
        if (!aim.lit)
            return std::nullopt;
        return drop_highlight(list.min.x, list.max.x, aim.top, aim.bottom, context.theme);
    };

    if (moving->outside) {
        std::optional<Aim> const aim = aim_of(*moving, root, zone, *pointer);
        // Outside files are not in the drag slot and their release isn't handled here. The folder
        // is only noted down, and no action is appended.
        sidebar.drop_folder = aim ? std::optional(aim->folder) : std::nullopt;
        if (!aim) {
            sidebar.spring.reset();
            return std::nullopt;
        }
        spring_open(ui, aim->folder, root, sidebar);
        return lit(*aim);
    }

    // The selection travels together only when the dragged entry belongs to it. Dragging an entry
    // that isn't picked moves that one alone.
    bool const many = sidebar.picked.size() > 1 && sidebar.picked.contains(moving->path);
    // A place between two rows is offered for a single entry. With several picked this is passed
    // over and the drop aims at a whole folder.
    if (moving->next_to && !many) {
        fs::path folder = moving->next_to->parent_path();
        // A neighbour given as a bare name such as "a.md" has an empty parent, which stands for
        // the vault's root.
        if (folder.empty())
            folder = root;
        sidebar.spring.reset();
        // A folder can't go next to something inside itself: "work" beside "work/plans/a.md" would
        // put it into "work/plans".
        if (wendle_core::vault::starts_with(folder, moving->path)) {
            ctx.set_cursor_icon(gui::CursorIcon::NotAllowed);
            return std::nullopt;
        }
        if (released(ctx)) {
            // Emptying the slot ends the drag, so nothing drawn later in the frame can take the
            // same drop again.
            gui::state(ctx).take_payload();
            actions.push_back(action::DropInto { moving->path, moving->next_to->string(), moving->after });
            return std::nullopt;
        }
        return insertion_line(list.min.x, list.max.x, moving->line_y, context.theme);
    }

    std::optional<Aim> const aim = aim_of(*moving, root, zone, *pointer);
    if (!aim) {
        sidebar.spring.reset();
        return std::nullopt;
    }
    if (!wendle_core::vault::can_move_into(moving->path, aim->folder)) {
        sidebar.spring.reset();
        // The forbidden cursor appears only over folders below the dragged one. Over the dragged
        // folder itself, and for other refused moves, the cursor keeps its shape and there is no
        // highlight.
        if (wendle_core::vault::starts_with(aim->folder, moving->path) && !same_path(aim->folder, moving->path))
            ctx.set_cursor_icon(gui::CursorIcon::NotAllowed);
        return std::nullopt;
    }
    if (released(ctx)) {
        gui::state(ctx).take_payload();
        sidebar.spring.reset();
        if (!many) {
            actions.push_back(action::MoveInto { moving->path, aim->folder });
            return std::nullopt;
        }
        std::vector<fs::path> paths = tops(sidebar, context);
        // The check above covered only the entry under the pointer, so each picked path is tested
        // here. When none is left the drag still ends, but no request is sent.
        std::erase_if(paths, [&](fs::path const& p) { return !wendle_core::vault::can_move_into(p, aim->folder); });
        if (!paths.empty())
            actions.push_back(action::MoveManyInto { std::move(paths), aim->folder });
        return std::nullopt;
    }
    spring_open(ui, aim->folder, root, sidebar);
    return lit(*aim);
}

std::optional<gui::Shape> section_drop(gui::ui::Ui& ui, Rect const& visible, sections::Section const& section,
    Sidebar& sidebar, SidebarContext const& context, float section_top, Actions& actions)
{
    if (!sidebar.dragged)
        return std::nullopt;
    sections::Dragged const carried = *sidebar.dragged;
    gui::Context& ctx = ui.ctx();
    std::optional<Pos2> const pointer = ctx.input().pointer.latest_pos;
    if (!pointer || !visible.contains(*pointer))
        return std::nullopt;
    Rect const list = ui.max_rect();
    float const end = ui.cursor().y;
    // Cleared as it is read, so the next section doesn't inherit it. The call therefore belongs
    // right after this section's own items.
    std::optional<SectionTarget> target = std::exchange(sidebar.section_target, std::nullopt);
    if (!target) {
        bool const within
            = pointer->x >= list.min.x && pointer->x <= list.max.x && pointer->y >= section_top && pointer->y <= end;
        // With no item aimed at, the section as a whole is the target, provided the pointer is
        // within it, `over_section` is unset and the section accepts what is carried.
        if (sidebar.over_section || !within || !section.takes(carried))
            return std::nullopt;
        target.emplace();
        target->position = static_cast<std::uint8_t>(Place::Into);
        target->lit = true;
        target->top = section_top;
        target->bottom = end;
    }
    if (released(ctx)) {
        gui::state(ctx).take_payload();
        sidebar.item_spring.reset();
        actions.push_back(
            action::ItemDropped { section.id, carried, target->item, static_cast<Place>(target->position) });
        return std::nullopt;
    }
    // The timer runs only while the drop would go into an item that can open. Moving to the edge
    // of that same item, for a place before or after it, starts the wait over.
    if (target->item && target->openable && target->position == static_cast<std::uint8_t>(Place::Into))
        rest_on_item(ctx, sidebar, item_key(section.id, *target->item));
    else
        sidebar.item_spring.reset();
    // The marker is painted at once, on top of what is already drawn, while the highlight is
    // returned so that the caller decides where it goes.
    if (target->line) {
        section_marker(ui.painter(), target->x, target->y, list.max.x, context.theme);
        return std::nullopt;
    }
    if (target->lit)
        return drop_highlight(list.min.x, list.max.x, target->top, target->bottom, context.theme);
    return std::nullopt;
}

// Opens a closed folder after the drag has rested on it for SPRING_SECONDS. The root and folders
// already open have nothing to spring, so they clear the timer, as does opening the folder.
void spring_open(gui::ui::Ui& ui, fs::path const& folder, fs::path const& root, Sidebar& sidebar)
{
    if (same_path(folder, root) || sidebar.open_folders.contains(folder)) {
        sidebar.spring.reset();
        return;
    }
    gui::Context& ctx = ui.ctx();
    double const now = ctx.input().time;
    if (!sidebar.spring || !same_path(sidebar.spring->first, folder))
        sidebar.spring.emplace(folder, now);
    double const elapsed = now - sidebar.spring->second;
    if (elapsed < SPRING_SECONDS) {
        ctx.request_repaint_after(SPRING_SECONDS - elapsed);
        return;
    }
    sidebar.spring.reset();
    sidebar.open_folders.insert(folder);
}

void scroll_while_dragging(gui::ui::Ui& ui, Rect const& visible, float pointer_y)
{
    gui::Context& ctx = ui.ctx();
    // Limits the step after a slow frame: a frame of 0.5 s scrolls as far as one of 0.05 s, so the
    // list doesn't jump.
    float const dt = std::min(ctx.input().unstable_dt, 0.05f);
    float factor = 0.0f;
    // Positive near the top, negative near the bottom, and growing from 0 at the zone's inner
    // border to 1 at the list's edge. A pointer a quarter of EDGE_ZONE below the top gives 0.75.
    if (pointer_y < visible.min.y + EDGE_ZONE)
        factor = (visible.min.y + EDGE_ZONE - pointer_y) / EDGE_ZONE;
    else if (pointer_y > visible.max.y - EDGE_ZONE)
        factor = (visible.max.y - EDGE_ZONE - pointer_y) / EDGE_ZONE;
    factor = std::clamp(factor, -1.0f, 1.0f);
    gui::Id const id = list_id();
    // The wheel goes to the list by itself while the pointer is over it.
    float const wheel = gui::state(ctx).wheel_target() == id ? 0.0f : ctx.input().smooth_scroll_delta.y;
    float const delta = wheel + dt * factor * EDGE_SCROLL_SPEED;
    if (delta != 0.0f) {
        gui::Vec2 const offset = gui::ScrollArea::offset_of(ctx, id);
        // A positive `delta` moves towards the start of the list, so it is subtracted: offset 100
        // with `delta` 8 becomes 92. The offset is kept from going below 0 here, but no lower end
        // of the list is applied.
        gui::ScrollArea::scroll_to(ctx, id, { offset.x, std::max(offset.y - delta, 0.0f) });
    }
    // Keeps the scrolling going while the pointer rests in the edge zone without sending events.
    if (factor != 0.0f)
        ctx.request_repaint();
}

gui::Shape drop_highlight(float left, float right, float top, float bottom, theme::Theme const& theme)
{
    gui::shape::RectShape shape;
    // Inset by 4 points on each side: a list from 0 to 260 is lit from 4 to 256.
    shape.rect = Rect::from_min_max({ left + 4.0f, top }, { right - 4.0f, bottom });
    shape.corner_radius = gui::CornerRadius::same(6);
    shape.fill = theme.accent_soft;
    shape.stroke = { 1.0f, theme::scaled(theme.accent, 0.55f) };
    return shape;
}

gui::Shape insertion_line(float left, float right, float y, theme::Theme const& theme)
{
    // Two points thick and centred on `y`: at 100 it covers 99 to 101.
    return gui::Shape::rect_filled(Rect::from_min_max({ left + 6.0f, y - 1.0f }, { right - 6.0f, y + 1.0f }),
        gui::CornerRadius::same(1), theme.accent);
}

void section_marker(gui::Painter const& painter, float x, float y, float right, theme::Theme const& theme)
{
    gui::Painter p = painter;
    p.circle_stroke({ x, y }, 3.0f, { 1.5f, theme.accent });
    // Starts at the ring's radius, so the line meets the ring's edge and leaves its middle open.
    p.line_segment({ x + 3.0f, y }, { right - 12.0f, y }, { 2.0f, theme.accent });
}

} // namespace wendle_ui::sidebar
