/*
 * Keeps the list of side panels and draws what surrounds the one on screen: its header, the picker
 * and the resize edge. The registry starts from a fixed table and holds the built-in bodies in a
 * second array, so a built-in panel that was displaced can return with its body. In each pass the
 * header reports clicks and the switcher's rect, which can serve as the picker's anchor, and the
 * picker gives back one outcome without touching the registry. The two also share the id
 * "side-panel-switch", by which the picker tests and returns the keyboard focus. Between passes,
 * gui memory holds the pass in which the picker was last drawn.
 */
#include "wendle_ui/side_panel.hpp"

#include <algorithm>

#include "gui/interact.hpp"
#include "gui/memory.hpp"
#include "gui/ui_state.hpp"
#include "wendle_ui/backdrop.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/titlebar.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/paint.hpp"
#include "wendle_ui/widgets/popover.hpp"
#include "wendle_ui/widgets/row.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::side_panel {

namespace {

    using gui::Pos2;
    using gui::Rect;
    using gui::Vec2;

    // Views over string literals, which live as long as the program; `built_in` copies them into
    // the strings an entry owns.
    struct BuiltIn {
        std::string_view id;
        std::string_view title;
        icons::Icon icon;
        std::string_view toggle;
    };

    // The order is relied on: `m_built_in_bodies` is indexed by position in this table, and
    // `unregister` takes index 4 for the notifications panel. A row added or moved has to be
    // matched in both.
    BuiltIn const BUILT_IN[] = {
        { "properties", "Properties", icons::Icon::General, "toggle_properties" },
        { "links", "Links", icons::Icon::Link, "toggle_links" },
        { "outline", "Outline", icons::Icon::List, "toggle_outline" },
        { "history", "History", icons::Icon::Clock, "toggle_history" },
        { "notices", "Notifications", icons::Icon::Bell, "toggle_notices" },
    };

    // The missing owner is what marks an entry as built-in, both for `set_built_in_body` and for
    // the picker's plugin heading. The body stays null until one is set.
    PanelEntry built_in(BuiltIn const& b)
    {
        return PanelEntry { std::nullopt, std::string(b.id), std::string(b.title), std::string(b.toggle), std::nullopt,
            b.icon, nullptr };
    }

    // The frame's measures, in points from the panel's edges.
    constexpr float SWITCH_LEFT = 8.0f;
    constexpr float SWITCH_HEIGHT = 30.0f;
    constexpr float SWITCH_ROUNDING = 9.0f;
    // This and `TITLE_LEFT` count from the switcher's left edge and `CHEVRON_CENTRE` from its
    // right edge, while `CLOSE_CENTRE` counts from the panel's right edge.
    constexpr float ICON_CENTRE = 17.0f;
    constexpr float TITLE_LEFT = 32.0f;
    constexpr float CHEVRON_CENTRE = 14.0f;
    constexpr float CLOSE_CENTRE = 24.0f;
    constexpr float CLOSE_SIDE = 24.0f;
    /// The least room the title is written in, cut with "…".
    constexpr float TITLE_LEAST = 24.0f;

    // The picker's outer width: its content and a 6-point margin each side.
    constexpr float PICKER_OUTER = PICKER_WIDTH + 12.0f;
    constexpr float PICKER_GAP = 6.0f;
    constexpr float EDGE_KEEP = 8.0f;

    gui::Id picker_id()
    {
        return gui::id::make("panel-picker");
    }

    // The pass in which the picker was last drawn: a picker not drawn in the
    // pass before is opening now.
    bool opening(gui::Context& ctx)
    {
        // If the last mark is pass 41, a call in pass 42 gives false (42 < 42) and one in pass 50
        // gives true (42 < 50). The mark is rewritten on each call, so a second call in the same
        // pass gives false: ask once and keep the answer.
        gui::Id mark = gui::id::child(picker_id(), "shown-pass");
        gui::Memory& memory = gui::memory_of(ctx);
        std::optional<std::uint64_t> last = memory.get_copy<std::uint64_t>(mark);
        std::uint64_t now = ctx.cumulative_pass_nr();
        memory.insert_temp<std::uint64_t>(mark, now);
        return !last || *last + 1 < now;
    }

} // namespace

PanelRegistry::PanelRegistry()
{
    for (BuiltIn const& b : BUILT_IN)
        m_entries.push_back(built_in(b));
}

