// The note's painting in the frame's order: backgrounds or line numbers,
// selections, the lines with their fold arrows, squiggles, embeds and
// columns; then, over everything, the carets, the other writers' names and
// the input method's composition.

#include <algorithm>
#include <cmath>
#include <string>

#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/marks.hpp"
#include "wendle_editor/paint.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor {

using gui::Color32;
using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_core::document::Selection;
using wendle_ui::icons::Icon;

namespace {

    // `layout.shift_y` is left out, so code that needs the place of the text itself has to add it.
    // For lines in a column, `left` and `top` are the column's corner, as their y counts from
    // there.
    Pos2 origin_of(layout::Visible const& v, float left, float top = 0.0f)
    {
        return { left + v.layout.indent, v.y + v.layout.top + top };
    }

    /// Whether `box` lies over any text of the line of `visible[at]` or of
    /// the lines shown just above and below it.
    bool peer_name_hides_text(std::vector<layout::Visible> const& visible, std::size_t at, Rect box, float left)
    {
        std::size_t const first = at == 0 ? 0 : at - 1;
        // `visible` must not be empty, or the subtraction would wrap. The caller gets here after
        // finding a caret in one of its lines, which guarantees that.
        std::size_t const last = std::min(at + 1, visible.size() - 1);
        for (std::size_t i = first; i <= last; ++i) {
            layout::Visible const& v = visible[i];
            if (!v.layout.text)
                continue;
            Pos2 const origin = origin_of(v, left);
            // Row rectangles are relative to the galley, so they are moved by the line's origin
            // and its text shift before being compared with `box`.
            Vec2 const shift { origin.x, origin.y + v.layout.shift_y };
            for (gui::galley::Row const& row : v.layout.text->rows) {
                // Rows without characters are skipped, so a name may cover a blank line.
                if (row.char_end > row.char_begin && row.rect.translate(shift).intersects(box))
                    return true;
            }
        }
        return false;
    }

} // namespace

Vec2 fold_arrow_centre(layout::LineLayout const& l)
{
    if (l.widget) {
        if (auto const* b = std::get_if<layout::widget::Bullet>(&*l.widget))
            return { b->center.x - 16.0f, b->center.y };
        if (auto const* t = std::get_if<layout::widget::Task>(&*l.widget))
            return { t->rect.min.x - 12.0f, t->rect.center().y };
    }
    // Reached by lines without a widget and by widgets other than the two above. Like the other
    // results it leaves out `shift_y`, which paint_fold_arrow adds.
    return { -16.0f, l.row_height / 2.0f };
}

// The result is an index into `folds`, valid while that list stays as it is. With `callouts`
// false, a line that heads a callout gives none, even if another span starts on it too.
std::optional<std::size_t> Editor::fold_of(std::size_t line, bool callouts) const
{
    // Callouts come first, then the other spans, each part in header order:
    // a long note's thousands of spans are searched, not walked, as every
    // line in view asks.
    auto const by_header = [](FoldSpan const& span, std::size_t header) { return span.header < header; };
    // The binary searches below need both parts in order, so the border between callouts (kind 0)
    // and the rest is found first.
    auto const others
        = std::partition_point(folds.begin(), folds.end(), [](FoldSpan const& span) { return span.kind == 0; });
    if (auto const callout = std::lower_bound(folds.begin(), others, line, by_header);
        callout != others && callout->header == line) {
        if (!callouts)
            return std::nullopt;
        return static_cast<std::size_t>(callout - folds.begin());
    }
    // lower_bound lands on the earliest of several spans with the same header, so the lowest index
    // wins, as in paint_note's own lookup.
    auto const other = std::lower_bound(others, folds.end(), line, by_header);
    if (other != folds.end() && other->header == line)
        return static_cast<std::size_t>(other - folds.begin());
    return std::nullopt;
}

