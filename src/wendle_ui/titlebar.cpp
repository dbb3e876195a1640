/*
 * Works out where everything in the window's top bar goes, draws it anew each frame and gathers
 * the user's clicks into one list of actions for the caller. The rectangles are computed first,
 * then the drag area is laid down, then the buttons and the search field are drawn over it. The
 * layout is plain arithmetic on the bar's rectangle and the button counts, and index i of a
 * rectangle list belongs to index i of the matching tool list. The layout and the search field's
 * place are kept in the context's memory; search_at reads the latter back.
 */
#include "wendle_ui/titlebar.hpp"

#include <algorithm>

#include "gui/interact.hpp"
#include "wendle_ui/backdrop.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/tip.hpp"
#include "wendle_ui/window.hpp"

namespace wendle_ui::titlebar {

namespace {

    using gui::accessibility::Role;

    /// The system's own window buttons sit in the bar's leftmost points.
    constexpr float SYSTEM_BUTTONS = 78.0f;
    constexpr float BUTTON = 26.0f;
    // The step from one button to the next: 26 points of button and 2 of gap.
    constexpr float PITCH = 28.0f;
    // A search field that would be narrower than this is left out, and the plugin rows with it.
    constexpr float LEAST_FIELD = 180.0f;
    constexpr char const* SEARCH_TEXT = "Search notes and commands";

    gui::Id named(char const* name)
    {
        return gui::id::make(name);
    }

    // The side is part of the id, so the first button of each row, both at index 0, keeps its own
    // interaction state.
    gui::Id slot_id(gui::ui::Ui const& ui, Side side, std::size_t index)
    {
        return gui::id::child(gui::id::child(ui.make_id("titlebar-slot"), side == Side::Left ? 1 : 0), index);
    }

    // `left` is an edge but `center` is a middle: a centre of 20 gives a button from 7 to 33.
    gui::Rect button_at(float left, float center)
    {
        return gui::Rect::from_min_size({ left, center - BUTTON / 2.0f }, { BUTTON, BUTTON });
    }

    gui::Color32 bar_fill(gui::Context& ctx, theme::Theme const& theme)
    {
        return backdrop::fill(ctx, backdrop::Surface::Bars, theme.tab_bar);
    }

    /// Where a menu opens for a button: at the pointer, else under the button.
    gui::Pos2 menu_point(gui::Context& ctx, gui::Rect const& button, float row_center)
    {
        if (auto pos = ctx.input().pointer.latest_pos)
            return *pos;
        return { button.center().x, row_center + BUTTON / 2.0f };
    }

    void sidebar_button(
        gui::ui::Ui& ui, widgets::Kit const& kit, Bar const& bar, gui::Rect const& rect, std::vector<Action>& out)
    {
        gui::Response r = icon_button(ui, kit.theme, rect, ui.make_id("titlebar-sidebar"), icons::Icon::Sidebar);
        // The text is handed over as a function, so the string is put together only if the tip
        // asks for it.
        widgets::Tip::tip_lazy(r, kit, [&] {
            std::string text = bar.sidebar_shown ? "Hide sidebar" : "Show sidebar";
            if (bar.sidebar_keys)
                text += " (" + *bar.sidebar_keys + ")";
            return text;
        });
        if (r.clicked())
            out.emplace_back(action::ToggleSidebar {});
    }

    // Called after the button's own fill and icon are painted, so that the pill lies on top of
    // them.
    void paint_badge(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Rect const& button, std::uint32_t count)
    {
        std::optional<std::string> text = badge_text(count);
        if (!text)
            return;
        GalleyRef label = styled_label(ui, kit.fonts, *text, 9.0f, 650.0f, 24.0f, kit.theme.on_accent, false);
        // A label 5 points wide would ask for 12 and gets 14, which keeps the pill wider than its
        // height of 13; a label 11 wide gets 18.
        float const width = std::max(label->size().x + 7.0f, 14.0f);
        // The pill hangs on the button's right edge and grows leftwards: whatever its width, it
        // ends 3 points past that edge.
        gui::Rect const pill
            = gui::Rect::from_min_size({ button.max.x - width + 3.0f, button.min.y + 2.0f }, { width, 13.0f });
        gui::Painter p = ui.painter();
        p.rect_filled(pill, gui::CornerRadius::same(6), kit.theme.accent);
        p.galley(pill.center() - label->size() / 2.0f, label, kit.theme.on_accent);
    }

