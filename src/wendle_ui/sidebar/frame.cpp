/*
 * Draws the sidebar panel each frame and turns presses and keys into queued actions or changes to
 * the shared Sidebar state. A frame first settles which row is focused: a press outside drops it
 * and a newly opened note moves it. Only then are keys read, since they act on that row, and the
 * header and list are drawn last from the result. The vault popover opens from the header and is
 * kept open by a flag in the same state. Resizing is a separate call that changes only the width.
 */
#include "wendle_ui/sidebar/frame.hpp"

#include <algorithm>
#include <cmath>

#include "gui/interact.hpp"
#include "gui/scroll.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_ui/backdrop.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/sidebar/drop.hpp"
#include "wendle_ui/sidebar/empty_vault.hpp"
#include "wendle_ui/sidebar/list.hpp"
#include "wendle_ui/sidebar/row.hpp"
#include "wendle_ui/sidebar/switcher.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/paint.hpp"
#include "wendle_ui/widgets/popover.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::sidebar {

namespace fs = std::filesystem;
using gui::Pos2;
using gui::Rect;

namespace {

    void background(gui::ui::Ui& ui, Rect const& rect, theme::Theme const& theme)
    {
        gui::Color32 const fill = backdrop::fill(ui.ctx(), backdrop::Surface::Sidebar, theme.sidebar);
        gui::Painter p = ui.painter();
        p.rect_filled(rect, {}, fill);
        // Centred half a unit inside the right edge, the line of width 1 fills exactly the last
        // unit of the panel. The list's area ends 1 short of that edge, which leaves the line
        // uncovered.
        p.line_segment({ rect.max.x - 0.5f, rect.min.y }, { rect.max.x - 0.5f, rect.max.y }, { 1.0f, theme.border });
    }

    /// Opening another note moves the row drawn as chosen: the row the
    /// keyboard's commands act on (a rename on F2) moves with it, to the
    /// note's row or the folder row that stands for its folder note.
    void follow_active(gui::Context& ctx, Sidebar& sidebar, SidebarContext const& context)
    {
        using wendle_core::vault::same_path;
        std::optional<fs::path> const& active = context.active;
        // The active tab's path when the tree was drawn last.
        std::optional<fs::path>& seen
            = gui::memory_of(ctx).get_temp_or_insert<std::optional<fs::path>>(gui::id::make("sb-active-seen"));
        // Opening, closing and switching all count as a move. Once both agree on having a value, a
        // set active path means the seen one is set too, so both can be dereferenced.
        bool const moved = active.has_value() != seen.has_value() || (active && !same_path(*active, *seen));
        if (!moved)
            return;
        // Stored before the early returns, so each change is looked at once. A note opened during
        // a rename does not pull the focus over when the rename ends.
        seen = active;
        if (!active || !sidebar.focused || same_path(*sidebar.focused, *active) || sidebar.rename)
            return;
        fs::path const folder = active->parent_path();
        bool stands_for = false;
        // The row list is built only for a folder note. The folder stands in only if it has a row
        // and the note has none; a note with its own row keeps the focus.
        if (wendle_core::vault::is_folder_note_of(*active, folder.filename().string())) {
            std::vector<fs::path> const rows = shown(context.roots, nullptr, sidebar, context);
            auto const row = [&](fs::path const& p) {
                return std::ranges::any_of(rows, [&](fs::path const& r) { return same_path(r, p); });
            };
            stands_for = !row(*active) && row(folder);
        }
        sidebar.focused = stands_for ? folder : *active;
        // A single picked row goes with the old focus, but a selection of several survives the
        // opening of another note.
        if (sidebar.picked.size() <= 1)
            sidebar.picked.clear();
    }

    // A press anywhere else in the window lets go of the tree's rows.
    void click_outside(gui::Context& ctx, Rect const& rect, Sidebar& sidebar)
    {
        for (gui::Event const& e : ctx.input().events()) {
            auto const* press = std::get_if<gui::input::PointerButtonEvent>(&e);
            // The test is against the whole panel, so a press on the header or on the room below
            // the rows does not let go of anything.
            if (!press || !press->pressed || rect.contains(press->pos))
                continue;
            sidebar.focused.reset();
            sidebar.picked.clear();
            gui::surrender_focus(ctx, keys_id());
            return;
        }
    }

    struct HeaderButton {
        char const* id;
        // Distance from the panel's right edge to the button's centre. With boxes 24 wide and
        // centres 30 apart, a gap of 6 stays between neighbours: the first covers 10 to 34 from
        // the edge, the second 40 to 64.
        float from_right;
        icons::Icon icon;
        char const* tip;
    };

