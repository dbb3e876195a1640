// The suggestion entry: a one-line field that asks the plugin's script for
// suggestions once the user pauses typing, lists what the script offers for
// exactly that text in a popover under it, and gives the picked one's value.

#include <algorithm>

#include "gui/interact.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/field.hpp"
#include "wendle_ui/widgets/popover.hpp"
#include "wendle_ui/widgets/row.hpp"

namespace wendle_ui::plugin_view {

namespace suggest_entry {

    /// What the entry keeps between frames in the toolkit's memory.
    struct State {
        std::string text;
        /// The text last asked about.
        std::optional<std::string> asked;
        /// The input time of the last change not asked about yet.
        std::optional<double> changed_at;
        std::optional<std::size_t> lit;
        /// Escape put the list away until the text changes.
        bool hidden = false;
    };

    std::vector<wendle_plugin::view::Suggestion> const* shown_offer(
        Out const& out, std::string const& name, State const& s)
    {
        auto const found = out.offers.find(name);
        if (found == out.offers.end() || s.hidden || !s.asked || found->second.asked != *s.asked
            || found->second.asked != s.text || found->second.suggestions.empty())
            return nullptr;
        return &found->second.suggestions;
    }

} // namespace suggest_entry

std::optional<std::string> suggestion_entry(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Id id,
    std::string const& name, std::string_view hint, std::string_view plugin, Out& out)
{
    using suggest_entry::State;
    gui::Context& ctx = ui.ctx();
    State& s = gui::memory_of(ctx).get_temp_or_insert<State>(id);
    double const now = ctx.input().time;

    std::vector<wendle_plugin::view::Suggestion> const* offer = suggest_entry::shown_offer(out, name, s);
    if (offer && s.lit && *s.lit >= offer->size())
        s.lit.reset();
    std::optional<std::size_t> picked;
    bool const focused = gui::has_focus(ctx, id);
    // Only an active list takes the keys; otherwise they reach the window.
    if (offer && focused) {
        if (gui::consume_key(ctx, {}, gui::Key::ArrowDown))
            s.lit = s.lit ? std::min(*s.lit + 1, offer->size() - 1) : 0;
        if (gui::consume_key(ctx, {}, gui::Key::ArrowUp))
            s.lit = s.lit && *s.lit > 0 ? std::optional(*s.lit - 1) : std::nullopt;
        if (gui::consume_key(ctx, {}, gui::Key::Escape))
            s.hidden = true;
        if (s.lit && gui::consume_key(ctx, {}, gui::Key::Enter))
            picked = s.lit;
    }

    std::string before = s.text;
    widgets::Field field(kit, id, s.text);
    field.hint = hint;
    gui::Response const r = field.show(ui);
    std::optional<std::string> committed;
    if (s.text != before) {
        s.hidden = false;
        s.lit.reset();
        s.changed_at = wendle_shared::utf8::trim(s.text).empty() ? std::nullopt : std::optional(now);
        if (!s.changed_at)
            s.asked.reset();
    }
    if (!picked && r.lost_focus && ctx.input().key_pressed(gui::Key::Enter)) {
        std::string_view const trimmed = wendle_shared::utf8::trim(s.text);
        if (!trimmed.empty())
            committed = std::string(trimmed);
        s = State {};
        gui::request_focus(ctx, id);
    }
    // One question once the pause is long enough; until then one repaint at
    // its end, not a repaint every frame.
    if (s.changed_at) {
        double const waited = now - *s.changed_at;
        if (waited >= SUGGEST_PAUSE) {
            out.typed.emplace_back(name, s.text);
            s.asked = s.text;
            s.changed_at.reset();
        } else {
            ctx.request_repaint_after(SUGGEST_PAUSE - waited);
        }
    }

    offer = suggest_entry::shown_offer(out, name, s);
    if (offer && !picked) {
        bool const any_icon = std::ranges::any_of(*offer, [](auto const& o) { return o.icon.has_value(); });
        widgets::Popover const popover { .theme = kit.theme,
            .id = gui::id::child(id, "popover"),
            .pos = r.rect.left_bottom() + gui::Vec2 { 0.0f, 4.0f },
            .parent = ui.layer_id(),
            .anchor = r.rect,
            .width = std::max(r.rect.width(), 200.0f) };
        auto const popped = popover.show(ctx, [&](gui::ui::Ui& list) -> std::optional<std::size_t> {
            std::optional<std::size_t> clicked;
            for (std::size_t i = 0; i < offer->size(); ++i) {
                wendle_plugin::view::Suggestion const& one = (*offer)[i];
                gui::Id const row = gui::id::child(gui::id::child(id, "row"), i);
                std::optional<icons::Icon> lead;
                if (one.icon)
                    lead = plugin_icon(plugin, *one.icon);
                if (one.view) {
                    // A suggestion's own view shows, but nothing in it acts.
                    gui::Pos2 const top = list.cursor();
                    float const width = list.available_width();
                    draw_card(list, kit, plugin, **one.view);
                    gui::Rect const drawn = gui::Rect::from_min_max(top, { top.x + width, list.cursor().y });
                    gui::Response const hit = list.interact(drawn, row, gui::Sense::click_only());
                    if (s.lit == i)
                        list.painter().rect_stroke(drawn, gui::CornerRadius::same(6), { 1.5f, kit.theme.accent });
                    if (hit.clicked())
                        clicked = i;
                    continue;
                }
                // Rows without an icon keep an icon's room when another row
                // has one, so the texts of one list line up.
                widgets::Row line(kit, one.text);
                if (one.detail)
                    line.detail = widgets::RowDetail { .text = *one.detail, .color = std::nullopt };
                line.lead = lead ? widgets::Lead::of(*lead) : any_icon ? widgets::Lead::blank() : widgets::Lead::none();
                line.selected = s.lit == i;
                gui::Rect const rect = list.allocate_space({ list.available_width(), widgets::ROW_HEIGHT });
                gui::Response const hit = list.interact(rect, row, gui::Sense::click_only());
                widgets::describe(hit, gui::accessibility::Role::Button,
                    line.selected ? std::optional(true) : std::nullopt, one.text);
                line.paint(list, rect, row, hit.hovered);
                if (hit.hovered)
                    ctx.set_cursor_icon(gui::CursorIcon::PointingHand);
                if (hit.clicked())
                    clicked = i;
            }
            return clicked;
        });
        if (popped.inner)
            picked = popped.inner;
        else if (popped.escaped)
            s.hidden = true;
    }

    if (picked && offer && *picked < offer->size()) {
        out.change(name, (*offer)[*picked].value);
        out.put_away.push_back(name);
        s = State {};
        gui::request_focus(ctx, id);
    }
    gui::memory_of(ctx).insert_temp<bool>(
        gui::id::child(id, "listed"), suggest_entry::shown_offer(out, name, s) != nullptr);
    return committed;
}

bool suggestions_listed(gui::Context& ctx, gui::Id id)
{
    return gui::memory_of(ctx).get_copy<bool>(gui::id::child(id, "listed")).value_or(false);
}

} // namespace wendle_ui::plugin_view
