/*
 * Draws one version of a note as a modal comparison and returns what the user asked for in that
 * frame. show lays out the header buttons, the mode picker and the body; compare_body then shows
 * the plain text, an empty state, or the list made by rows(), which numbers the lines and folds
 * long unchanged runs. Numbering is done for the whole list before drawing, because scroll_rows
 * asks for just a range of rows. The mode and the set of opened folds belong to the caller and are
 * changed in place. A fold is known by the index of its first hidden change, so the set fits only
 * the change list it was made from.
 */
#include "wendle_ui/history_compare.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/notice.hpp"
#include "wendle_ui/widgets/span.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::history_compare {

namespace {

    using gui::Rect;
    using wendle_core::history::Change;
    using wendle_core::history::ChangeKind;

    // The height of lines and folds alike. scroll_rows is given it as the one row height and each
    // row allocates the same, so the two must stay equal or rows and scroll position drift apart.
    constexpr float COMPARE_ROW = 26.0f;
    // Places either side of a difference that show in full.
    constexpr std::size_t COMPARE_NEAR = 3;

    std::string_view compare_without_line_end(std::string_view line)
    {
        // Takes off every line end at the back, so "text\r\n" gives "text" and a bare "\n" gives
        // an empty view. The result still points into the caller's text.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        return line;
    }

    bool compare_differs(Change const& change)
    {
        return change.kind != ChangeKind::Same;
    }

    // The version's text split after each line feed; a last line feed adds
    // no empty line.
    std::vector<std::string_view> compare_text_lines(std::string_view text)
    {
        std::vector<std::string_view> lines;
        while (!text.empty()) {
            std::size_t const end = text.find('\n');
            // The line feed stays with its line: "a\nb" gives "a\n" and "b", while "a\n" gives one
            // line. Each cut is at least one character long, so the loop ends. The views borrow
            // the text and must not outlive it.
            std::size_t const cut = end == std::string_view::npos ? text.size() : end + 1;
            lines.push_back(text.substr(0, cut));
            text.remove_prefix(cut);
        }
        return lines;
    }

    // The header buttons are placed from the right edge leftwards, so a button's width has to be
    // known before it is drawn: the measured label plus a fixed 50.
    float compare_width(widgets::Kit const& kit, gui::ui::Ui const& ui, std::string_view label)
    {
        return kit.text_width(ui, label, 13.0f, 600.0f) + 50.0f;
    }

