/*
 * Draws the tab strip of one group and turns what the pointer does there into a list of requests,
 * without changing a tab itself. `show` decides how many tabs fit and where, then lets `show_tab`,
 * `take_drop` and `more_button` draw their parts and append to the same list. Indices in the
 * requests refer to the tabs as passed in for this frame. A drag outlives a frame through the
 * toolkit's memory, which keeps the grab offset and the payload under ids made from the tab's own
 * id.
 */
#include "wendle_ui/tabs.hpp"

#include <algorithm>
#include <cassert>
#include <string>

#include "gui/interact.hpp"
#include "wendle_ui/backdrop.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::tabs {

namespace {

    using gui::accessibility::Role;

    constexpr float TAB_GAP = 2.0f;
    constexpr float SLOT_HEIGHT = 30.0f;
    /// How far above and below the strip a dragged tab still reorders.
    constexpr float BAND = 16.0f;
    /// The least width a tab shows its close button in, beside its icon.
    constexpr float CLOSE_LEAST = 56.0f;
    /// The least room its title is written in, cut with "…".
    constexpr float TITLE_LEAST = 18.0f;
    /// The least width a tab is shown at; narrower, a strip shows its tabs
    /// only in the list of the "+N" button.
    constexpr float TAB_LEAST = 36.0f;

    // The group's key is part of the id, so the strips of several groups can be drawn in one
    // window without sharing widget state.
    gui::Id strip_id(std::string_view name, std::uint64_t group)
    {
        return gui::id::child(gui::id::make(name), group);
    }

    /// The strip and the dragged tabs' drop zone share one hover widget.
    gui::Response strip_widget(gui::ui::Ui& ui, gui::Rect const& rect, std::uint64_t group)
    {
        return ui.interact(rect, strip_id("tabs-strip", group), gui::Sense::hover());
    }

    void paint_background(gui::ui::Ui& ui, gui::Rect const& rect, theme::Theme const& theme)
    {
        gui::Color32 const fill = backdrop::fill(ui.ctx(), backdrop::Surface::Bars, theme.tab_bar);
        gui::Painter p = ui.painter();
        p.rect_filled(rect, gui::CornerRadius {}, fill);
        // Half a point up from the edge, so the line of width 1 lies wholly inside the strip.
        p.hline(rect.min.x, rect.max.x, rect.max.y - 0.5f, { 1.0f, theme.border });
    }

    /// Everything one tab needs from the strip around it.
    struct Slots {
        // One rectangle per shown tab: `rects[s]` belongs to the tab at `start + s`. It is
        // borrowed from `show` and valid only during that call.
        std::span<gui::Rect const> rects;
        std::size_t start = 0;
        gui::Rect strip;
        // An index into all of the group's tabs, not into the slots.
        std::optional<std::size_t> active;
        bool focused = false;
        std::uint64_t group = 0;
    };

    bool in_band(gui::Rect const& strip, gui::Pos2 p)
    {
        // Only the height is generous: for a strip from 0 to 36 the band runs from -16 to 52, but
        // past the left or right end a tab has left it.
        return p.x >= strip.min.x && p.x <= strip.max.x && p.y >= strip.min.y - BAND && p.y <= strip.max.y + BAND;
    }

    struct Look {
        std::optional<gui::Color32> fill;
        std::optional<gui::Color32> outline;
        gui::Color32 title;
        gui::Color32 icon;
    };

    // The cases go from strongest to weakest and the first that fits wins, so an active tab looks
    // the same whether hovered or not. In a group without focus it gets a fainter fill and no
    // outline.
    Look look_of(theme::Theme const& theme, TabInfo const& tab, bool active, bool focused, bool hot)
    {
        gui::Color32 c = tab.color.value_or(theme.accent);
        Look look;
        if (active && focused)
            look = { theme::scaled(c, 0.16f), theme::scaled(c, 0.5f), theme.heading, theme.accent };
        else if (active)
            look = { theme::scaled(c, 0.07f), std::nullopt, theme.text, theme.text_muted };
        else if (hot)
            look = { theme.hover, std::nullopt, theme.text, theme.text_faint };
        else
            look = { std::nullopt, std::nullopt, theme.text_muted, theme.text_faint };
        // A tab's own colour replaces the icon colour of whichever case was chosen.
        if (tab.color)
            look.icon = *tab.color;
        return look;
    }