    constexpr HeaderButton HIDE { "sb-hide", 22.0f, icons::Icon::Sidebar, "Hide sidebar" };
    constexpr HeaderButton NEW { "sb-new", 52.0f, icons::Icon::NewNote, "New note" };
    constexpr HeaderButton SETTINGS { "sb-settings", 82.0f, icons::Icon::Settings, "Settings" };

    gui::Response header_button(gui::ui::Ui& ui, Rect const& rect, HeaderButton const& b, SidebarContext const& context)
    {
        float const cy = rect.min.y + HEADER_HEIGHT / 2.0f;
        Rect const box = Rect::from_center_size({ rect.max.x - b.from_right, cy }, { 24.0f, 24.0f });
        gui::Response r = icon_button(ui, context.theme, box, gui::id::make(b.id), b.icon);
        return widgets::Tip::tip(r, widgets::Kit { context.theme, context.fonts }, b.tip);
    }

    void header_buttons(gui::ui::Ui& ui, Rect const& rect, SidebarContext const& context, Actions& actions)
    {
        if (header_button(ui, rect, HIDE, context).clicked())
            actions.push_back(action::HideSidebar {});
        gui::Response const made = header_button(ui, rect, NEW, context);
        if (made.clicked())
            actions.push_back(action::NewNote {});
        if (made.secondary_clicked()) {
            std::optional<Pos2> const pointer = ui.ctx().input().pointer.latest_pos;
            // The menu opens at the pointer, or at the button's lower left corner when no pointer
            // position is known.
            actions.push_back(action::NewMenu { pointer.value_or(made.rect.left_bottom()) });
        }
        if (header_button(ui, rect, SETTINGS, context).clicked())
            actions.push_back(action::OpenSettings {});
    }

    // The switcher's popover hangs under the button while it is open; a
    // choice, a press elsewhere or Escape closes it.
    void vault_popover_under(
        gui::ui::Ui& ui, Rect const& button, Sidebar& sidebar, SidebarContext const& context, Actions& actions)
    {
        gui::Context& ctx = ui.ctx();
        std::vector<fs::path> const recent = recent_shown(context.recent, context.vault);
        // Handed to the popover's content by reference and read after show returns, so the
        // popover's state does not change while its content is being drawn.
        bool close = false;
        widgets::Popover const popover { .theme = context.theme,
            .id = gui::id::make(VAULT_POPOVER),
            .pos = { button.min.x, button.max.y + 6.0f },
            .pivot = gui::Align2::left_top(),
            .parent = ui.layer_id(),
            .anchor = button,
            .width = VAULT_POPOVER_WIDTH };
        auto const shown
            = popover.show(ctx, [&](gui::ui::Ui& inner) { vault_popover(inner, context, recent, actions, close); });
        if (close || shown.clicked_outside || shown.escaped)
            sidebar.vault_open = false;
        // Leaving with Escape hands the keys back to the button that opened it.
        if (shown.escaped)
            gui::request_focus(ctx, gui::id::make("sb-vault"));
    }

    void vault_button(
        gui::ui::Ui& ui, Rect const& rect, Sidebar& sidebar, SidebarContext const& context, Actions& actions)
    {
        theme::Theme const& t = context.theme;
        float const left = rect.min.x;
        float const cy = rect.min.y + HEADER_HEIGHT / 2.0f;
        // The left edge of the settings button: its centre less half of its 24 width.
        float const settings_left = rect.max.x - SETTINGS.from_right - 12.0f;
        std::string const name = context.vault ? vault_name(context.vault) : std::string("No vault");
        // Width left for the name. With left at 0 and the right edge at 264, settings_left is 170
        // and room is 170 - 8 - 38 - 34 = 90. A name that wide ends at 137 and the clickable box
        // at 158, which is 12 before the settings button. In a very narrow panel the floor of 20
        // keeps the width from reaching zero or below.
        float const room = std::max(settings_left - 8.0f - (left + 38.0f) - 34.0f, 20.0f);
        GalleyRef const label = styled_label(ui, context.fonts, name, 14.0f, 620.0f, room, t.heading, false);
        float const name_end = left + 47.0f + label->size().x;

        Rect const hit = Rect::from_min_max({ left + 9.0f, cy - 15.0f }, { name_end + 21.0f, cy + 15.0f });
        gui::Response r = ui.interact(hit, gui::id::make("sb-vault"), gui::Sense::click_only());
        gui::describe(r, gui::accessibility::Role::Button, std::nullopt, name);
        gui::Painter p = ui.painter();
        // Painted before the square, the name and the chevron, which would otherwise lie under the
        // fill.
        if (sidebar.vault_open || r.hovered)
            p.rect_filled(hit, gui::CornerRadius::same(9), t.hover);
        if (!sidebar.vault_open)
            widgets::Tip::tip(r, widgets::Kit { t, context.fonts }, "Switch vault");

        Rect const square = Rect::from_min_max({ left + 14.0f, cy - 12.0f }, { left + 38.0f, cy + 12.0f });
        p.rect_filled(square, gui::CornerRadius::same(6), t.accent);
        GalleyRef const mark = styled_label(ui, context.fonts, "w", 16.0f, 760.0f, 24.0f, t.bg, false);
        p.galley(square.center() - mark->size() * 0.5f - gui::Vec2 { 0.0f, 1.0f }, mark, t.bg);
        p.galley({ left + 47.0f, cy - label->size().y / 2.0f }, label, t.heading);
        widgets::paint_icon(t, p, icons::Icon::ChevronDown,
            Rect::from_center_size({ name_end + 11.0f, cy + 1.0f }, { 12.0f, 12.0f }),
            sidebar.vault_open ? t.text : t.text_faint);
        // Toggled before the popover is considered, so a click shows it in the same frame, and a
        // click while it is open skips drawing it.
        if (r.clicked())
            sidebar.vault_open = !sidebar.vault_open;
        if (sidebar.vault_open)
            vault_popover_under(ui, hit, sidebar, context, actions);
    }

