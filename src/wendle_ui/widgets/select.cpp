// Dropdowns: a pill that shows the current choice and opens its list in a
// popover. The popover never closes itself; the control keeps its open flag
// in the context's memory and writes it every frame it is drawn, so a
// dropdown that is not drawn for a while opens again as it was.

#include <algorithm>
#include <cmath>

#include "gui/interact.hpp"
#include "gui/scroll.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/field.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/popover.hpp"
#include "wendle_ui/widgets/row.hpp"

namespace wendle_ui::widgets {

namespace {

    using gui::Color32;
    using gui::CornerRadius;
    using gui::Pos2;
    using gui::Rect;
    using gui::Vec2;
    using Role = gui::accessibility::Role;

    // select_search turns scroll positions into row indexes by dividing by this height, so its
    // rows all have to be this tall. select_with adds up ROW and TALL_ROW to size its list.
    constexpr float ROW = 30.0f;
    constexpr float TALL_ROW = 44.0f;
    constexpr float RULE = 9.0f;
    // The most rows the search list shows at once before it scrolls: 12 rows of 30 make 360.
    constexpr std::size_t MOST_ROWS = 12;

    // State of one dropdown for this frame. `shown` points into the caller's choices and is null
    // when `current` is past their end; `open` already takes this frame's click into account.
    struct Opened {
        gui::Response response;
        Choice const* shown = nullptr;
        bool open = false;
        /// The pill was clicked open this frame.
        bool just_opened = false;
    };

    // The closed control, shared by every dropdown: the widget, what it tells
    // assistive technology, the toggle and the pill.
    Opened closed_pill(Kit const& kit, gui::ui::Ui& ui, Rect const& rect, gui::Id id, std::span<Choice const> choices,
        std::size_t current)
    {
        Opened o;
        o.response = ui.interact(rect, id, gui::Sense::click_only());
        o.shown = current < choices.size() ? &choices[current] : nullptr;
        describe(o.response, Role::ComboBox, std::nullopt, o.shown ? o.shown->label : std::string_view {});
        // The flag is missing until the dropdown has been drawn once, which counts as closed. A
        // click flips it, so the same pill opens and closes the list.
        bool was_open = gui::memory_of(ui.ctx()).get_copy<bool>(gui::id::child(id, "open")).value_or(false);
        o.open = o.response.clicked() ? !was_open : was_open;
        o.just_opened = o.open && !was_open;
        kit.select_pill(ui, rect, o.response, o.shown, o.open);
        return o;
    }

    /// `drawn`: the list was drawn open in this frame.
    void store_open(gui::Context& ctx, gui::Id id, bool drawn, bool open)
    {
        // A pick closes the list after this frame drew it open: without the
        // frame after, it would stay on screen until the next input.
        if (drawn && !open)
            ctx.request_repaint();
        // The key must be the one closed_pill reads, or the next frame would not see what was
        // decided in this one.
        gui::memory_of(ctx).insert_temp<bool>(gui::id::child(id, "open"), open);
    }

    // Where a list of `height` opens from `pill`: below it, or above when it
    // does not fit below and there is more room above.
    float list_top(Rect const& pill, Rect const& content, float height)
    {
        // The 12 is the gap of 4 under the pill plus a margin of 8 at the bottom. With content
        // from 0 to 800, a pill from 700 to 730 and a height of 300, there is 58 below and 700
        // above, so the list opens upwards at 396. If it is too tall for the room above, its top
        // is held 8 below the content's.
        float below = content.max.y - pill.max.y - 12.0f;
        float above = pill.min.y - content.min.y;
        if (height > below && above > below)
            return std::max(pill.min.y - 4.0f - height, content.min.y + 8.0f);
        return pill.max.y + 4.0f;
    }

    // Lines up with the pill's left edge, and moves left when the list would otherwise come closer
    // than 8 to the content's right edge.
    float list_left(Rect const& pill, Rect const& content, float width)
    {
        return std::min(pill.min.x, content.max.x - width - 8.0f);
    }

    // Once one choice in the list has an icon, those without get a blank lead, so that the labels
    // share one left edge. `any_icon` therefore has to be worked out over the whole list, not per
    // row.
    Lead lead_of(Choice const& choice, bool any_icon)
    {
        if (choice.icon)
            return Lead::of(*choice.icon);
        return any_icon ? Lead::blank() : Lead::none();
    }

    // `with_subline` is false for the search list, which counts on equal row heights; there a
    // subline is left out even if the choice has one.
    Row row_of(Kit const& kit, Choice const& choice, bool any_icon, bool selected, bool with_subline)
    {
        Row row(kit, choice.label);
        if (with_subline)
            row.subline = choice.subline;
        if (choice.detail)
            row.detail = RowDetail { *choice.detail, std::nullopt };
        row.lead = lead_of(choice, any_icon);
        row.selected = selected;
        row.hover_look = HoverLook::Menu;
        return row;
    }