    void compare_body(gui::ui::Ui& ui, widgets::Kit const& kit, Rect const& body, Compared const& compared, Mode& mode,
        std::set<std::size_t>& opened)
    {
        kit.well(ui, body);
        Rect const inner { { body.min.x + 4.0f, body.min.y + 6.0f }, { body.max.x - 4.0f, body.max.y - 6.0f } };
        // Mode and title are part of the id, so each mode of a version scrolls on its own; two
        // versions with the same title would share a position. The ids of the folds hang from this
        // one.
        gui::Id const scroll = gui::id::child(
            gui::id::child(gui::id::make("hc-body"), static_cast<std::uint64_t>(mode)), compared.title);
        if (mode == Mode::Text) {
            if (compared.text.empty()) {
                widgets::EmptyState { kit, icons::Icon::File, "This version is empty", "The note had no text then." }
                    .show_in(ui, inner);
                return;
            }
            std::vector<std::string_view> const lines = compare_text_lines(compared.text);
            kit.scroll_rows(ui, inner, scroll, lines.size(), COMPARE_ROW,
                [&](gui::ui::Ui& list, std::size_t first, std::size_t end) {
                    for (std::size_t i = first; i < end; ++i) {
                        Rect const rect = list.allocate_space({ list.available_width(), COMPARE_ROW });
                        text_row(list, kit, rect, i + 1, lines[i]);
                    }
                });
            return;
        }
        // Also true for an empty list. Text mode has returned above, so just Changes and Since get
        // here, and `since` tells them apart.
        if (std::ranges::none_of(compared.changes, compare_differs)) {
            bool const since = mode == Mode::Since;
            widgets::EmptyState empty { kit, since ? icons::Icon::Clock : icons::Icon::Text };
            empty.title = since ? "Nothing's changed since then" : "Only blank lines changed";
            empty.message = since ? "This version is what the note says now."
                                  : "This version added or took away empty lines, nothing else.";
            empty.action = since ? "See what it changed" : "Compare with now";
            if (empty.show_in(ui, inner)) {
                // The button leads to the other comparison. Opened folds are positions in the list
                // being left, and in the next one the same index could open an unrelated run, so
                // they are dropped.
                mode = since ? Mode::Changes : Mode::Since;
                opened.clear();
            }
            return;
        }
        std::vector<Row> const listed = rows(compared.changes, opened);
        // A click is noted while the rows are drawn and put into `opened` afterwards. `listed` is
        // already made by then, so the fold opens in the next frame.
        std::optional<std::size_t> open;
        kit.scroll_rows(
            ui, inner, scroll, listed.size(), COMPARE_ROW, [&](gui::ui::Ui& list, std::size_t first, std::size_t end) {
                for (std::size_t i = first; i < end; ++i) {
                    Rect const rect = list.allocate_space({ list.available_width(), COMPARE_ROW });
                    if (auto const* fold = std::get_if<row::Fold>(&listed[i])) {
                        // The id comes from the fold's start, not its row number: opening a fold
                        // further up moves the rows below it down, but leaves their starts alone.
                        gui::Id const id = gui::id::child(gui::id::child(scroll, "fold"), fold->start);
                        if (fold_row(list, kit, rect, id, fold->count))
                            open = fold->start;
                    } else {
                        auto const& line = std::get<row::Line>(listed[i]);
                        line_row(list, kit, rect, compared.changes[line.index], line);
                    }
                }
            });
        if (open)
            opened.insert(*open);
    }

} // namespace

// The limits of the clamp give way to the window, so the card stays 24 smaller than it. A window
// 1000 wide gives 860; one 500 wide gives 430, raised to 520 and then cut to 476.
gui::Vec2 size_in(Rect const& screen)
{
    float const w = screen.width();
    float const h = screen.height();
    return { std::min(w - 24.0f, std::clamp(0.86f * w, 520.0f, 1120.0f)),
        std::min(h - 24.0f, std::clamp(0.88f * h, 400.0f, 920.0f)) };
}

std::vector<Row> rows(std::span<Change const> changes, std::set<std::size_t> const& opened)
{
    std::size_t const n = changes.size();
    std::vector<Row> out;
    // At most one row a change: grown once, not copied over as it doubles.
    out.reserve(n);
    std::size_t old_line = 0;
    std::size_t new_line = 0;
    // Moves both counters as it goes, so ranges must be passed in ascending order and without
    // gaps; a folded range moves them by hand instead. An unchanged line counts on both sides, a
    // removed one only in the old text, an added one only in the new.
    auto lines = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            row::Line line { std::nullopt, std::nullopt, i };
            if (changes[i].kind != ChangeKind::Added)
                line.old_line = ++old_line;
            if (changes[i].kind != ChangeKind::Removed)
                line.new_line = ++new_line;
            out.emplace_back(line);
        }
    };
    // One walk over runs of unchanged lines and the differences between
    // them: a run's lines within reach of a difference at either end show,
    // and what lies between folds when it is long enough.
    for (std::size_t i = 0; i < n;) {
        // When the list starts with a difference this run is empty: `end` stays at `i`, and the
        // steps below add nothing for it.
        std::size_t end = i;
        while (end < n && !compare_differs(changes[end]))
            ++end;
        // The run at the very start has no difference before it, so none of its first lines are
        // kept in view.
        std::size_t const far_from = i > 0 ? std::min(i + COMPARE_NEAR, end) : i;
        // The inner min keeps the unsigned subtraction from wrapping: with `end` at 2 it gives 0,
        // not a huge number. The outer max keeps the two near ranges from overlapping: for a run
        // from 5 to 9, far_from is 8 and end - 3 is 6, so far_to becomes 8 and nothing is left to
        // fold. A run that ends the list has no difference after it and keeps no lines near its
        // end.
        std::size_t const far_to = end < n ? std::max(end - std::min(end, COMPARE_NEAR), far_from) : end;
        lines(i, far_from);
        // A middle of up to three lines shows as it is. A run between two differences thus folds
        // from ten lines on (3 + 4 + 3), one at either end of the list from seven. `opened` is
        // asked for far_from, the same value the Fold carries as its start; the two must stay the
        // same or a click opens nothing.
        if (far_to - far_from <= COMPARE_NEAR || opened.contains(far_from)) {
            lines(far_from, far_to);
        } else {
            out.emplace_back(row::Fold { far_from, far_to - far_from });
            // A run far from any difference is unchanged: both numbers move on.
            old_line += far_to - far_from;
            new_line += far_to - far_from;
        }
        lines(far_to, end);
        std::size_t differs = end;
        while (differs < n && compare_differs(changes[differs]))
            ++differs;
        lines(end, differs);
        // Change `i` is either unchanged, which moves `end`, or a difference, which moves
        // `differs`, so each round gets further and the walk ends.
        i = differs;
    }
    return out;
}