    // The scrolling list under the header, with the reveal target centred
    // once the tree has drawn it, when it lies out of view: a row in view
    // stays where it is, so a click that opens a note leaves the list under
    // the pointer as it was.
    void list(gui::ui::Ui& ui, Rect const& area, Sidebar& sidebar, SidebarContext const& context, Actions& actions)
    {
        gui::Id const scroll_id = list_id();
        widgets::Kit const kit { context.theme, context.fonts };
        kit.scroll_column(
            ui, area, ui.clip_rect().intersect(area), scroll_id,
            [&](gui::ui::Ui& inner) { list_body(inner, ui.clip_rect().intersect(area), sidebar, context, actions); },
            0.0f);
        // This must follow the drawing of the column, because the rows supply the target's
        // rectangle. Both edges are tested, so a row cut off at the top or bottom counts as out of
        // view.
        if (auto target = take_reveal(ui.ctx()); target && (target->min.y < area.min.y || target->max.y > area.max.y)) {
            gui::Vec2 const offset = gui::ScrollArea::offset_of(ui.ctx(), scroll_id);
            // With the area from 100 to 500 its centre is 300. A row centred at 620 gives a shift
            // of 320, so an offset of 40 becomes 360. A row near the top of the list could give a
            // negative offset, which is held at 0.
            float const shift = target->center().y - area.center().y;
            gui::ScrollArea::scroll_to(ui.ctx(), scroll_id, { offset.x, std::max(offset.y + shift, 0.0f) });
            // This frame was already drawn with the old offset, so another is needed to show the
            // new one.
            ui.ctx().request_repaint();
        }
    }

} // namespace

std::string vault_name(std::optional<fs::path> const& vault)
{
    return vault ? vault_name(*vault) : std::string("No vault");
}

// Requires sidebar.focused to be set, as it is dereferenced without a check; show tests that
// before calling. The keys are taken before anything is decided, so Enter on a folder is used up
// here even though it opens nothing.
void tree_keys(gui::Context& ctx, Sidebar& sidebar, SidebarContext const& context, Actions& actions)
{
    bool const trash = gui::consume_key(ctx, {}, gui::Key::Delete) || gui::consume_key(ctx, {}, gui::Key::Backspace)
        || gui::consume_key(ctx, gui::Modifiers { .ctrl = true, .command = true }, gui::Key::Backspace);
    bool const open = gui::consume_key(ctx, {}, gui::Key::Enter);
    bool const leave = gui::consume_key(ctx, {}, gui::Key::Escape);
    // Down and up pressed in the same frame cancel out to 0.
    int const step = (gui::consume_key(ctx, {}, gui::Key::ArrowDown) ? 1 : 0)
        - (gui::consume_key(ctx, {}, gui::Key::ArrowUp) ? 1 : 0);
    // Trashing wins over every other key of the frame. With several rows picked the action covers
    // the selection, reduced by tops; otherwise it names the focused row, whatever single row is
    // picked.
    if (trash) {
        if (sidebar.picked.size() > 1)
            actions.push_back(action::TrashMany { tops(sidebar, context) });
        else
            actions.push_back(action::Trash { *sidebar.focused });
        return;
    }
    // The arrows walk the rows shown, the focused one scrolled into view;
    // Enter then opens it.
    if (step != 0) {
        std::vector<fs::path> const rows = shown(context.roots, nullptr, sidebar, context);
        auto const at = std::ranges::find(rows, *sidebar.focused);
        // A focused path that has no row at the moment leaves the arrows without effect.
        if (at != rows.end()) {
            auto const index = static_cast<std::ptrdiff_t>(at - rows.begin()) + step;
            // The walk stops at both ends rather than wrapping. With 3 rows, down from index 2
            // gives 3 and up from index 0 gives -1, and both are ignored; the signed type is what
            // lets -1 be compared.
            if (index >= 0 && index < static_cast<std::ptrdiff_t>(rows.size())) {
                sidebar.focused = rows[static_cast<std::size_t>(index)];
                sidebar.picked.clear();
                sidebar.reveal = sidebar.focused;
            }
        }
    }
    if (open && wendle_core::vault::is_note(*sidebar.focused)) {
        // Enter opens a note only when no more than one row is picked. With a larger selection it
        // does nothing, though an Escape in the same frame is still handled below.
        if (sidebar.picked.size() <= 1) {
            actions.push_back(action::Open { *sidebar.focused, true });
            return;
        }
        if (!leave)
            return;
    }
    if (!leave)
        return;
    // Escape works in two stages: the first press drops a selection of several rows and keeps the
    // focused one, the next lets go of that row and of the keyboard.
    if (sidebar.picked.size() > 1) {
        sidebar.picked.clear();
        return;
    }
    sidebar.focused.reset();
    gui::surrender_focus(ctx, keys_id());
}