// Being in `closed` is not enough: fold_hides must also agree for the span. `closed` holds indices
// into `folds`, so the two have to change together, or other spans would appear folded.
bool Editor::counts_folded(std::size_t index) const
{
    return index < folds.size() && std::find(closed.begin(), closed.end(), index) != closed.end()
        && fold_hides(folds[index]);
}

// None means no fold starts here, while false means one does and is open; paint_line draws a
// chevron for the second but not for the first.
std::optional<bool> Editor::fold_state(std::size_t line) const
{
    std::optional<std::size_t> const index = fold_of(line, true);
    if (!index)
        return std::nullopt;
    return counts_folded(*index);
}

// Gives the line and the character offset within it: a head at 45 on a line starting at 40 has
// offset 5.
std::optional<std::pair<std::size_t, std::size_t>> Editor::primary_caret() const
{
    std::vector<Selection> const& selections = document.selections();
    if (selections.empty())
        return std::nullopt;
    rope::Rope const& text = document.text();
    // Both the selection index and the head are clamped, so a stale value gives the last selection
    // or the end of the text instead of reading out of range. The empty check above keeps `size()
    // - 1` from wrapping.
    std::size_t const head
        = std::min(selections[std::min(document.primary(), selections.size() - 1)].head, text.len_chars());
    std::size_t const line = text.line_of(head);
    return std::pair { line, head - text.line_start(line) };
}

// Checks just the lines in view, so the cost follows the size of the window and not that of the
// note. `visible` must already hold this frame's layout.
void Editor::update_spelling(gui::context::Context& ctx, spelling::Speller* speller)
{
    if (!speller) {
        spelling.clear();
        return;
    }
    auto timed = wendle_perf::span("editor: spelling");
    m_spell_lines.clear();
    for (layout::Visible const& v : visible) {
        m_spell_lines.push_back(v.line);
        if (!v.layout.columns)
            continue;
        // Lines inside a columns block are held by the block's own layout, so they are collected
        // separately or their words would go unchecked.
        for (layout::Column const& column : v.layout.columns->columns) {
            for (layout::Visible const& inner : column.lines)
                m_spell_lines.push_back(inner.line);
        }
    }
    spelling.update(*speller, document.text(), lines, m_spell_lines);
    // Painting happens on demand, so unfinished work has to ask for another frame. A speller still
    // loading is polled every 0.1 seconds, while queued words want the next frame at once.
    spelling::State const state = speller->state();
    if (state == spelling::State::Loading)
        ctx.request_repaint_after(0.1);
    else if (state == spelling::State::Queued)
        ctx.request_repaint();
}

// `origin` must be the line's own origin, as paint_line gets it. With `caret_shown` false no word
// is spared, so a note without focus shows its marks in full.
void Editor::paint_squiggles(gui::Painter& painter, layout::Visible const& v, Pos2 origin, bool caret_shown,
    wendle_ui::theme::Theme const& theme) const
{
    spelling::LineMarks const* marks = spelling.find(v.line);
    if (!marks || marks->ranges.empty())
        return;
    std::optional<std::pair<std::size_t, std::size_t>> const caret = caret_shown ? primary_caret() : std::nullopt;
    gui::Stroke const stroke { theme.danger.is_transparent() ? 0.0f : 1.2f, theme.danger };
    // Ranges are character offsets within the line, and both ends count as touching the caret. A
    // word at 3 to 8 stays unmarked with the caret at 8, right after its last letter, and is
    // marked once the caret is at 9.
    for (auto [a, b] : marks->ranges) {
        // The word being typed is left alone until the caret leaves it.
        if (caret && caret->first == v.line && a <= caret->second && caret->second <= b)
            continue;
        // Some ranges yield no points, and those are skipped.
        if (auto points = squiggle(v.layout, a, b, origin))
            painter.line(std::move(*points), stroke);
    }
}

