/*
 * Draws a group's tabs as a searchable popover and reports at most one request a frame.
 * `TabList::show` filters the rows by the text typed so far, applies the keys to the highlight,
 * then draws the find field and one `tab_row` per match, whose results move the highlight or
 * become the outcome. The highlight is an index into the filtered rows, not a tab's id, so it is
 * reset whenever the text changes. Text typed in one frame narrows the rows from the next frame
 * on.
 */
#include "wendle_ui/tab_list.hpp"

#include <algorithm>
#include <cmath>

#include "gui/interact.hpp"
#include "gui/scroll.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/field.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/picking.hpp"
#include "wendle_ui/widgets/popover.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::tab_list {

namespace {

    using gui::accessibility::Role;

    constexpr float ROW = 32.0f;
    // The inner width; with `MARGIN` on both sides the popover is 340 wide, the figure `place`
    // reckons with.
    constexpr float WIDTH = 324.0f;
    constexpr std::uint8_t MARGIN = 8;
    /// A click outside this soon after opening is the one that opened the list.
    constexpr double OUTSIDE_GRACE = 0.15;

    /// `text` lower-cased one character at a time, so that no character's
    /// mapping depends on its neighbours.
    std::string lower_each(std::string_view text)
    {
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            auto const lead = static_cast<unsigned char>(text[i]);
            if (lead < 0x80) {
                out.push_back(wendle_shared::ascii::lower(text[i]));
                ++i;
                continue;
            }
            // The lead byte tells how long a UTF-8 character is: 0xC3 starts two bytes, 0xE2
            // three, 0xF0 four. A stray continuation byte counts as one, so the loop moves on in
            // each round.
            std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            // Keeps a character cut off at the end of the text within the text.
            len = std::min(len, text.size() - i);
            out += wendle_shared::unicode::to_lower(text.substr(i, len));
            i += len;
        }
        return out;
    }

    std::string_view trim(std::string_view text)
    {
        auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
        while (!text.empty() && blank(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && blank(text.back()))
            text.remove_suffix(1);
        return text;
    }

    // Splits at ASCII blanks and lower-cases the pieces, as `has_word` needs them: "  Foo bar "
    // gives "foo" and "bar", a blank text gives no words.
    std::vector<std::string> words_of(std::string_view text)
    {
        std::vector<std::string> words;
        text = trim(text);
        while (!text.empty()) {
            std::size_t end = 0;
            // `trim` on a single byte serves as the test for a blank. The text starts with a
            // non-blank here, so `end` reaches at least 1 and the outer loop ends.
            while (end < text.size() && trim(text.substr(end, 1)).size() == 1)
                ++end;
            words.push_back(lower_each(text.substr(0, end)));
            text = trim(text.substr(end));
        }
        return words;
    }

    /// The least scrolling of the enclosing scroll area that shows `rect`;
    /// the toolkit's scroll area makes itself the accessibility parent of its
    /// content region, which is how a row finds it.
    void scroll_into_view(gui::ui::Ui& ui, gui::Rect const& rect)
    {
        std::optional<gui::Id> area = ui.access_parent();
        gui::Rect const view = ui.clip_rect();
        if (!area || view.is_empty())
            return;
        float delta = 0.0f;
        // The top edge is checked first, so a row that sticks out at both ends is lined up by its
        // top. In a view from 100 to 400, a row from 390 to 422 gives a delta of 22.
        if (rect.min.y < view.min.y)
            delta = rect.min.y - view.min.y;
        else if (rect.max.y > view.max.y)
            delta = rect.max.y - view.max.y;
        if (delta == 0.0f)
            return;
        gui::Context& ctx = ui.ctx();
        gui::Vec2 offset = gui::ScrollArea::offset_of(ctx, *area);
        gui::ScrollArea::scroll_to(ctx, *area, { offset.x, offset.y + delta });
        // The row already has its place in this frame, so another frame is needed to show it at
        // the new offset.
        ctx.request_repaint();
    }

    bool pointer_moved(gui::Context& ctx)
    {
        for (auto const& event : ctx.input().events())
            if (std::holds_alternative<gui::input::PointerMovedEvent>(event))
                return true;
        return false;
    }

} // namespace

bool has_word(std::string_view text, std::string_view word)
{
    // Only `text` is lower-cased here; `word` must come in lower case, as from `words_of`. In
    // "Readme", "read" is found and "Read" is not.
    if (word.empty())
        return true;
    return lower_each(text).find(word) != std::string::npos;
}

// The pointers lead into `rows` and last only as long as its storage. The words may stand in any
// order and inside longer words, but one text must hold them all: with title "notes" and folder
// "work", "notes work" finds nothing.
std::vector<TabRow const*> find(std::span<TabRow const> rows, std::string_view words)
{
    std::vector<std::string> const wanted = words_of(words);
    std::vector<TabRow const*> out;
    for (TabRow const& row : rows) {
        auto in = [&](std::optional<std::string_view> text) {
            return text && std::all_of(wanted.begin(), wanted.end(), [&](auto const& w) { return has_word(*text, w); });
        };
        if (wanted.empty() || in(row.title) || in(row.detail))
            out.push_back(&row);
    }
    return out;
}