void show(gui::ui::Ui& ui, Rect const& rect, Sidebar& sidebar, SidebarContext const& context, Actions& actions)
{
    gui::Context& ctx = ui.ctx();
    background(ui, rect, context.theme);
    click_outside(ctx, rect, sidebar);
    follow_active(ctx, sidebar, context);

    gui::Response const keys
        = ui.interact(rect.intersect(ui.clip_rect()), keys_id(), gui::Sense::focusable_noninteractive());
    gui::name(ctx, keys.id, "Notes", "");
    // While a row is being renamed, Backspace, Enter and the arrows belong to the text being
    // edited; read here, Backspace would trash the entry. Handling keys before the list is drawn
    // lets a moved focus show in the same frame.
    if (sidebar.focused && !sidebar.rename && gui::has_focus(ctx, keys_id()))
        tree_keys(ctx, sidebar, context, actions);

    header_buttons(ui, rect, context, actions);
    vault_button(ui, rect, sidebar, context, actions);

    Rect const area = Rect::from_min_max({ rect.min.x, rect.min.y + LIST_TOP }, { rect.max.x - 1.0f, rect.max.y });
    // Tested after the header is drawn, so the vault switcher and the header buttons remain usable
    // when there is nothing to list.
    if (context.roots.empty()) {
        empty_vault(ui, rect, context, actions);
        return;
    }
    // Clicks only: the tree's key target keeps the focus.
    gui::Response const room = ui.interact(area, gui::id::make("sb-room"), gui::Sense { true, false, false });
    // A press on the room below the rows lands on what takes no focus, which
    // drops the focus: the tree takes it back, so what is typed next acts in
    // the tree or goes on to the note rather than reaching nobody.
    if (room.hovered && ctx.input().button_pressed(gui::PointerButton::Primary))
        gui::request_focus(ctx, keys_id());
    if (room.secondary_clicked())
        actions.push_back(action::SectionMenu { "notes", ctx.input().pointer.latest_pos.value_or(area.min) });
    list(ui, area, sidebar, context, actions);
}

bool resize_handle(gui::ui::Ui& ui, Rect const& rect, Sidebar& sidebar, theme::Theme const& theme)
{
    gui::Response const r = widgets::edge_handle(
        ui, gui::id::make("sidebar-resize"), theme, rect.max.x, rect.min.y + HEADER_HEIGHT, rect.max.y);
    if (r.dragged()) {
        float dx = ui.ctx().input().pointer.delta.x;
        float const scale = gui::state(ui.ctx()).layer_info(ui.layer_id()).transform.scale;
        // The pointer's movement is divided by the layer's scale to match the units of the width:
        // at scale 2, a move of 10 widens the panel by 5. A scale of 0 is passed over, since
        // dividing by it would ruin the width.
        if (scale > 0.0f && scale != 1.0f)
            dx /= scale;
        sidebar.width = std::clamp(sidebar.width + dx, MIN_WIDTH, MAX_WIDTH);
    }
    // True when the drag ends, not while it runs, so a caller can tell the final width from the
    // passing ones.
    return r.drag_stopped();
}

} // namespace wendle_ui::sidebar