void Editor::paint_line_numbers(gui::Painter& painter, TextColumn const& column, EditorEnv const& env) const
{
    std::optional<std::pair<std::size_t, std::size_t>> const caret = primary_caret();
    gui::FontId const font { 0.78f * font_size, gui::FontFamily::monospace() };
    for (layout::Visible const& v : visible) {
        layout::LineLayout const& l = v.layout;
        Color32 const colour = caret && caret->first == v.line ? env.theme.text_muted : env.theme.text_faint;
        auto galley = painter.ctx().layout_job(gui::LayoutJob::single_line(std::to_string(v.line + 1), font, colour));
        // Centres the number on the first row, so a wrapped line has it beside its beginning and
        // not halfway down. Lines without text rows use their full height.
        float const half
            = l.text && !l.text->rows.empty() ? l.text->rows.front().rect.height() / 2.0f : l.height() / 2.0f;
        float const middle = v.y + l.top + half;
        Vec2 const size = galley->size();
        // Numbers are aligned at the right, ending 14 points left of the text. With the column at
        // 60 and a number 20 wide, it runs from 26 to 46.
        painter.galley({ column.left - 14.0f - size.x, middle - size.y / 2.0f }, std::move(galley), colour);
    }
}

// `first` is the index of the first span headed by the line, looked up by the caller, and must be
// a valid index into `folds`.
void Editor::paint_fold_arrow(gui::Painter& painter, layout::Visible const& v, std::optional<std::size_t> first,
    Pos2 origin, gui::Rect rect, std::optional<Pos2> pointer, wendle_ui::theme::Theme const& theme) const
{
    // As `fold_of(line, false)`: a callout's own span gets no arrow.
    std::optional<std::size_t> const index = first && folds[*first].kind != 0 ? first : std::nullopt;
    if (!index)
        return;
    bool const folded = counts_folded(*index);
    bool hovered = false;
    if (pointer) {
        float const top = v.y + v.layout.top;
        // The x test uses the whole note rectangle rather than the text column, so pointing at the
        // gutter also brings up the arrow.
        hovered = pointer->x >= rect.min.x && pointer->x <= rect.max.x && pointer->y >= top
            && pointer->y <= top + v.layout.height();
    }
    // A folded span keeps its arrow, as otherwise nothing here would show that lines are hidden.
    // An open one shows it under the pointer, except for kind 3, whose arrow stays.
    if (!folded && !hovered && folds[*index].kind != 3)
        return;
    Pos2 const centre = origin + Vec2 { 0.0f, v.layout.shift_y } + fold_arrow_centre(v.layout);
    theme.icon_pack.paint_up_to(painter, folded ? Icon::ChevronRight : Icon::ChevronDown,
        Rect::from_center_size(centre, Vec2::splat(14.0f)), folded ? theme.text_muted : theme.text_faint, 18.0f, 20.0f);
}

// The line must have a columns block, because it is dereferenced without a check; paint_note tests
// for it.
void Editor::paint_columns(gui::Painter& painter, layout::Visible const& v, Pos2 origin,
    wendle_ui::theme::Theme const& theme, bool caret_shown) const
{
    layout::ColumnsBlock const& block = *v.layout.columns;
    Pos2 const corner { origin.x, origin.y + block.offset_y };
    paint_column_dividers(painter, block, theme, corner);
    float const g = column_margin(block);
    for (layout::Column const& column : block.columns) {
        // Subtracting the zero position turns the corner into the vector that translate needs,
        // since column rectangles are relative to the block.
        Rect const r = column.rect.translate(corner - Pos2 {});
        // Backgrounds reach past the text on both sides, so the clip is widened by the margin.
        // That margin stays under half the gap, which keeps one column's paint out of the next.
        gui::Painter inside = painter.with_clip_rect(r.expand(g));
        // The column's own left, width and top replace those of the note, so the same painter
        // works at both levels. It runs before the lines, or the fills would cover their text.
        paint_blocks(inside, column.lines, theme, r.min.x, r.width(), r.min.y);
        for (layout::Visible const& inner : column.lines) {
            Pos2 const at = origin_of(inner, r.min.x, r.min.y);
            paint_line(inside, inner.layout, theme, fold_state(inner.line), at.x, at.y);
            paint_squiggles(inside, inner, at, caret_shown, theme);
            paint_embed(inside, inner.layout, theme, at.x, at.y);
        }
    }
}