Placement place(gui::Rect const& content, gui::Pos2 anchor, std::size_t shown_rows)
{
    // The limit on the left is applied last, so it wins in a window too narrow for both. In
    // content from 0 to 1000, an anchor at 900 is moved to 1000 - 8 - 340 = 652.
    float const x = std::max(std::min(anchor.x, content.max.x - 8.0f - (WIDTH + 2.0f * MARGIN)), content.min.x + 8.0f);
    float const room = std::clamp(content.max.y - anchor.y - 120.0f, 96.0f, 460.0f);
    // Whole rows only, so that no row is cut at the bottom: 460 of room gives 14 rows or 448, and
    // the least room of 96 gives 3.
    float const most = std::floor(room / ROW) * ROW;
    // An empty result still gets the height of one row, which holds the note that nothing was
    // found.
    float const rows = static_cast<float>(std::max<std::size_t>(shown_rows, 1)) * ROW;
    return { { x, anchor.y }, std::min(rows, most) };
}

TabList TabList::open(std::uint64_t group, gui::Pos2 anchor, double now)
{
    // `focus_find` and `reveal` keep their defaults of true, so the first `show` focuses the field
    // and scrolls to the highlight.
    TabList list;
    list.group = group;
    list.anchor = anchor;
    list.opened = now;
    return list;
}

RowResult tab_row(gui::ui::Ui& ui, widgets::Kit const& kit, TabRow const& row, bool highlighted, bool reveal)
{
    gui::Context& ctx = ui.ctx();
    theme::Theme const& theme = kit.theme;
    auto [rect, r] = ui.allocate_exact_size({ ui.available_width(), ROW }, gui::Sense::click_only());
    widgets::describe(r, Role::ListItem, highlighted, row.title);
    if (row.detail)
        gui::name(ctx, r.id, row.title, *row.detail);
    if (reveal)
        scroll_into_view(ui, rect);

    float const cy = rect.center().y;
    gui::Rect const spot = gui::Rect::from_center_size({ rect.max.x - 15.0f, cy }, { 20.0f, 20.0f });
    std::optional<gui::Pos2> const pointer = ctx.input().pointer.latest_pos;
    // Found from the rectangle rather than from `r.hovered`, so the row stays hot, and its close
    // button drawn, while the pointer is on the button.
    bool const in_spot = pointer && r.contains_pointer && spot.contains(*pointer);
    bool const hot = highlighted || r.hovered || in_spot;

    gui::Painter p = ui.painter();
    gui::Color32 const c = row.color.value_or(theme.accent);
    if (hot)
        p.rect_filled(rect, gui::CornerRadius::same(6), theme.hover);
    if (row.active) {
        p.rect_filled(rect, gui::CornerRadius::same(6), theme::scaled(c, 0.12f));
        p.rect_filled(gui::Rect::from_min_size(rect.min, { 2.5f, ROW }), gui::CornerRadius::same(1), c);
    }
    gui::Color32 const icon = row.color ? *row.color : row.active ? theme.accent : theme.text_faint;
    widgets::paint_icon(
        theme, p, row.icon, gui::Rect::from_center_size({ rect.min.x + 16.0f, cy }, { 16.0f, 16.0f }), icon);

    // Leaves 32 for the icon on the left and 32 for the close button on the right. A row 324 wide
    // has 260 for text, of which a title with a folder beside it takes at most 182.
    float const text_room = rect.width() - 64.0f;
    gui::Color32 const ink = row.active ? theme.heading : theme.text;
    GalleyRef title = styled_label(ui, kit.fonts, row.title, 13.5f, row.active ? 560.0f : 460.0f,
        text_room * (row.detail ? 0.7f : 1.0f), ink, false);
    p.galley({ rect.min.x + 32.0f, cy - title->size().y / 2.0f }, title, ink);
    // Depends on the width the title really took, so the title has to be laid out first. The
    // folder is left out rather than squeezed into 24 or less.
    float const detail_room = text_room - title->size().x - 10.0f;
    if (row.detail && detail_room > 24.0f) {
        GalleyRef detail
            = styled_label(ui, kit.fonts, *row.detail, 11.5f, 450.0f, detail_room, theme.text_faint, false);
        p.galley(
            { rect.min.x + 32.0f + title->size().x + 10.0f, cy - detail->size().y / 2.0f }, detail, theme.text_faint);
    }

    if (hot) {
        // Tied to the tab's id, not to the row's position, so the button keeps its identity when
        // filtering moves the row.
        gui::Id const close_id = gui::id::child(gui::id::make("tab-list-close"), row.id);
        gui::Response close = icon_button(ui, theme, spot, close_id, icons::Icon::Close);
        widgets::Tip::tip(close, kit, "Close");
        // Returns before the row's own click is looked at, so closing a tab never picks it as
        // well.
        if (close.clicked())
            return RowResult::Close;
    } else if (row.dirty) {
        p.circle_filled(spot.center(), 3.5f, theme.text_muted);
    }

    // A click in a frame in which the pointer also moved is still a click.
    if (r.clicked())
        return RowResult::Clicked;
    // A pointer resting on a row leaves the highlight where the keys put it.
    if (!highlighted && r.hovered && pointer_moved(ctx))
        return RowResult::Pointed;
    if (r.hovered)
        ctx.set_cursor_icon(gui::output::CursorIcon::PointingHand);
    return RowResult::Nothing;
}