    void paint_tab(gui::ui::Ui& ui, gui::Painter& p, widgets::Kit const& kit, TabInfo const& tab, gui::Rect const& r,
        Look const& look, bool active)
    {
        if (look.fill)
            p.rect_filled(r, gui::CornerRadius::same(6), *look.fill);
        if (look.outline)
            p.rect_stroke(r, gui::CornerRadius::same(6), { 1.0f, *look.outline }, gui::StrokeKind::Inside);
        float const cy = r.center().y;
        widgets::paint_icon(
            kit.theme, p, tab.icon, gui::Rect::from_center_size({ r.min.x + 18.0f, cy }, { 16.0f, 16.0f }), look.icon);
        // A tab too narrow for a few letters beside its icon and its close
        // button shows the icon alone, the title in its tip.
        if (tab.title.empty() || r.width() - 60.0f < TITLE_LEAST)
            return;
        // The 60 taken off is 32 up to the title's start and 28 for the close button's side. A tab
        // 78 wide leaves exactly `TITLE_LEAST`; one 77 wide has already returned above.
        GalleyRef title = styled_label(
            ui, kit.fonts, tab.title, 13.0f, active ? 560.0f : 480.0f, r.width() - 60.0f, look.title, tab.preview);
        p.galley({ r.min.x + 32.0f, cy - title->size().y / 2.0f }, title, look.title);
    }

    // Without a pointer position the menu is placed at the middle of the tab's bottom edge.
    gui::Pos2 menu_point(gui::Context& ctx, gui::Rect const& r)
    {
        if (auto pos = ctx.input().pointer.latest_pos)
            return *pos;
        return { r.center().x, r.max.y };
    }