    // Needs `bar.panels` to be set, as it is read without a test. `show` keeps to this, since the
    // layout makes a rectangle for this button only when `bar.panels` has a value.
    void panels_button(
        gui::ui::Ui& ui, widgets::Kit const& kit, Bar const& bar, gui::Rect const& rect, std::vector<Action>& out)
    {
        theme::Theme const& theme = kit.theme;
        gui::Response r = ui.interact(rect, ui.make_id("titlebar-panels"), gui::Sense::click_only());
        widgets::describe(r, Role::Button, std::nullopt, "All panels");
        if (!bar.picker_open)
            widgets::Tip::tip(r, kit, "All panels");
        bool const shown = *bar.panels;
        std::optional<gui::Color32> fill;
        gui::Color32 icon = theme.text_muted;
        // The first state that holds decides the look: a shown side panel wins over an open
        // picker, and that over hovering.
        if (shown) {
            fill = theme.accent_soft;
            icon = theme.accent;
        } else if (bar.picker_open) {
            fill = theme.active;
            icon = theme.heading;
        } else if (r.hovered) {
            fill = theme.hover;
            icon = theme.heading;
        }
        gui::Painter p = ui.painter();
        if (fill)
            p.rect_filled(rect, gui::CornerRadius::same(6), *fill);
        widgets::paint_icon(theme, p, icons::Icon::PanelRight, rect, icon);
        if (bar.panels_badge)
            paint_badge(ui, kit, rect, *bar.panels_badge);
        if (r.clicked())
            out.emplace_back(action::Panels { rect });
    }

    void search_field(
        gui::ui::Ui& ui, widgets::Kit const& kit, Bar const& bar, gui::Rect const& rect, std::vector<Action>& out)
    {
        gui::Context& ctx = ui.ctx();
        theme::Theme const& theme = kit.theme;
        gui::Response r = ui.interact(rect, ui.make_id("titlebar-palette"), gui::Sense::click_only());
        widgets::describe(r, Role::Button, std::nullopt, SEARCH_TEXT);
        if (r.hovered)
            ctx.set_cursor_icon(gui::output::CursorIcon::PointingHand);
        // 0 is the resting look and 1 the highlighted one; an open palette keeps the highlight
        // after the pointer has left. The fill, the border and the ink are all mixed by this one
        // value, so they change together.
        float const t
            = gui::animate_bool(ctx, ui.make_id("titlebar-palette-hover"), bar.palette_open || r.hovered, 0.1f);

        gui::Painter p = ui.painter();
        p.rect_filled(rect, gui::CornerRadius::same(6), gui::color::mix(theme.hover, theme.active, 0.5f * t));
        p.rect_stroke(rect, gui::CornerRadius::same(6),
            { 1.0f, gui::color::mix(theme.border, theme.text_faint, 0.6f * t) }, gui::StrokeKind::Inside);
        gui::Color32 const ink = gui::color::mix(theme.text_faint, theme.text_muted, t);
        float const cy = rect.center().y;
        widgets::paint_icon(theme, p, icons::Icon::Search,
            gui::Rect::from_center_size({ rect.min.x + 16.0f, cy }, { 14.0f, 14.0f }), ink);
        // The text may run to 10 points before the field's right edge or, with a shortcut, to 8
        // points before the place `key_hint` returns. The hint is therefore drawn before the text
        // is measured.
        float text_end = rect.max.x - 10.0f;
        if (bar.palette_keys)
            text_end = kit.key_hint(ui, *bar.palette_keys, rect.max.x - 5.0f, cy) - 8.0f;
        // The text starts 30 points in, clear of the icon, which spans 9 to 23. A field from 348
        // to 852 without a hint leaves 842 - 348 - 30 = 464; the floor of 10 keeps the width
        // positive beside a very long hint.
        float const room = std::max(text_end - rect.min.x - 30.0f, 10.0f);
        GalleyRef text = styled_label(ui, kit.fonts, SEARCH_TEXT, 13.5f, 400.0f, room, ink, false);
        p.galley({ rect.min.x + 30.0f, cy - text->size().y / 2.0f }, text, ink);
        if (r.clicked())
            out.emplace_back(action::OpenPalette {});
    }