bool PanelRegistry::set_built_in_body(std::string_view id, std::shared_ptr<Panel> body)
{
    auto const at = std::ranges::find(BUILT_IN, id, &BuiltIn::id);
    if (at == std::end(BUILT_IN))
        return false;
    // Stored even while a registered panel stands in the entry's place, so that `unregister` can
    // hand the body back later. The entry, where there is one, shares ownership with this slot.
    std::shared_ptr<Panel>& kept = m_built_in_bodies[static_cast<std::size_t>(at - std::begin(BUILT_IN))];
    kept = std::move(body);
    // Not into a registered panel that took the notifications panel's place.
    auto entry = std::ranges::find_if(m_entries, [&](PanelEntry const& e) { return e.id == id && !e.owner; });
    if (entry != m_entries.end())
        entry->body = kept;
    return true;
}

// "notices" is left out: a registered panel may take over that entry, which is why `unregister`
// has a special case for it.
bool PanelRegistry::reserved(std::string_view id)
{
    return id == "properties" || id == "links" || id == "outline" || id == "history";
}

bool PanelRegistry::register_panel(
    std::string id, std::string title, std::optional<std::string> owner, icons::Icon icon, std::shared_ptr<Panel> body)
{
    if (reserved(id))
        return false;
    // Built while `id` still holds its text, since the append below moves it away. The id "tags"
    // gives "panel.toggle.tags".
    std::string toggle = "panel.toggle." + id;
    auto it = std::ranges::find_if(m_entries, [&](PanelEntry const& e) { return e.id == id; });
    if (it != m_entries.end()) {
        it->title = std::move(title);
        it->toggle = std::move(toggle);
        it->owner = std::move(owner);
        it->icon = icon;
        it->body = std::move(body);
        return true;
    }
    m_entries.push_back(PanelEntry {
        std::nullopt, std::move(id), std::move(title), std::move(toggle), std::move(owner), icon, std::move(body) });
    return true;
}

bool PanelRegistry::set_badge(std::string_view id, std::optional<std::uint32_t> count)
{
    auto it = std::ranges::find_if(m_entries, [id](PanelEntry const& e) { return e.id == id; });
    if (it == m_entries.end())
        return false;
    // An empty optional does not compare equal to 0, so none falls through to `count`, which is
    // none as well.
    it->badge = count == 0u ? std::nullopt : count;
    return true;
}

void PanelRegistry::unregister(std::string_view id)
{
    if (reserved(id))
        return;
    auto first = std::ranges::find_if(m_entries, [id](PanelEntry const& e) { return e.id == id; });
    if (first == m_entries.end())
        return;
    bool const notices = id == "notices";
    // The notifications panel itself stays: its toggle command and the title
    // bar's badge keep naming it.
    if (notices && !first->owner)
        return;
    // Kept as an index because the erase invalidates iterators. It belongs to the first match, so
    // nothing before it is removed and it still marks the same spot afterwards.
    auto place = first - m_entries.begin();
    std::erase_if(m_entries, [id](PanelEntry const& e) { return e.id == id; });
    if (notices) {
        // Made afresh from the table, so the title, icon and toggle are the built-in ones again
        // and the replaced entry's badge is dropped.
        PanelEntry back = built_in(BUILT_IN[4]);
        back.body = m_built_in_bodies[4];
        m_entries.insert(m_entries.begin() + place, std::move(back));
    }
}

// The pointer leads into `m_entries`, so it must not be kept across a call that registers or
// unregisters a panel.
PanelEntry const* PanelRegistry::get(std::string_view id) const
{
    auto it = std::ranges::find_if(m_entries, [id](PanelEntry const& e) { return e.id == id; });
    return it == m_entries.end() ? nullptr : &*it;
}