    bool is_ascii(std::string_view text)
    {
        return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    }

    bool any_icon(std::span<Choice const> choices)
    {
        return std::any_of(choices.begin(), choices.end(), [](Choice const& c) { return c.icon.has_value(); });
    }

} // namespace

// Returns indexes into `choices`, in their order, not copies. The query is trimmed and lowered and
// may match anywhere in a label: "  LI" finds "Calibri". An empty or blank query matches every
// choice.
std::vector<std::size_t> matching_choices(std::span<Choice const> choices, std::string_view query)
{
    std::string const needle = wendle_shared::unicode::to_lower(wendle_shared::utf8::trim(query));
    bool const ascii_needle = is_ascii(needle);
    // An ASCII label lowers to itself letter by letter, so it is searched in
    // place; others (a Kelvin sign lowers to "k") go through the full mapping.
    auto same = [](char label, char wanted) { return wendle_shared::ascii::lower(label) == wanted; };
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        std::string_view const label = choices[i].label;
        bool const hit = needle.empty()
            || (ascii_needle && is_ascii(label)
                    ? std::search(label.begin(), label.end(), needle.begin(), needle.end(), same) != label.end()
                    : wendle_shared::unicode::to_lower(label).find(needle) != std::string::npos);
        if (hit)
            out.push_back(i);
    }
    return out;
}

// Paints only; the click was handled before the call. Without a choice the pill shows just its
// chevron. The label stops 30 short of the right edge, clear of the chevron, which takes up the
// strip from 19 to 7 before that edge.
void Kit::select_pill(
    gui::ui::Ui& ui, Rect const& rect, gui::Response const& response, Choice const* choice, bool open) const
{
    gui::Painter p = ui.painter();
    p.rect_filled(rect, CornerRadius::same(6), response.hovered || open ? theme.active : theme.hover);
    float x = rect.min.x + 10.0f;
    float cy = rect.center().y;
    if (choice && choice->icon) {
        paint_icon(theme, p, *choice->icon, Rect::from_min_size({ x, cy - 7.0f }, { 14, 14 }), theme.text_muted);
        x += 22.0f;
    }
    if (choice) {
        GalleyRef label
            = styled_label(ui, fonts, choice->label, 13.0f, 500.0f, rect.max.x - 30.0f - x, theme.text, false);
        if (label->char_count() > 0)
            p.galley({ x, cy - label->size().y / 2.0f }, label, theme.text);
    }
    paint_icon(theme, p, icons::Icon::ChevronDown, Rect::from_center_size({ rect.max.x - 13.0f, cy }, { 12, 12 }),
        theme.text_faint);
}

std::optional<std::size_t> Kit::select(
    gui::ui::Ui& ui, Rect const& rect, gui::Id id, std::span<std::string_view const> options, std::size_t current) const
{
    std::vector<Choice> choices(options.size());
    for (std::size_t i = 0; i < options.size(); ++i)
        choices[i].label = options[i];
    return select_with(ui, rect, id, choices, current);
}

namespace {

    // The arrows walk an open list from the current option (from the top
    // when none is); Enter or Space then picks the focused row.
    void move_through_rows(gui::Context& ctx, std::vector<gui::Id> const& rows, std::size_t current)
    {
        if (rows.empty())
            return;
        bool const down = gui::consume_key(ctx, {}, gui::Key::ArrowDown);
        bool const up = !down && gui::consume_key(ctx, {}, gui::Key::ArrowUp);
        if (!down && !up)
            return;
        std::optional<gui::Id> const focused = gui::focused_id(ctx);
        // Right after opening, the focus is usually not on a row, so the first arrow starts from
        // `current`: with 3 current, Down goes to row 4. With neither a focused row nor a valid
        // `current`, `next` stays 0 and both arrows go to the top row.
        auto const at = focused ? std::ranges::find(rows, *focused) : rows.end();
        std::size_t next = 0;
        std::optional<std::size_t> from;
        if (at != rows.end())
            from = static_cast<std::size_t>(at - rows.begin());
        else if (current < rows.size())
            from = current;
        // Stops at the first and last row. The subtraction is guarded because the index is
        // unsigned.
        if (from)
            next = down ? std::min(*from + 1, rows.size() - 1) : (*from == 0 ? 0 : *from - 1);
        gui::request_focus(ctx, rows[next]);
    }

} // namespace