void number(gui::ui::Ui& ui, widgets::Kit const& kit, std::size_t value, float right, float cy)
{
    GalleyRef const g
        = styled_label(ui, kit.fonts, std::to_string(value), 11.5f, 450.0f, 200.0f, kit.theme.text_faint, false);
    ui.painter().galley({ right - g->size().x, cy - g->size().y / 2.0f }, g, kit.theme.text_faint);
}

// The columns are fixed offsets from the left edge: old numbers end at 44, new ones at 86, the
// mark starts at 98 and the text at 116.
void line_row(gui::ui::Ui& ui, widgets::Kit const& kit, Rect const& rect, Change const& change, row::Line const& line)
{
    theme::Theme const& t = kit.theme;
    gui::Painter p = ui.painter();
    float const cy = rect.center().y;
    bool const inserted = change.kind == ChangeKind::Added;
    bool const deleted = change.kind == ChangeKind::Removed;
    // Unchanged lines skip this and get neither tint, edge bar nor mark.
    if (inserted || deleted) {
        gui::Color32 const color = inserted ? t.added : t.removed;
        p.rect_filled(rect, gui::CornerRadius::same(6.0f), theme::scaled(color, 0.12f));
        p.rect_filled(Rect { rect.min, { rect.min.x + 2.5f, rect.max.y } }, gui::CornerRadius::same(1.0f), color);
        GalleyRef const mark
            = styled_label(ui, kit.fonts, inserted ? "+" : "\u2212", 13.0f, 650.0f, 40.0f, color, false);
        p.galley({ rect.min.x + 98.0f, cy - mark->size().y / 2.0f }, mark, color);
    }
    // A number the line lacks leaves its column blank instead of shifting the other, so the old
    // and new columns stay in line down the list.
    if (line.old_line)
        number(ui, kit, *line.old_line, rect.min.x + 44.0f, cy);
    if (line.new_line)
        number(ui, kit, *line.new_line, rect.min.x + 86.0f, cy);
    // Only added lines get the full text colour; removed and unchanged ones are muted.
    gui::Color32 const ink = inserted ? t.text : t.text_muted;
    std::vector<widgets::Span> const spans { { compare_without_line_end(change.line), ink, 420.0f,
        gui::Color32::TRANSPARENT, deleted } };
    // 128 is the 116 to the left of the text and 12 of room to its right. In a very narrow row the
    // width stops at 0 instead of going negative.
    GalleyRef const text = kit.spans(ui, spans, 13.5f, std::max(0.0f, rect.width() - 128.0f), 1);
    p.galley({ rect.min.x + 116.0f, cy - text->size().y / 2.0f }, text, ink);
}

void text_row(gui::ui::Ui& ui, widgets::Kit const& kit, Rect const& rect, std::size_t n, std::string_view line)
{
    float const cy = rect.center().y;
    number(ui, kit, n, rect.min.x + 44.0f, cy);
    std::vector<widgets::Span> const spans { { compare_without_line_end(line), kit.theme.text, 420.0f } };
    // One number column, so the text starts at 60, and 76 leaves 16 free to its right. The numbers
    // end at 44, as the old numbers do in line_row.
    GalleyRef const text = kit.spans(ui, spans, 13.5f, std::max(0.0f, rect.width() - 76.0f), 1);
    ui.painter().galley({ rect.min.x + 60.0f, cy - text->size().y / 2.0f }, text, kit.theme.text);
}