    void plugin_row(gui::ui::Ui& ui, widgets::Kit const& kit, std::span<Tool const> tools,
        std::span<gui::Rect const> rects, Side side, float row_center, std::vector<Action>& out)
    {
        // Stops at the shorter list, so a tool without a rectangle is neither drawn nor reported.
        for (std::size_t i = 0; i < tools.size() && i < rects.size(); ++i) {
            gui::Response r = tool_button(ui, kit, rects[i], slot_id(ui, side, i), tools[i]);
            if (r.clicked())
                out.emplace_back(action::Slot { side, i });
            if (r.secondary_clicked())
                out.emplace_back(action::SlotMenu { side, i, menu_point(ui.ctx(), rects[i], row_center) });
        }
    }

} // namespace

std::optional<std::string> badge_text(std::uint32_t count)
{
    if (count == 0)
        return std::nullopt;
    if (count > 9)
        return "9+";
    return std::to_string(count);
}

Layout layout(gui::Rect const& rect, std::optional<float> buttons_center, bool panels, std::size_t pinned,
    std::size_t left, std::size_t right)
{
    Layout l;
    layout_into(l, rect, buttons_center, panels, pinned, left, right);
    return l;
}

// `l` may still hold an earlier frame's result, so each part is reset or overwritten before the
// early return below can leave. The right-hand buttons are placed first, from the edge inwards,
// and the search field with its plugin rows gets what remains.
void layout_into(Layout& l, gui::Rect const& rect, std::optional<float> buttons_center, bool panels, std::size_t pinned,
    std::size_t left, std::size_t right)
{
    l.panels.reset();
    l.search.reset();
    l.left.clear();
    l.right.clear();
    l.row_center = rect.center().y;
    if (buttons_center) {
        float const c = rect.min.y + *buttons_center;
        // The system's centre is taken only if a whole button fits around it. In a bar from 0 to
        // 40 a centre of 14 gives a button from 1 to 27 and is used; a centre of 10 would start at
        // -3, so the row stays at 20.
        if (c - BUTTON / 2.0f >= rect.min.y && c + BUTTON / 2.0f <= rect.max.y)
            l.row_center = c;
    }
    l.drag = gui::Rect::from_min_max({ rect.min.x + SYSTEM_BUTTONS, rect.min.y }, rect.max);
    l.sidebar = button_at(rect.min.x + 86.0f, l.row_center);

    // The right edge of the next button to place; each button placed moves it left by PITCH.
    float cursor = rect.max.x - 8.0f;
    if (panels) {
        l.panels = button_at(cursor - BUTTON, l.row_center);
        cursor -= PITCH;
    }
    l.pinned.resize(pinned);
    // Counting down puts the last pinned tool rightmost, so the list reads from left to right.
    // Entries kept from an earlier frame are all overwritten here.
    for (std::size_t i = pinned; i-- > 0;) {
        l.pinned[i] = button_at(cursor - BUTTON, l.row_center);
        cursor -= PITCH;
    }

    // After a button, `cursor` already lies 2 points left of it, and 2 more make a gap of 4.
    // Without any button there is nothing to keep clear of.
    float const right_limit = panels || pinned > 0 ? cursor - 2.0f : cursor;
    float const left_limit = rect.min.x + 120.0f;
    // A row needs one step per button and 4 points towards the field: two buttons take 60, an
    // empty row takes nothing.
    auto row_room = [](std::size_t n) { return n > 0 ? PITCH * static_cast<float>(n) + 4.0f : 0.0f; };
    float const lw = row_room(left);
    float const rw = row_room(right);
    // For a bar from 0 to 1200 with the panels button, two pinned tools and one left plugin,
    // `right_limit` is 1106 and the room is 1106 - 120 - 16 - 32 = 938, so the field gets 42
    // percent of the bar, 504. In a tight bar the room wins over the lower bound of 260.
    float const room = std::max(0.0f, right_limit - left_limit - 16.0f - lw - rw);
    float const width = std::min(std::clamp(rect.width() * 0.42f, 260.0f, 620.0f), room);
    // Leaving here keeps `search` unset and both plugin lists empty, while the pinned and panels
    // buttons already have their places.
    if (width < LEAST_FIELD)
        return;

    float const low = left_limit + 8.0f + lw;
    float const high = right_limit - 8.0f - rw - width;
    // Centred on the whole bar unless a neighbour is in the way: in the example above 600 - 252 =
    // 348 lies between 160 and 594. As the width is at most the room, `high` can drop below `low`
    // only by rounding; `max` then keeps the bounds in the order std::clamp requires.
    float const x = std::clamp(rect.center().x - width / 2.0f, low, std::max(high, low));
    // The field follows the row downwards but does not rise above the bar's middle, and the plugin
    // buttons take their centre from the field.
    float const top = std::max(l.row_center, rect.center().y) - BUTTON / 2.0f;
    gui::Rect const field = gui::Rect::from_min_size({ x, top }, { width, BUTTON });
    l.search = field;
    // `left - i` counts steps away from the field, so index 0 is the outermost. A single button
    // beside a field starting at 348 spans 318 to 344.
    for (std::size_t i = 0; i < left; ++i)
        l.left.push_back(button_at(field.min.x - 2.0f - PITCH * static_cast<float>(left - i), field.center().y));
    for (std::size_t i = 0; i < right; ++i)
        l.right.push_back(button_at(field.max.x + 4.0f + PITCH * static_cast<float>(i), field.center().y));
}

// The id has to be steady between frames and different for each tool, since the button's
// interaction and its card both rest on it.
gui::Response tool_button(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Rect const& rect, gui::Id id, Tool const& tool)
{
    theme::Theme const& theme = kit.theme;
    gui::Response r = ui.interact(rect, id, gui::Sense::click_only());
    widgets::describe(r, Role::Button, tool.active, tool.label);
    std::optional<gui::Color32> fill;
    // A tool's own colour holds at rest; the active and hovered looks replace it with the theme's.
    gui::Color32 icon = tool.color.value_or(theme.text_muted);
    if (tool.active) {
        fill = theme.accent_soft;
        icon = theme.accent;
    } else if (r.hovered) {
        fill = theme.hover;
        icon = theme.heading;
    }
    gui::Painter p = ui.painter();
    if (fill)
        p.rect_filled(rect, gui::CornerRadius::same(6), *fill);
    widgets::paint_icon(theme, p, tool.icon, rect, icon);
    if (tool.badge)
        paint_badge(ui, kit, rect, *tool.badge);

    // A button gets either the tip or the card: without a card that shows something, the label is
    // the fallback.
    if (!tool.card || !tool.card->shows()) {
        widgets::Tip::tip(r, kit, tool.label);
        return r;
    }
    widgets::CardContent const& content = *tool.card;
    widgets::HoverCard card { std::nullopt, kit, gui::id::child(id, "card"), rect, 324.0f, 12.0f, true, true,
        content.side };
    // Called on each frame with the current hover state, not just when hovering begins, so the
    // card also learns that the pointer has left.
    card.show_in(ui.ctx(), r.hovered, [&](gui::ui::Ui& inner) {
        inner.set_width(300.0f);
        content.draw(inner, kit);
    });
    return r;
}

std::vector<Action> show(gui::ui::Ui& ui, gui::Rect const& rect, Bar const& bar, widgets::Kit const& kit)
{
    gui::Context& ctx = ui.ctx();
    std::vector<Action> out;
    gui::Painter p = ui.painter();
    p.rect_filled(rect, gui::CornerRadius {}, bar_fill(ctx, kit.theme));
    p.hline(rect.min.x, rect.max.x, rect.max.y - 0.5f, { 1.0f, kit.theme.border });

    // Kept in the context so that a steady frame lays the bar out in place.
    Layout& l = gui::memory_of(ctx).get_temp_or_insert<Layout>(named("titlebar-layout"));
    layout_into(l, rect, window::buttons_center(ctx), bar.panels.has_value(), bar.pinned.size(), bar.left.size(),
        bar.right.size());
    // First, so that every button made after it on top takes its own clicks.
    window_drag_area(ui, l.drag, ui.make_id("titlebar-drag"));
    // A bar too narrow for them all (a large zoom, a small window) leaves
    // out what would be drawn past its end or over the sidebar's button.
    bool const sidebar_fits = l.sidebar.max.x <= rect.max.x;
    // The sidebar button ends 112 points into the bar, so beside it a button has to start at 114
    // or later.
    auto fits = [&](gui::Rect const& r) { return r.min.x >= (sidebar_fits ? l.sidebar.max.x : rect.min.x) + 2.0f; };
    if (sidebar_fits)
        sidebar_button(ui, kit, bar, l.sidebar, out);
    if (l.panels && fits(*l.panels))
        panels_button(ui, kit, bar, *l.panels, out);
    for (std::size_t i = bar.pinned.size(); i-- > 0;) {
        gui::Rect const& r = l.pinned[i];
        if (!fits(r))
            continue;
        // The id and the actions use the place in `bar.pinned`, so a button skipped for lack of
        // room does not shift the others.
        gui::Response resp = tool_button(ui, kit, r, gui::id::child(ui.make_id("titlebar-tool"), i), bar.pinned[i]);
        if (resp.clicked())
            out.emplace_back(action::Tool { i });
        if (resp.secondary_clicked())
            out.emplace_back(action::ToolMenu { i, menu_point(ctx, r, l.row_center) });
    }

    std::optional<std::pair<gui::Rect, gui::Rect>> published;
    if (l.search) {
        search_field(ui, kit, bar, *l.search, out);
        plugin_row(ui, kit, bar.left, l.left, Side::Left, l.row_center, out);
        plugin_row(ui, kit, bar.right, l.right, Side::Right, l.row_center, out);
        published = std::pair { rect, *l.search };
    }
    // Written even when empty, so that a field dropped in a narrower window also clears the place
    // an earlier frame published.
    gui::memory_of(ctx).insert_temp(named("titlebar-search-at"), published);
    return out;
}

std::optional<std::pair<gui::Rect, gui::Rect>> search_at(gui::Context& ctx)
{
    using Stored = std::optional<std::pair<gui::Rect, gui::Rect>>;
    // The name and the type have to match what `show` inserts. Nothing stored and a stored empty
    // optional both come out as nothing.
    if (Stored const* stored = gui::memory_of(ctx).get<Stored>(gui::id::make("titlebar-search-at")))
        return *stored;
    return std::nullopt;
}

} // namespace wendle_ui::titlebar