Shown TabList::show(gui::Context& ctx, std::span<TabRow const> rows, widgets::Kit const& kit, double now)
{
    std::vector<TabRow const*> const shown = tab_list::find(rows, find);
    std::size_t current = 0;
    // Without a selection the highlight starts at the active tab, or at the first row when the
    // filter hides that tab.
    if (selection) {
        current = *selection;
    } else {
        auto active = std::find_if(shown.begin(), shown.end(), [](TabRow const* r) { return r->active; });
        current = active == shown.end() ? 0 : static_cast<std::size_t>(active - shown.begin());
    }
    widgets::Picking const keys = widgets::picking(ctx, current, shown.size());
    if (keys.cancelled)
        return { Outcome::Dismiss, 0 };
    // The check of the index also covers an empty list, where Enter picks nothing.
    if (keys.picked && keys.index < shown.size())
        return { Outcome::Pick, shown[keys.index]->id };
    current = keys.index;
    // `reveal` is used up by one draw. After that only the keys scroll the list; a row reached
    // with the pointer is in view already.
    bool const reveal_now = reveal || keys.moved;
    reveal = false;

    Placement const at = place(ctx.screen_rect(), anchor, shown.size());
    // Copied before the field can edit `find`, to tell afterwards whether the text changed.
    std::string const before = find;
    bool const trimmed_empty = trim(find).empty();
    widgets::Popover const popover { kit.theme, gui::id::make("tab-list"), at.pos, gui::Align2::left_top(),
        std::nullopt, std::nullopt, WIDTH, std::nullopt, 0.0f, MARGIN, 10 };
    Shown result;
    auto popped = popover.show(ctx, [&](gui::ui::Ui& ui) {
        gui::Id const field_id = gui::id::make("tab-list-find");
        if (focus_find) {
            find.clear();
            focus_find = false;
            gui::request_focus(ctx, field_id);
        }
        widgets::Field field(kit, field_id, find);
        field.hint = "Find a tab…";
        field.height = 30.0f;
        field.show(ui);
        ui.add_space(8.0f);
        // Uses the text as it was when `shown` was filtered, so the count agrees with the rows
        // even in a frame in which a letter is typed. Three matches among twelve read "3 OF 12
        // TABS".
        std::string const caption = trimmed_empty
            ? std::to_string(rows.size()) + " TABS"
            : std::to_string(shown.size()) + " OF " + std::to_string(rows.size()) + " TABS";
        kit.caption_inset(ui, caption, 4.0f);
        gui::Rect const area = gui::Rect::from_min_size(ui.cursor(), { ui.available_width(), at.rows_height });
        kit.scroll_column(
            ui, area, area, gui::id::make("tab-list-rows"),
            [&](gui::ui::Ui& column) {
                if (shown.empty()) {
                    kit.note_with(column, "No tab by that name.", kit.theme.text_faint, std::nullopt);
                    return;
                }
                for (std::size_t i = 0; i < shown.size(); ++i) {
                    switch (tab_row(column, kit, *shown[i], i == current, i == current && reveal_now)) {
                    case RowResult::Pointed:
                        // Rows after this one already compare with the new highlight, and
                        // `selection` takes it over once the popover is drawn.
                        current = i;
                        break;
                    case RowResult::Clicked:
                        result = { Outcome::Pick, shown[i]->id };
                        break;
                    case RowResult::Close:
                        result = { Outcome::Close, shown[i]->id };
                        break;
                    case RowResult::Nothing:
                        break;
                    }
                }
            },
            0.0f);
        ui.advance_cursor_after_rect(area);
    });

    // An index into the old matches means nothing among the new ones, so after an edit the next
    // frame starts again from the active tab or the first row.
    if (find == before)
        selection = current;
    else
        selection.reset();
    // A request from a row goes before a dismissal. `now` and `opened` must come from the same
    // clock: a click outside 0.1 seconds after opening is ignored, one after 0.2 dismisses the
    // list.
    if (result.outcome == Outcome::Nothing && popped.clicked_outside && now - opened > OUTSIDE_GRACE)
        return { Outcome::Dismiss, 0 };
    return result;
}

} // namespace wendle_ui::tab_list