void Editor::paint_note(gui::ui::Ui& ui, gui::Rect rect, TextColumn const& column, EditorEnv const& env) const
{
    wendle_ui::theme::Theme const& theme = env.theme;
    gui::Painter painter = ui.painter();
    rope::Rope const& text = document.text();
    // The range painters below read these bounds, so they have to be filled for the current
    // `visible` before any selection or match is painted.
    bounds_of(text, visible, m_bounds);

    // A file with a code language gets line numbers in place of the Markdown backgrounds.
    if (code_lang)
        paint_line_numbers(painter, column, env);
    else
        paint_blocks(painter, visible, theme, column.left, column.width, 0.0f);

    for (Peer const& peer : peers) {
        // A peer's positions may lie past the end of this text, so both are clamped. Two that end
        // up equal cover nothing and are left to paint_peers, which draws the caret.
        std::size_t const anchor = std::min(peer.anchor, text.len_chars());
        std::size_t const head = std::min(peer.head, text.len_chars());
        if (anchor != head)
            paint_range(painter, visible, m_bounds, column.left, column.width, std::min(anchor, head),
                std::max(anchor, head), scaled(peer.colour, 0.22f));
    }
    // Painted after the peers' ranges, so the user's own selection lies over theirs where they
    // overlap.
    for (Selection const& s : document.selections()) {
        if (!s.is_caret())
            paint_range(painter, visible, m_bounds, column.left, column.width, s.start(), s.end(), theme.selection);
    }
    // Matches of an older text would sit in the wrong places: they wait
    // for the next computation.
    if (find && find->current_for(document.edits()))
        paint_sorted_ranges(painter, visible, m_bounds, column.left, column.width, find->matches, find->current,
            theme.highlight_bg, theme.accent_soft);

    // The first span headed by each line in view, found by searching each
    // run of spans (in header order) for the lines in view: a long note has
    // thousands of them, too many to scan per line or per frame.
    thread_local std::vector<std::pair<std::size_t, std::size_t>> headed;
    // Clearing keeps the capacity, so later frames on this thread can refill the list without
    // allocating.
    headed.clear();
    if (!visible.empty()) {
        // `visible` is in line order, so its two ends bound the headers worth looking at. Folded
        // lines between them may add entries that are simply not asked for.
        std::size_t const low = visible.front().line;
        std::size_t const high = visible.back().line;
        std::size_t offset = 0;
        // `offset` turns a position within a run into an index into `folds`, where the callouts
        // come before the others. With 3 callouts, position 2 among the others is index 5.
        for (FoldRun const* run : { &folds.callouts(), &folds.others() }) {
            for (std::size_t k = run->first_headed_from(low); k < run->size(); ++k) {
                std::size_t const header = (*run)[k].header;
                if (header > high)
                    break;
                headed.emplace_back(header, offset + k);
            }
            offset += run->size();
        }
        // Span indices are unique and ascending, so sorting the pairs whole
        // keeps each line's first span first without stable_sort's buffer.
        std::sort(headed.begin(), headed.end());
    }
    auto const first_headed = [&](std::size_t line) -> std::optional<std::size_t> {
        auto const it = std::lower_bound(
            headed.begin(), headed.end(), line, [](auto const& h, std::size_t l) { return h.first < l; });
        if (it == headed.end() || it->first != line)
            return std::nullopt;
        return it->second;
    };

    bool const caret_shown = focused && !env.read_only;
    std::optional<Pos2> const pointer = ui.ctx().input().pointer.latest_pos;
    for (layout::Visible const& v : visible) {
        Pos2 const origin = origin_of(v, column.left);
        std::optional<std::size_t> const first = first_headed(v.line);
        std::optional<bool> const state = first ? std::optional<bool>(counts_folded(*first)) : std::nullopt;
        // The clipped painter serves the line itself. The fold arrow lies left of the text and is
        // drawn with the unclipped one.
        gui::Painter row_painter = clipped_for(painter, v.layout, column.left, column.width);
        paint_line(row_painter, v.layout, theme, state, origin.x, origin.y);
        paint_fold_arrow(painter, v, first, origin, rect, pointer, theme);
        paint_squiggles(painter, v, origin, caret_shown, theme);
        paint_embed(painter, v.layout, theme, origin.x, origin.y);
        if (v.layout.columns)
            paint_columns(painter, v, origin, theme, caret_shown);
    }
    // Table controls take the pointer only while it is inside the note. They are painted after the
    // loop so that no later line covers them.
    std::optional<Pos2> const hover = pointer && rect.contains(*pointer) ? pointer : std::nullopt;
    paint_table_controls(painter, column, theme, hover, env.read_only);
}