bool fold_row(gui::ui::Ui& ui, widgets::Kit const& kit, Rect const& rect, gui::Id id, std::size_t count)
{
    theme::Theme const& t = kit.theme;
    // Asked before anything is painted, because the hover state decides the background and the ink
    // below.
    gui::Response const r = ui.interact(rect, id, gui::Sense::click_only());
    // The plural always fits a fold from rows(), which holds at least four lines.
    std::string const label = std::to_string(count) + " unchanged lines";
    widgets::describe(r, gui::accessibility::Role::Button, std::nullopt, label);
    gui::Painter p = ui.painter();
    if (r.hovered) {
        p.rect_filled(rect, gui::CornerRadius::same(4.0f), theme::scaled(t.hover, 0.6f));
        ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
    }
    gui::Color32 const ink = r.hovered ? t.text_muted : t.text_faint;
    GalleyRef const g = styled_label(ui, kit.fonts, label, 12.0f, 500.0f, rect.width(), ink, false);
    float const cy = rect.center().y;
    float const left = rect.center().x - g->size().x / 2.0f;
    float const right = rect.center().x + g->size().x / 2.0f;
    p.galley({ left, cy - g->size().y / 2.0f }, g, ink);
    // A rule runs on each side of the label, 12 away from it and from the row's edge. In a row
    // from 0 to 700 with a label 120 wide they go from 12 to 278 and from 422 to 688. When the
    // label leaves no room a rule would end before it starts, so it is left out.
    if (left - 12.0f > rect.min.x + 12.0f)
        p.hline(rect.min.x + 12.0f, left - 12.0f, cy, { 1.0f, t.border });
    if (rect.max.x - 12.0f > right + 12.0f)
        p.hline(right + 12.0f, rect.max.x - 12.0f, cy, { 1.0f, t.border });
    widgets::Tip::tip(r, kit, "Show them");
    return r.clicked();
}

bool step_button(gui::ui::Ui& ui, widgets::Kit const& kit, Rect const& slot, gui::Id id, icons::Icon icon,
    std::string_view tip, bool enabled)
{
    // A disabled button is only a faint icon: no interaction is registered under its id, so it has
    // no hover, tip or accessibility entry. The slot stays filled, and the header doesn't shift at
    // the first or last version.
    if (!enabled) {
        gui::Painter p = ui.painter();
        widgets::paint_icon(kit.theme, p, icon, Rect::from_center_size(slot.center(), { 14.0f, 14.0f }),
            kit.theme.text_faint.gamma_multiply(0.5f));
        return false;
    }
    gui::Response const r = icon_button(ui, kit.theme, slot, id, icon);
    widgets::describe(r, gui::accessibility::Role::Button, std::nullopt, tip);
    widgets::Tip::tip(r, kit, tip);
    return r.clicked();
}