    /// Draws the tab at `index` (shown in slot `slot`) and appends its requests.
    void show_tab(gui::ui::Ui& ui, widgets::Kit const& kit, std::span<TabInfo const> tabs, std::size_t index,
        Slots const& slots, bool& swapped, std::vector<Action>& out)
    {
        gui::Context& ctx = ui.ctx();
        TabInfo const& tab = tabs[index];
        // `index` must be that of a shown tab, at least `slots.start`, or this subtraction wraps
        // around.
        std::size_t const slot = index - slots.start;
        gui::Rect const home = slots.rects[slot];
        // Made from the tab's id, not its index, so a drag stays with its tab after a swap has
        // changed the index.
        gui::Id const id = tab_id(tab.id);
        // With no active tab the optional is empty and equals no index.
        bool const active = slots.active == index;

        gui::Response r = ui.interact(home, id, gui::Sense::click_and_drag());
        widgets::describe(r, Role::Tab, active, tab.title);
        if (tab.detail) {
            widgets::Tip::tip_lazy(r, kit, [&] { return std::string(tab.title) + "\n" + std::string(*tab.detail); });
        } else {
            widgets::Tip::tip(r, kit, tab.title);
        }

        std::optional<gui::Pos2> const pointer = ctx.input().pointer.latest_pos;
        gui::Id const grab_id = gui::id::child(id, "grab");
        // Remembers how far into the tab it was gripped, so that it doesn't jump under the
        // pointer. Gripped 30 in, with the pointer now at 200, its left edge is drawn at 170.
        if (r.drag_started() && pointer)
            gui::memory_of(ctx).insert_temp<float>(grab_id, pointer->x - home.min.x);
        bool const dragged = r.dragged();
        bool const banded = dragged && pointer && in_band(slots.strip, *pointer);

        gui::Rect shown = home;
        gui::Painter painter = ui.painter();
        if (banded) {
            // Half the tab's width stands in when no grip was stored.
            float grab = gui::memory_of(ctx).get_copy<float>(grab_id).value_or(home.width() / 2.0f);
            float lo = slots.rects.front().min.x;
            // `std::clamp` needs its lower bound to be no greater than its upper one, and with a
            // single slot rounding could put the difference just below `lo`.
            float hi = std::max(lo, slots.rects.back().max.x - home.width());
            shown = home.translate({ std::clamp(pointer->x - grab, lo, hi) - home.min.x, 0.0f });
            // A layer of its own with the whole screen as clip, so the tab is drawn above its
            // neighbours and isn't cut at the strip's edge. Only the drawing moves; the tab is
            // still hit-tested at `home`.
            gui::LayerId lifted { gui::Order::Middle, strip_id("tab-lifted", slots.group) };
            painter = ctx.layer_painter(lifted).with_clip_rect(ctx.screen_rect());
            // The looks are translucent: the lifted tab carries the strip's
            // ground with it so the tab it passes over doesn't show through.
            painter.rect_filled(shown, gui::CornerRadius::same(6), kit.theme.tab_bar);
        }

        paint_tab(
            ui, painter, kit, tab, shown, look_of(kit.theme, tab, active, slots.focused, r.hovered || dragged), active);

        gui::Rect const spot = gui::Rect::from_center_size({ home.max.x - 15.0f, home.center().y }, { 20.0f, 20.0f });
        bool const in_spot = pointer && spot.contains(*pointer) && r.contains_pointer;
        // Only a tab with room for it beside its icon has a close button.
        bool const roomy = home.width() >= CLOSE_LEAST;
        // An unsaved tab keeps its dot until the pointer is on the very spot, where the button
        // takes its place; other tabs show the button as soon as they are active or hovered. A tab
        // in the band shows neither, since the spot stays at `home`.
        bool const close_shown = roomy && !banded && (in_spot || ((active || r.hovered || dragged) && !tab.dirty));
        if (close_shown) {
            gui::Response close = icon_button(ui, kit.theme, spot, gui::id::child(id, "close"), icons::Icon::Close);
            widgets::describe(close, Role::Button, std::nullopt, "Close");
            if (close.clicked())
                out.emplace_back(action::Close { index });
        } else if (tab.dirty && !banded) {
            painter.circle_filled(spot.center(), 3.5f, kit.theme.text_muted);
        }

        // Starting a drag activates the tab too. One condition covers both, so a frame gives at
        // most one such request per tab.
        if (r.clicked() || r.drag_started())
            out.emplace_back(action::Activate { index });
        // Carries the id because the strip that receives the tab may belong to another group,
        // where this index means nothing.
        if (r.drag_started())
            gui::set_drag_payload(r, TabDrag { tab.id });
        // `active` is the state before this frame's requests: a first click on an inactive preview
        // tab only activates it, and a later single click keeps it.
        if (tab.preview && (r.double_clicked() || (r.clicked() && active)))
            out.emplace_back(action::Keep { index });
        if (r.middle_clicked())
            out.emplace_back(action::Close { index });
        if (r.secondary_clicked())
            out.emplace_back(action::Menu { index, menu_point(ctx, home) });

        if (!dragged || !pointer)
            return;
        // Outside the band the tab stays drawn in its slot, a ghost follows the pointer, and no
        // reordering is asked for.
        if (!banded) {
            kit.drag_ghost(ui, gui::id::make("tab-drag-ghost"), tab.icon, tab.color.value_or(kit.theme.accent),
                pointer->x, pointer->y, tab.title);
            return;
        }
        // One swap a frame for the whole strip: a second would use indices that the first has made
        // stale.
        if (swapped)
            return;
        // Swaps once the pointer passes the neighbour's middle. With slots at 0 to 100 and 102 to
        // 202, the first tab moves right beyond 152 and then moves back only below 50, so it
        // doesn't flip to and fro. A long drag goes one place a frame, and never past the shown
        // slots.
        if (slot + 1 < slots.rects.size() && pointer->x > slots.rects[slot + 1].center().x) {
            out.emplace_back(action::Swap { index, index + 1 });
            swapped = true;
        } else if (slot > 0 && pointer->x < slots.rects[slot - 1].center().x) {
            out.emplace_back(action::Swap { index, index - 1 });
            swapped = true;
        }
    }

    // Tells a tab dragged within its own strip, which `show_tab` reorders by swaps, from one that
    // comes from elsewhere.
    bool own_tab(std::span<TabInfo const> tabs, std::uint64_t id)
    {
        return std::any_of(tabs.begin(), tabs.end(), [&](TabInfo const& t) { return t.id == id; });
    }