Framed frame(gui::ui::Ui& ui, Rect const& panel, PanelEntry const& shown, bool picker_open, widgets::Kit const& kit)
{
    theme::Theme const& theme = kit.theme;
    gui::Painter p = ui.painter();

    gui::Color32 const fill = backdrop::fill(ui.ctx(), backdrop::Surface::Panel, theme.chrome);
    p.rect_filled(panel, gui::CornerRadius::same(0), fill);
    p.line_segment(
        { panel.min.x + 0.5f, panel.min.y }, { panel.min.x + 0.5f, panel.max.y }, gui::Stroke { 1.0f, theme.border });

    float middle = panel.min.y + HEADER_HEIGHT / 2.0f;
    Rect close_rect = Rect::from_center_size({ panel.max.x - CLOSE_CENTRE, middle }, { CLOSE_SIDE, CLOSE_SIDE });
    float title_room = std::max(panel.width() - 110.0f, 0.0f);
    // Too narrow for a few letters, the title is left to the switcher's
    // name; narrower still, the chevron goes, then the icon: never under
    // the close button.
    bool const titled = title_room >= TITLE_LEAST;
    // Laid out even when too narrow to be painted; its width then counts as 0 below.
    GalleyRef title = styled_label(ui, kit.fonts, shown.title, 13.0f, 600.0f, title_room, theme.heading, false);
    float title_width = titled ? std::min(title->size().x, title_room) : 0.0f;
    // This comes to the panel's width less 48. At 240 points the title may take 130, so the
    // switcher needs at most 190 of the 192 there are. At 100 the title is gone and the switcher
    // is 52 wide, which keeps the icon but not the chevron; at 70 it is 22 wide and shows neither.
    float const switch_room = std::max(close_rect.min.x - 4.0f - (panel.min.x + SWITCH_LEFT), 0.0f);
    float const switch_width = std::min(title_width + 60.0f, switch_room);
    bool const chevron = switch_width >= 60.0f;
    bool const icon = switch_width >= 32.0f;

    Rect switcher = Rect::from_min_size(
        { panel.min.x + SWITCH_LEFT, middle - SWITCH_HEIGHT / 2.0f }, { switch_width, SWITCH_HEIGHT });
    // The interaction comes before the painting, because the fill and the chevron's colour depend
    // on this pass's hover.
    gui::Response sw = ui.interact(switcher, gui::id::make("side-panel-switch"), gui::Sense::click_only());
    widgets::describe(sw, gui::accessibility::Role::Button, std::nullopt, shown.title);
    bool lit = sw.hovered || picker_open;
    if (picker_open)
        p.rect_filled(switcher, gui::CornerRadius::same(SWITCH_ROUNDING), theme.active);
    else if (sw.hovered)
        p.rect_filled(switcher, gui::CornerRadius::same(SWITCH_ROUNDING), theme.hover);
    if (sw.hovered)
        ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);

    if (icon)
        widgets::paint_icon(theme, p, shown.icon,
            Rect::from_center_size({ switcher.min.x + ICON_CENTRE, middle }, { 16.0f, 16.0f }), theme.accent);
    if (titled)
        p.galley({ switcher.min.x + TITLE_LEFT, middle - title->size().y / 2.0f }, title, theme.heading);
    if (chevron)
        widgets::paint_icon(theme, p, icons::Icon::ChevronDown,
            Rect::from_center_size({ switcher.max.x - CHEVRON_CENTRE, middle }, { 10.0f, 10.0f }),
            lit ? theme.text : theme.text_faint);
    if (!picker_open)
        widgets::Tip::tip(sw, kit, "Switch panel");

    gui::Response close = icon_button(ui, theme, close_rect, gui::id::make("side-panel-close"), icons::Icon::Close);
    widgets::Tip::tip(close, kit, "Close");

    Rect body { { panel.min.x, panel.min.y + HEADER_HEIGHT }, panel.max };
    return Framed { sw.clicked(), switcher, body, close.clicked() };
}

float picker_left(float left, Rect const& content)
{
    // With content from 0 to 1000 and an outer width of 280, the left edge goes no further than
    // 712: a switcher at 760 gives 712, one at 300 stays. The minimum side is applied last, so in
    // content too narrow for both margins the picker keeps the left one and runs over on the
    // right.
    float x = std::min(left, content.max.x - EDGE_KEEP - PICKER_OUTER);
    return std::max(x, content.min.x + EDGE_KEEP);
}