// None when the position's line is not in `visible`, as when it is scrolled out of view or folded
// away. The search relies on `visible` being in line order. A position past the end is taken as
// the end of the text.
std::optional<gui::Rect> Editor::caret_rect(std::size_t position, float left) const
{
    rope::Rope const& text = document.text();
    std::size_t const at = std::min(position, text.len_chars());
    std::size_t const line = text.line_of(at);
    auto const it = std::lower_bound(
        visible.begin(), visible.end(), line, [](layout::Visible const& v, std::size_t l) { return v.line < l; });
    if (it == visible.end() || it->line != line)
        return std::nullopt;
    return caret_box(it->layout, at - text.line_start(line), origin_of(*it, left));
}

void Editor::paint_peers(gui::ui::Ui& ui, TextColumn const& column, EditorEnv const& env) const
{
    gui::context::Context& ctx = ui.ctx();
    gui::Painter painter = ui.painter();
    double const now = ctx.input().time;
    for (Peer const& peer : peers) {
        std::optional<Rect> const caret = caret_rect(peer.head, column.left);
        if (!caret)
            continue;
        painter.rect_filled(*caret, gui::CornerRadius::same(1.0f), peer.colour);
        // `seen` has to come from the same clock as the context's input time. For 3 seconds after
        // it the peer's name is shown, then a small square on the caret takes its place.
        double const elapsed = now - peer.seen;
        if (elapsed >= 3.0) {
            Rect const square = Rect::from_min_size(caret->min - Vec2 { 1.0f, 2.0f }, Vec2::splat(4.0f));
            painter.rect_filled(square, gui::CornerRadius::same(1.0f), peer.colour);
            continue;
        }
        // Asks for a frame when the name is due to go, as no input may arrive by then. The lower
        // limit avoids a burst of tiny waits: at 2.99 seconds elapsed it waits 0.05, not 0.01.
        ctx.request_repaint_after(std::max(3.0 - elapsed, 0.05));
        Color32 const ink
            = light_label_text(peer.colour) ? Color32::WHITE : Color32::from_rgba_premultiplied(0x18, 0x14, 0x14, 0xFF);
        auto name = wendle_ui::styled_label(ui, env.fonts, peer.name, 11.0f, 600.0f, 160.0f, ink, false);
        // Above the caret unless it would hide words of the line above
        // there; else just after the caret in its own line, where someone
        // writing has written nothing yet, or below it. Where each place
        // hides words, after the caret, hiding only the line they write in.
        Vec2 const size = name->size();
        // Leaves 4 points at either side and 1 above and below, matching the offset at which the
        // name is painted further down.
        float const width = size.x + 8.0f;
        float const height = size.y + 2.0f;
        float const middle = caret->center().y - height / 2.0f;
        Rect const after = Rect::from_min_size({ caret->max.x + 1.0f, middle }, { width, height });
        // The order is the order of preference, since the loop below takes the first place that
        // hides no text.
        Rect const places[] = {
            Rect::from_min_size({ caret->min.x, caret->min.y - height - 1.0f }, { width, height }),
            after,
            Rect::from_min_size({ caret->min.x, caret->max.y + 1.0f }, { width, height }),
        };
        // Finds the index of the caret's line with the same clamping as caret_rect. That call
        // succeeded, so the line is in `visible` and the index is in range.
        std::size_t const at
            = static_cast<std::size_t>(std::lower_bound(visible.begin(), visible.end(),
                                           document.text().line_of(std::min(peer.head, document.text().len_chars())),
                                           [](layout::Visible const& v, std::size_t l) { return v.line < l; })
                - visible.begin());
        Rect box = after;
        for (Rect const& place : places) {
            if (!peer_name_hides_text(visible, at, place, column.left)) {
                box = place;
                break;
            }
        }
        painter.rect_filled(box, gui::CornerRadius::same(3.0f), peer.colour);
        painter.galley(box.min + Vec2 { 4.0f, 1.0f }, std::move(name), ink);
    }
}