// Sizes the list from its contents, draws it while open, then settles the open flag for the next
// frame. Picking the current option closes the list but returns nothing, so a returned index means
// a real change.
std::optional<std::size_t> Kit::select_with(
    gui::ui::Ui& ui, Rect const& rect, gui::Id id, std::span<Choice const> choices, std::size_t current) const
{
    Opened o = closed_pill(*this, ui, rect, id, choices, current);
    // Kept before `o.open` may be cleared below; store_open needs both to notice that the list was
    // drawn and closed in the same frame.
    bool const drawn = o.open;
    std::optional<std::size_t> picked;
    if (o.open) {
        bool icons = any_icon(choices);
        float widest = 0.0f, rows = 0.0f;
        for (std::size_t i = 0; i < choices.size(); ++i) {
            Choice const& c = choices[i];
            float text = text_width(ui, c.label, 13.0f, 560.0f);
            // A detail sits beside the label and adds to the width with a gap of 14. A subline
            // lies under it, so just the wider of the two counts.
            if (c.detail)
                text += text_width(ui, *c.detail, 11.5f, 500.0f) + 14.0f;
            if (c.subline)
                text = std::max(text, text_width(ui, *c.subline, 11.5f, 450.0f));
            widest = std::max(widest, text);
            rows += c.subline ? TALL_ROW : ROW;
            // The same condition decides where the rule is drawn below; the two must agree, or the
            // measured height would not fit the list. A group mark on the first choice draws
            // nothing.
            if (c.new_group && i > 0)
                rows += RULE;
        }
        // The lead takes 34 with icons and 12 without. The list is at least as wide as the pill
        // until the clamp holds it between 140 and 380.
        float wanted = std::max((icons ? 34.0f : 12.0f) + widest + 30.0f, rect.width());
        float height = rows + 12.0f;
        Rect content = ui.ctx().screen_rect();
        float width = std::clamp(wanted, 140.0f, 380.0f);
        // Leaves 24 of the content's height free. Thirty plain rows come to 912 with their
        // padding; in a content 800 high the limit is 776, so the popover gets a maximum height of
        // 764 and does not grow past it.
        float limit = std::min(height, content.height() - 24.0f);

        Popover popover { .theme = theme, .id = gui::id::child(id, "list") };
        popover.pos = { list_left(rect, content, width), list_top(rect, content, height) };
        popover.parent = ui.layer_id();
        popover.anchor = rect;
        popover.width = width - 12.0f;
        if (rows > limit - 12.0f)
            popover.max_height = limit - 12.0f;
        auto shown = popover.show(ui.ctx(), [&](gui::ui::Ui& list) {
            std::optional<std::size_t> clicked;
            std::vector<gui::Id> rows_shown;
            rows_shown.reserve(choices.size());
            for (std::size_t i = 0; i < choices.size(); ++i) {
                if (choices[i].new_group && i > 0)
                    rule(list, 8.0f);
                gui::Response const r
                    = row_of(*this, choices[i], icons, i == current, true).show_with_trailing(list).response;
                // Ids are gathered in drawing order, so a position here is also an index into
                // `choices`, as move_through_rows assumes when it uses `current`. The arrows are
                // handled after the loop, when the ids are complete.
                rows_shown.push_back(r.id);
                if (r.clicked())
                    clicked = i;
            }
            move_through_rows(list.ctx(), rows_shown, current);
            return clicked;
        });
        picked = shown.inner;
        o.open = !shown.clicked_outside && !shown.escaped && !picked;
    }
    store_open(ui.ctx(), id, drawn, o.open);
    // An empty pick never equals `current`, so it passes through as empty too.
    return picked == current ? std::nullopt : picked;
}