Picked picker(gui::Context& ctx, Rect const& anchor, std::span<PanelEntry const> entries,
    std::span<std::optional<std::string> const> shortcuts, std::span<std::string const> pinned, std::string_view shown,
    widgets::Kit const& kit)
{
    bool just_opened = opening(ctx);
    bool picked_with_keys = false;
    widgets::Popover const popover {
        .theme = kit.theme,
        .id = picker_id(),
        .pos = { picker_left(anchor.min.x, ctx.screen_rect()), anchor.max.y + PICKER_GAP },
        .pivot = gui::Align2::left_top(),
        .parent = std::nullopt,
        .anchor = anchor,
        .width = PICKER_WIDTH,
        .max_height = std::nullopt,
        .gap = 0.0f,
        .margin = 6,
        .radius = 10,
    };

    auto popped = popover.show(ctx, [&](gui::ui::Ui& ui) -> Picked {
        Picked picked;
        std::optional<gui::Id> first_row;
        std::optional<gui::Id> shown_row;
        bool keys_inside = false;
        kit.caption_inset(ui, "PANELS", 8.0f);
        bool plugins_begun = false;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            PanelEntry const& entry = entries[i];
            // The heading goes above the first entry with an owner, once. Any entry without an
            // owner that came later would be listed under it too, so the built-in ones are
            // expected first.
            if (entry.owner && !plugins_begun) {
                plugins_begun = true;
                kit.rule(ui, 0.0f);
                kit.caption_inset(ui, "FROM PLUGINS", 8.0f);
            }
            bool is_pinned = std::ranges::find(pinned, entry.id) != pinned.end();
            // `shortcuts` may be shorter than `entries`; rows past its end simply have no
            // shortcut.
            std::optional<std::string> const* shortcut = i < shortcuts.size() ? &shortcuts[i] : nullptr;
            widgets::Row row(kit, entry.title);
            row.lead = widgets::Lead::of(entry.icon);
            if (shortcut && *shortcut && !(*shortcut)->empty())
                row.detail = widgets::RowDetail { **shortcut, std::nullopt };
            // The count its button would carry, pinned or not.
            std::optional<std::string> const badge = entry.badge ? titlebar::badge_text(*entry.badge) : std::nullopt;
            if (badge) {
                // A badge is carried by the row's detail, so a row without a shortcut gets an
                // empty one to hold it.
                if (!row.detail)
                    row.detail = widgets::RowDetail { "", std::nullopt };
                row.detail->then = *badge;
                row.detail->then_color = kit.theme.accent;
            }
            row.trailing = icons::Icon::Pin;
            row.trailing_shown = is_pinned;
            row.trailing_tip = is_pinned ? "Unpin from the tab bar" : "Pin to the tab bar";
            row.selected = entry.id == shown;
            row.hover_look = widgets::HoverLook::Menu;
            widgets::RowShown r = row.show_with_trailing(ui);
            if (!first_row)
                first_row = r.response.id;
            if (row.selected)
                shown_row = r.response.id;
            // The pin button has an id of its own under the row's, so both are tested: focus on
            // either counts as being in the list.
            keys_inside
                = keys_inside || r.response.has_focus || gui::has_focus(ctx, gui::id::child(r.response.id, "trailing"));
            // The first outcome stands, but the loop goes on so that the remaining rows are still
            // drawn.
            if (picked.kind != Picked::Kind::Nothing)
                continue;
            // Tested before the row itself, so a click on the pin is never taken as a request to
            // show the panel.
            if (r.trailing_clicked)
                picked = Picked::pin(entry.id, !is_pinned);
            else if (r.response.clicked())
                picked = Picked::show(entry.id);
        }
        // Opened from the keyboard, the keys go on into the list at the panel
        // on screen, so Enter there shows another without reaching for the mouse.
        if (just_opened && gui::has_focus(ctx, gui::id::make("side-panel-switch"))) {
            // Falls back to the first row when the panel on screen is not among the entries; with
            // no entries the focus stays where it is.
            if (std::optional<gui::Id> target = shown_row ? shown_row : first_row)
                gui::request_focus(ctx, *target);
        }
        picked_with_keys = keys_inside;
        return picked;
    });
    Picked picked = popped.inner;
    // A row's outcome takes precedence over a dismissal in the same pass. After a pin the focus is
    // not moved, so several panels can be pinned in a row.
    if (picked.kind == Picked::Kind::Nothing && (popped.clicked_outside || popped.escaped))
        picked = Picked::close();
    // The list goes away: keys that were in it go back to the switcher.
    if (picked_with_keys && (picked.kind == Picked::Kind::Show || picked.kind == Picked::Kind::Close))
        gui::request_focus(ctx, gui::id::make("side-panel-switch"));
    return picked;
}

bool resize_handle(gui::ui::Ui& ui, Rect const& panel, float& width, theme::Theme const& theme)
{
    gui::Response r = widgets::edge_handle(
        ui, gui::id::make("side-panel-resize"), theme, panel.min.x + 1.0f, panel.min.y, panel.max.y);
    // The pass in which the drag stops is included, so its last movement still counts.
    if (r.dragged() || r.drag_stopped()) {
        float scale = gui::state(ui.ctx()).layer_info(ui.layer_id()).transform.scale;
        // Brings the movement into the layer's own points: at scale 2 a drag of 10 changes the
        // width by 5. A scale of zero or below is not divided by.
        float dx = scale > 0.0f ? r.drag_delta.x / scale : r.drag_delta.x;
        // The edge is on the left: moving it left widens the panel.
        width = std::clamp(width - dx, MIN_WIDTH, MAX_WIDTH);
    }
    // The width changes all through the drag, but true comes only at its end, the moment for a
    // caller to store it.
    return r.drag_stopped();
}

} // namespace wendle_ui::side_panel