std::optional<Action> show(
    gui::Context& ctx, widgets::Kit const& kit, Compared const& compared, Mode& mode, std::set<std::size_t>& opened)
{
    // Escape is taken before the modal is drawn, so nothing inside sees the same key press, and
    // the dialog isn't drawn in this frame.
    if (gui::consume_key(ctx, {}, gui::Key::Escape))
        return Action::Close;
    // Filled in by the buttons inside the modal's callback; should two report a click in one
    // frame, the one drawn later wins.
    std::optional<Action> answer;
    bool const dismissed = kit.modal(
        ctx, "history-compare", size_in(ctx.screen_rect()), [&](gui::ui::Ui& ui, Rect const& card) {
            Rect const inner { { card.min.x + 28.0f, card.min.y + 22.0f }, { card.max.x - 28.0f, card.max.y - 22.0f } };
            float const cy = inner.min.y + 18.0f;

            Rect const close = Rect::from_center_size({ inner.max.x - 14.0f, cy }, { 28.0f, 28.0f });
            gui::Response const closing
                = icon_button(ui, kit.theme, close, gui::id::make("hc-close"), icons::Icon::Close);
            widgets::describe(closing, gui::accessibility::Role::Button, std::nullopt, "Close");
            widgets::Tip::tip(closing, kit, "Close (Esc)");
            if (closing.clicked())
                answer = Action::Close;

            float const copy_w = compare_width(kit, ui, "Copy");
            Rect const copy { { close.min.x - 10.0f - copy_w, cy - 16.0f }, { close.min.x - 10.0f, cy + 16.0f } };
            gui::Response const copying = kit.button_with(
                ui, copy, gui::id::make("hc-copy"), icons::Icon::Copy, "Copy", widgets::ButtonStyle::Plain);
            widgets::Tip::tip(copying, kit, "Copy this version's text");
            if (copying.clicked())
                answer = Action::Copy;

            // The left edge of what has been placed so far. Either branch below moves it to the
            // left, and the heading then takes the room up to it.
            float leftmost = copy.min.x;
            if (compared.can_restore) {
                float const restore_w = compare_width(kit, ui, "Restore");
                Rect const restore { { copy.min.x - 8.0f - restore_w, cy - 16.0f }, { copy.min.x - 8.0f, cy + 16.0f } };
                gui::Response const restoring = kit.button_with(ui, restore, gui::id::make("hc-restore"),
                    icons::Icon::Reset, "Restore", widgets::ButtonStyle::Plain);
                widgets::Tip::tip(restoring, kit, "Bring the note back to this version; you can undo it");
                if (restoring.clicked())
                    answer = Action::Restore;
                leftmost = restore.min.x;
            } else {
                // The badge is as wide as its text, so its left edge comes from the returned
                // value.
                leftmost = kit.badge(ui, "This is the note now", copy.min.x - 8.0f, cy, 32.0f);
            }

            Rect const before = Rect::from_center_size({ inner.min.x + 14.0f, cy }, { 28.0f, 28.0f });
            Rect const after = before.translate({ 32.0f, 0.0f });
            constexpr std::string_view BEFORE_TIP = "The version before";
            constexpr std::string_view AFTER_TIP = "The version after";
            // The tip is part of the id and tells the two step buttons apart under their shared
            // "hc-step" parent.
            if (step_button(ui, kit, before, gui::id::child(gui::id::make("hc-step"), BEFORE_TIP),
                    icons::Icon::ArrowLeft, BEFORE_TIP, compared.has_before))
                answer = Action::Before;
            if (step_button(ui, kit, after, gui::id::child(gui::id::make("hc-step"), AFTER_TIP),
                    icons::Icon::ArrowRight, AFTER_TIP, compared.has_after))
                answer = Action::After;

            float const heading_x = after.max.x + 14.0f;
            // Leaves 16 between heading and buttons. The width never drops below 60, even when the
            // buttons leave less.
            kit.heading(ui, compared.title, { heading_x, inner.min.y }, std::max(60.0f, leftmost - 16.0f - heading_x),
                compared.subtitle);

            // In the order of Mode's values, as the picker's index is cast to and from Mode: 0 is
            // Changes, 1 Since, 2 Text. A new mode needs its label at the matching place.
            std::array<std::string_view, 3> const modes { "What it changed", "Changed since", "The version" };
            Rect const picker
                = Rect::from_min_size({ inner.min.x, inner.min.y + 62.0f }, { std::min(460.0f, inner.width()), 32.0f });
            if (std::optional<std::size_t> const chosen
                = kit.segmented(ui, picker, gui::id::make("hc-mode"), modes, static_cast<std::size_t>(mode))) {
                mode = static_cast<Mode>(*chosen);
                opened.clear();
            }

            Rect const body { { inner.min.x, picker.max.y + 14.0f }, inner.max };
            compare_body(ui, kit, body, compared, mode, opened);
        });
    // A button's answer goes before a dismissal in the same frame; dismissing alone means Close.
    if (dismissed && !answer)
        answer = Action::Close;
    return answer;
}

} // namespace wendle_ui::history_compare