    /// A tab of another group carried over the strip: the insertion mark, and
    /// `TakeIn` when it is let go here.
    void take_drop(gui::ui::Ui& ui, gui::Response const& strip, std::span<TabInfo const> tabs, Slots const& slots,
        theme::Theme const& theme, std::vector<Action>& out)
    {
        auto payload = gui::dnd_hover_payload<TabDrag>(strip);
        std::optional<gui::Pos2> pointer = ui.ctx().input().pointer.latest_pos;
        // Unlike reordering, a drop needs the pointer in the strip itself, without the band around
        // it.
        if (!payload || own_tab(tabs, payload->id) || !pointer || !slots.strip.contains(*pointer))
            return;
        // Counts the slots whose middle lies left of the pointer, which is the slot to insert
        // before. With middles at 50, 152 and 254, a pointer at 160 gives 2; one beyond them all
        // gives 3, the end.
        std::size_t t = 0;
        for (gui::Rect const& r : slots.rects)
            t += r.center().x < pointer->x ? 1 : 0;
        // The mark's place when no tab is shown. Otherwise it stands in the gap before slot `t`,
        // or just after the last slot.
        float x = slots.strip.min.x + 10.0f;
        if (t < slots.rects.size())
            x = slots.rects[t].min.x - 1.0f;
        else if (!slots.rects.empty())
            x = slots.rects.back().max.x + 2.0f;
        gui::Painter p = ui.painter();
        float const cy = slots.strip.center().y;
        p.rect_filled(slots.strip, gui::CornerRadius {}, theme::scaled(theme.accent, 0.05f));
        p.vline(x, cy - 12.0f, cy + 12.0f, { 2.0f, theme.accent });
        // Reached only after the checks above, so letting go of one of the group's own tabs never
        // gives a `TakeIn`. `start` turns the slot into an index among all the tabs.
        if (auto dropped = gui::dnd_release_payload<TabDrag>(strip))
            out.emplace_back(action::TakeIn { dropped->id, slots.start + t });
    }

    /// The "+N" button after the last shown slot; gives its rectangle.
    gui::Rect more_button(gui::ui::Ui& ui, widgets::Kit const& kit, float left, float top, float right,
        std::size_t hidden, Group const& group, std::vector<Action>& out)
    {
        theme::Theme const& theme = kit.theme;
        std::string const text = "+" + std::to_string(hidden);
        // Measured unbounded: the count is never cut, the button is as wide
        // as it and its chevron need, and no wider than the strip leaves.
        float const text_width = kit.text_width(ui, text, 13.0f, 560.0f);
        // The 32 holds 9 before the count, 7 between it and the chevron, the chevron's 10 and 6
        // after it. A count 20 wide asks for 52; the outer `max` gives 0 instead of a negative
        // width when `left` is already past `right`.
        float const width = std::max(std::min(text_width + 32.0f, right - left), 0.0f);
        gui::Rect const r = gui::Rect::from_min_size({ left, top }, { width, SLOT_HEIGHT });
        gui::Response resp = ui.interact(r, strip_id("tabs-more", group.key), gui::Sense::click_only());
        widgets::describe(resp, Role::Button, std::nullopt, "Every tab here");
        if (!group.list_open)
            widgets::Tip::tip(resp, kit, "Every tab here");
        bool const hot = group.list_open || resp.hovered;
        gui::Painter p = ui.painter();
        p.rect_filled(r, gui::CornerRadius::same(6), hot ? theme.hover : theme::scaled(theme.hover, 0.5f));
        p.rect_stroke(r, gui::CornerRadius::same(6), { 1.0f, theme.border }, gui::StrokeKind::Inside);
        gui::Color32 const ink = hot ? theme.heading : theme.text_muted;
        float const cy = r.center().y;
        // Too narrow for the count and the chevron side by side: the
        // chevron alone, in the middle.
        if (width >= text_width + 32.0f) {
            // One more than the measured width, so that rounding doesn't cut the count.
            GalleyRef label = styled_label(ui, kit.fonts, text, 13.0f, 560.0f, text_width + 1.0f, ink, false);
            p.galley({ r.min.x + 9.0f, cy - label->size().y / 2.0f }, label, ink);
            widgets::paint_icon(theme, p, icons::Icon::ChevronDown,
                gui::Rect::from_center_size({ r.max.x - 11.0f, cy }, { 10.0f, 10.0f }), ink);
        } else {
            widgets::paint_icon(
                theme, p, icons::Icon::ChevronDown, gui::Rect::from_center_size(r.center(), { 10.0f, 10.0f }), ink);
        }
        gui::Pos2 const point { r.min.x, r.max.y + 6.0f };
        // While the list is open, the point is sent again in each frame without a click, so the
        // application can keep the list under a button that has moved. A click sends the toggle
        // alone.
        if (resp.clicked())
            out.emplace_back(action::ToggleList { point });
        else if (group.list_open)
            out.emplace_back(action::ListAt { point });
        // The caller needs the right edge to place what follows.
        return r;
    }

} // namespace