// Peers are painted even without focus or in a read-only note; the user's own carets and the input
// method are skipped then.
void Editor::paint_carets(gui::ui::Ui& ui, gui::Rect rect, TextColumn const& column, EditorEnv const& env) const
{
    paint_peers(ui, column, env);
    if (!focused || env.read_only)
        return;
    gui::context::Context& ctx = ui.ctx();
    gui::Painter painter = ui.painter();
    Blink const blink = caret_blink(ctx.input().time, last_input, env.caret_blink, preedit.has_value());
    if (blink.repaint_after)
        ctx.request_repaint_after(*blink.repaint_after);
    std::vector<Selection> const& selections = document.selections();
    // The blink governs just these rectangles. The primary caret is looked up again below, so the
    // composition and the input area stay in place during the dark phase.
    if (blink.shown) {
        for (Selection const& s : selections) {
            if (std::optional<Rect> const caret = caret_rect(s.head, column.left))
                painter.rect_filled(*caret, gui::CornerRadius::same(1.0f), env.theme.accent);
        }
    }
    std::optional<Rect> primary;
    if (!selections.empty())
        primary = caret_rect(selections[std::min(document.primary(), selections.size() - 1)].head, column.left);
    if (preedit && primary) {
        auto text = ctx.layout_job(gui::LayoutJob::single_line(
            *preedit, gui::FontId { 16.0f, gui::FontFamily::proportional() }, env.theme.heading));
        float const x = primary->min.x + 1.0f;
        float const y = primary->min.y;
        Vec2 const size = text->size();
        // The box is at least as tall as the caret, so a short composition text still covers it.
        float const inner_bottom = y + std::max(size.y, primary->height());
        Rect const box = Rect { { x, y }, { x + size.x, inner_bottom } }.expand(2.0f);
        painter.rect_filled(box, gui::CornerRadius::same(3.0f), env.theme.raised);
        painter.galley({ x, y }, std::move(text), env.theme.heading);
        // The underline runs 1 point below the text, within the 2 points by which the box was
        // expanded.
        painter.line_segment(
            { x, inner_bottom + 1.0f }, { x + size.x, inner_bottom + 1.0f }, gui::Stroke { 1.0f, env.theme.accent });
    }
    // Without this the platform turns text input off and no text arrives at all.
    Rect const area = primary ? *primary : Rect::from_min_size(rect.min, { 1.0f, 20.0f });
    // Caret rectangles are in the layer's coordinates, so the layer's transform goes along to
    // place the input method's area on the screen.
    gui::TSTransform const to_screen = gui::state(ctx).layer_info(ui.layer_id()).transform;
    ctx.set_ime_output(ime_area(to_screen, rect, area));
}

} // namespace wendle_editor