// Like select_with, but with a search field above a scrolling list of fixed height. The query
// lives in the context's memory between frames, and the returned index refers to `choices`, not to
// the filtered list.
std::optional<std::size_t> Kit::select_search(gui::ui::Ui& ui, Rect const& rect, gui::Id id,
    std::span<Choice const> choices, std::size_t current, std::string_view hint) const
{
    Opened o = closed_pill(*this, ui, rect, id, choices, current);
    bool const drawn = o.open;
    std::optional<std::size_t> picked;
    if (o.open) {
        gui::Context& ctx = ui.ctx();
        gui::Id query_id = gui::id::child(id, "query");
        // A fresh opening drops the text of the last search; later frames take up what was typed
        // before.
        std::string query = o.just_opened
            ? std::string {}
            : gui::memory_of(ctx).get_copy<std::string>(query_id).value_or(std::string {});
        std::vector<std::size_t> matches;
        bool icons = any_icon(choices);
        // Sized from all the choices, not from the matches, so the popover keeps its height while
        // typing narrows the list. Five choices give 150 and forty give 360. The lower bound of 1
        // leaves room for the message when there are no choices.
        float area = static_cast<float>(std::clamp<std::size_t>(choices.size(), 1, MOST_ROWS)) * ROW;
        float height = area + 36.0f + 12.0f;
        Rect content = ctx.screen_rect();
        float width = std::max(rect.width(), 280.0f);

        Popover popover { .theme = theme, .id = gui::id::child(id, "list") };
        popover.pos = { list_left(rect, content, width), list_top(rect, content, height) };
        popover.parent = ui.layer_id();
        popover.anchor = rect;
        popover.width = width - 12.0f;
        // Made before the popover is shown, so that the focus can be requested for a field that
        // has yet to be drawn in this frame.
        gui::Id field_id = gui::id::child(query_id, "field");
        gui::Id rows_id = gui::id::child(id, "rows");
        if (o.just_opened) {
            gui::request_focus(ctx, field_id);
            // The search starts empty, so every choice matches and the current
            // one sits at its own index.
            float p = current < choices.size() ? static_cast<float>(current) : 0.0f;
            // Leaves six rows above the current one: index 20 scrolls to 14 * 30 = 420 and appears
            // seventh of the twelve in view. The first six choices need no scrolling.
            gui::ScrollArea::scroll_to(ctx, rows_id, { 0.0f, std::max(p - 6.0f, 0.0f) * ROW });
        }
        auto shown = popover.show(ctx, [&](gui::ui::Ui& list) -> std::optional<std::size_t> {
            Field field(*this, field_id, query);
            field.icon = icons::Icon::Search;
            field.hint = hint;
            gui::Response typed = field.show(list);
            // Must follow the field's show, which edits `query` in place; the rows then reflect
            // this frame's typing.
            matches = matching_choices(choices, query);
            // Enter takes the first match. Losing the focus is not enough, since a click elsewhere
            // does that too. The early return skips the rows, as the pick closes the list.
            if (typed.lost_focus && ctx.input().key_pressed(gui::Key::Enter) && !matches.empty())
                return matches.front();
            list.add_space(6.0f);
            if (matches.empty()) {
                // Takes the same height as the list would, so the popover does not shrink when
                // nothing matches.
                Rect empty = list.allocate_space({ list.available_width(), area });
                GalleyRef none = styled_label(
                    list, fonts, "None has that name.", 13.0f, 450.0f, empty.width() - 24.0f, theme.text_faint, false);
                list.painter().galley(
                    { empty.min.x + 12.0f, empty.min.y + (ROW - none->size().y) / 2.0f }, none, theme.text_faint);
                return std::nullopt;
            }
            std::optional<std::size_t> clicked;
            gui::ScrollArea(rows_id).max_height(area).show(list, [&](gui::ui::Ui& rows) {
                // Only the rows in sight are laid out; the rest only take room.
                float top = rows.cursor().y;
                Rect clip = rows.clip_rect();
                // Scrolled by 420 with 360 in view, the rows run from 14 up to but not including
                // 26. The clamp comes before the cast because a negative or huge float has no
                // valid value as an index.
                auto first = static_cast<std::size_t>(std::clamp((clip.min.y - top) / ROW, 0.0f, 1e9f));
                auto last = static_cast<std::size_t>(std::clamp(std::ceil((clip.max.y - top) / ROW), 0.0f, 1e9f));
                // Capped first, because the clamp on the next line needs its lower bound to be no
                // greater than its upper one. This matters when typing shortens the list while it
                // is scrolled far down.
                first = std::min(first, matches.size());
                last = std::clamp(last, first, matches.size());
                if (first > 0)
                    rows.add_space(static_cast<float>(first) * ROW);
                for (std::size_t k = first; k < last; ++k) {
                    // `k` counts matches and `i` counts choices. The comparison with `current` and
                    // the result both need `i`.
                    std::size_t i = matches[k];
                    if (row_of(*this, choices[i], icons, i == current, false)
                            .show_with_trailing(rows)
                            .response.clicked())
                        clicked = i;
                }
                // Room, not a cursor move, so the scroll area counts the rows below.
                if (last < matches.size())
                    rows.allocate_space({ 1.0f, static_cast<float>(matches.size() - last) * ROW });
            });
            // Fills the space that few matches leave: three rows in an area of 360 leave 270.
            float rest = std::max(area - static_cast<float>(matches.size()) * ROW, 0.0f);
            if (rest > 0.0f)
                list.allocate_space({ 1.0f, std::round(rest * 32.0f) / 32.0f });
            return clicked;
        });
        picked = shown.inner;
        o.open = !shown.clicked_outside && !shown.escaped && !picked;
        // Stored after the popover has run, as the field may have changed the text. The string is
        // moved away, so nothing may read it after this.
        gui::memory_of(ctx).insert_temp<std::string>(query_id, std::move(query));
    }
    store_open(ui.ctx(), id, drawn, o.open);
    return picked == current ? std::nullopt : picked;
}

} // namespace wendle_ui::widgets