gui::Id tab_id(std::uint64_t tab)
{
    // Made once and shared by all tabs; each id is then a child of it.
    static gui::Id const base = gui::id::make("tab");
    return gui::id::child(base, tab);
}

std::vector<Action> show(
    gui::ui::Ui& ui, gui::Rect const& rect, std::span<TabInfo const> tabs, Group const& group, widgets::Kit const& kit)
{
    // Whoever calls this must keep the index in range, as it is used further down to read the
    // active tab's id.
    assert((!group.active || *group.active < tabs.size()) && "the active tab must be one of the group's tabs");
    std::vector<Action> out;
    gui::Context& ctx = ui.ctx();
    paint_background(ui, rect, kit.theme);
    gui::Response const strip = strip_widget(ui, rect, group.key);

    // An overflowing strip gives every shown tab one width, so only a strip
    // that might fit needs its titles measured.
    // Kept from strip to strip: a steady frame asks for no memory.
    thread_local std::vector<float> natural;
    // `Slots` holds a span over this vector, so it must not be resized between building the slots
    // and the last use of them.
    thread_local std::vector<gui::Rect> rects;
    // Stays empty when the strip surely overflows, so the widths in it may be read only when
    // `f.overflow` is false.
    natural.clear();
    Fit f;
    if (surely_overflows(tabs.size(), rect.width())) {
        f = overflowing(tabs.size(), rect.width());
    } else {
        natural.resize(tabs.size());
        for (std::size_t i = 0; i < tabs.size(); ++i)
            natural[i] = natural_width(kit.text_width(ui, tabs[i].title, 13.0f, 500.0f));
        f = fit(natural, rect.width());
    }

    // The index of the first shown tab. It stays 0 when everything fits, and then slots and
    // indices are the same.
    std::size_t start = 0;
    if (f.overflow) {
        std::optional<std::uint64_t> active_id;
        if (group.active)
            active_id = tabs[*group.active].id;
        auto pointer = ctx.input().pointer.latest_pos;
        start = window_start(
            ctx, group.key, tabs.size(), f.shown, group.active, active_id, pointer && rect.contains(*pointer));
    }

    // A strip too narrow for one tab keeps them all in its list.
    if (f.overflow && f.width < TAB_LEAST)
        f.shown = 0;
    float const top = rect.center().y - SLOT_HEIGHT / 2.0f;
    // Fills the vector anew and reuses its storage once that is large enough.
    rects.assign(f.shown, gui::Rect {});
    float x = rect.min.x + STRIP_INSET;
    for (std::size_t s = 0; s < f.shown; ++s) {
        // A fitting strip scales each tab's own width: 120 at a scale of 0.8 gives 96, and the
        // next tab starts 98 further on.
        float w = f.overflow ? f.width : natural[start + s] * f.scale;
        rects[s] = gui::Rect::from_min_size({ x, top }, { w, SLOT_HEIGHT });
        x += w + TAB_GAP;
    }

    // Built by position, so the order of the fields in `Slots` matters.
    Slots const slots { rects, start, rect, group.active, group.focused, group.key };
    bool swapped = false;
    for (std::size_t s = 0; s < f.shown; ++s)
        show_tab(ui, kit, tabs, start + s, slots, swapped, out);
    // After the tabs, so that the tint and the insertion mark are painted over them.
    take_drop(ui, strip, tabs, slots, kit.theme, out);

    // `x` already includes the gap after the last slot. With 6 of 20 tabs shown the button reads
    // "+14", and the next one starts a gap after it.
    if (f.shown < tabs.size())
        x = more_button(ui, kit, x, top, rect.max.x, tabs.size() - f.shown, group, out).max.x + TAB_GAP;
    gui::Rect const plus = gui::Rect::from_min_size({ x, top }, { SLOT_HEIGHT, SLOT_HEIGHT });
    // Left out altogether unless it fits whole.
    if (plus.max.x <= rect.max.x) {
        gui::Response r = icon_button(ui, kit.theme, plus, strip_id("tabs-new", group.key), icons::Icon::Plus);
        widgets::Tip::tip(r, kit, "New note");
        if (r.clicked())
            out.emplace_back(action::NewNote {});
    }
    return out;
}

} // namespace wendle_ui::tabs
