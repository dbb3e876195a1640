// Which lines are drawn, how each is laid out, which are in view, and how far
// the note scrolls. Every walk here starts from the scroll position and stops
// at the view's edge, so nothing depends on the note's length.

#include <algorithm>
#include <cmath>

#include "wendle_core/markdown/html_tags.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/table/cell_text.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_editor {

namespace md = wendle_core::markdown;
using wendle_core::document::Selection;

namespace {

    /// Whether a selection touches the byte range [from, to) of its line: a
    /// range when they overlap, a caret only strictly inside.
    bool touches(Selection const& s, std::size_t from, std::size_t to)
    {
        // For the range [3, 8) a caret at 4 to 7 touches; at 3 or 8 it only stands beside the
        // range.
        if (s.is_caret())
            return from < s.head && s.head < to;
        // A selection 0 to 3 shares just an edge with [3, 8) and does not touch it.
        return s.start() < to && from < s.end();
    }

} // namespace

// Moves a table row left by the scroll, but by no more than its last edge reaches past the width.
// With a last edge at 500 and a width of 400, a scroll of 150 shifts the row by 100. Rows without
// edges stay put.
void shift_table_row(layout::LineLayout& row, float width, float scroll)
{
    auto const* table = row.widget ? std::get_if<layout::widget::TableRow>(&*row.widget) : nullptr;
    if (!table || !table->edges || table->edges->empty())
        return;
    float const overflow = std::max(table->edges->back() - width, 0.0f);
    row.indent -= std::min(overflow, std::max(scroll, 0.0f));
}

// Returns the scroll that keeps a caret a margin away from both sides of the view. With width 400,
// overflow 200 and x at 0, the margin is 32, so a right edge at 450 is past 368 and x becomes 82.
// The right test sees the x the left test set, so it wins when both cannot hold.
float table_scroll_for_caret(float x, float left, float right, float width, float overflow)
{
    float const m = std::min(0.25f * width, 32.0f);
    if (left < x + m)
        x = left - m;
    if (right > x + width - m)
        x = right - width + m;
    // std::clamp needs its low bound at or below its high one, so a negative overflow is raised to
    // 0 first.
    return std::clamp(x, 0.0f, std::max(overflow, 0.0f));
}

bool Editor::front_matter_folded() const
{
    if (front_matter_lines == 0 || front_matter_open)
        return false;
    if (!focused)
        return true;
    std::size_t const end = document.text().line_start(std::min(front_matter_lines, line_count()));
    std::vector<Selection> const& selections = document.selections();
    return std::none_of(selections.begin(), selections.end(), [&](Selection const& s) { return s.start() < end; });
}

// Covers closed folds only, not concealed lines or columns, which next_shown also skips. A fold's
// end line is not part of it, and an index past the present folds is ignored.
bool Editor::folded_away(std::size_t line) const
{
    return std::any_of(closed.begin(), closed.end(), [&](std::size_t index) {
        return index < folds.size() && folds[index].start <= line && line < folds[index].end
            && fold_hides(folds[index]);
    });
}

// A closed fold still shows its lines while a selection's head is inside it and the editor has
// focus. An anchor inside does not open it.
bool Editor::fold_hides(FoldSpan const& span) const
{
    if (!focused || span.start >= span.end)
        return true;
    // By char positions: a layout asks this for every line, with every caret.
    rope::Rope const& text = document.text();
    std::size_t const from = text.line_start(span.start);
    // With no line after the fold, the bound goes one past the last char, so a caret at the very
    // end of the text still counts as inside.
    std::size_t const to = span.end < text.len_lines() ? text.line_start(span.end) : text.len_chars() + 1;
    std::vector<Selection> const& selections = document.selections();
    return std::none_of(
        selections.begin(), selections.end(), [&](Selection const& s) { return from <= s.head && s.head < to; });
}

// Keeps the line ranges until the edit count, the text length or the selections change, so the
// callers that ask for every line do not look them up again. The reference points into the kept
// value, which a later call may refill. Skipped selections leave no entry, so indexes here need
// not match those of the selections.
std::vector<LineRange> const& Editor::selected_lines() const
{
    rope::Rope const& text = document.text();
    std::vector<Selection> const& selections = document.selections();
    SelectedLines* kept = m_selected_lines ? &*m_selected_lines : nullptr;
    if (kept && kept->edits == document.edits() && kept->chars == text.len_chars() && kept->selections == selections)
        return kept->lines;
    if (!kept)
        kept = &m_selected_lines.emplace();
    kept->edits = document.edits();
    kept->chars = text.len_chars();
    kept->selections = selections;
    kept->lines.clear();
    for (Selection const& s : selections) {
        // One left past the text's end by an edit not yet mapped is on no line.
        if (s.start() > text.len_chars())
            continue;
        std::size_t const first = text.line_of(s.start());
        kept->lines.push_back({ first, s.is_caret() ? first : text.line_of(s.end()) });
    }
    return kept->lines;
}

bool Editor::selection_on_lines(LineRange lines) const
{
    // A selection reaches into the lines when its first line is at or above
    // their last and its last at or below their first.
    std::vector<LineRange> const& selected = selected_lines();
    return std::any_of(selected.begin(), selected.end(),
        [&](LineRange const& s) { return s.first <= lines.last && s.last >= lines.first; });
}

// Decides whether a line is drawn as preview instead of source. The table test comes before the
// focus and selection tests, so a table line stays concealed even with the caret in it.
bool Editor::conceal(std::size_t line) const
{
    if (!live_preview)
        return false;
    if (std::any_of(tables.begin(), tables.end(), [&](LineRange const& t) { return t.holds(line); }))
        return true;
    if (!focused)
        return true;
    // A block drawn by a renderer shows as source while any of it is selected.
    LineRange block { line, line };
    // Widening the single line to its whole block makes all lines of the block switch to source
    // together.
    for (layout::DiagramBlock const& d : *diagrams) {
        if (d.first <= line && line <= d.last) {
            block = { d.first, d.last };
            break;
        }
    }
    return !selection_on_lines(block);
}

// Gives the whole columns block that holds the line, or nothing while a selection in a focused
// editor is on any of its lines, as the block then goes back to plain lines.
std::optional<LineRange> Editor::drawn_columns(std::size_t line) const
{
    if (!live_preview)
        return std::nullopt;
    auto const after = std::upper_bound(columns.begin(), columns.end(), line,
        [](std::size_t l, wendle_core::markdown::columns::Columns const& c) { return l < c.start; });
    if (after == columns.begin())
        return std::nullopt;
    LineRange const block { std::prev(after)->start, std::prev(after)->end };
    if (line > block.last)
        return std::nullopt;
    if (focused && selection_on_lines(block))
        return std::nullopt;
    return block;
}

// Returns the line itself when it is shown, so comparing the result with the argument tells
// whether a line is hidden. When nothing from here on is shown it returns the line count, which is
// no valid line.
std::size_t Editor::next_shown(std::size_t line) const
{
    if (line > 0 && line < front_matter_lines && front_matter_folded())
        line = front_matter_lines;
    std::size_t const count = line_count();
    // Leaving one hidden stretch can land in another, so the tests repeat until none of them moves
    // the line. Each repeat starts further down, so the loop ends.
    while (line < count) {
        bool moved = false;
        for (std::size_t index : closed) {
            if (index >= folds.size())
                continue;
            FoldSpan const& span = folds[index];
            if (span.start <= line && line < span.end && fold_hides(span)) {
                line = span.end;
                moved = true;
            }
        }
        if (moved)
            continue;
        // The list must be sorted for this search, which spares most lines the costlier conceal
        // test.
        if (std::binary_search(concealable.begin(), concealable.end(), line) && conceal(line)) {
            ++line;
            continue;
        }
        if (auto const block = drawn_columns(line); block && block->first != line) {
            line = block->last + 1;
            continue;
        }
        return line;
    }
    return count;
}

// Hidden lines are sorted out first; then come the folded block's row, a columns block at its
// first line, and ordinary text.
layout::LineLayout Editor::line_layout(layout::Layouter const& lay, std::size_t line) const
{
    ++lines_laid_out;
    if (next_shown(line) != line)
        return lay.hidden();
    if (line == 0 && front_matter_folded()) {
        std::vector<md::properties::Property> shown;
        shown.reserve(properties.size());
        for (auto const& [key, value] : properties) {
            md::properties::Property p;
            p.key = key;
            p.value = value;
            shown.push_back(std::move(p));
        }
        rope::Rope const& text = document.text();
        return lay.folded(shown, text.line_end(0) - text.line_start(0));
    }
    if (auto const drawn = drawn_columns(line); drawn && drawn->first == line) {
        auto const block = std::find_if(
            columns.begin(), columns.end(), [&](md::columns::Columns const& c) { return c.start == line; });
        // Inner lines go through text_line, not line_layout, which would enter this branch again
        // for the first line and find the others hidden.
        if (block != columns.end())
            return lay.columns(
                document.text(), lines, *block,
                [this](layout::Layouter const& inner, std::size_t at) { return text_line(inner, at); },
                [this](std::size_t at) { return folded_away(at); });
    }
    return text_line(lay, line);
}

// Lays out a line without asking whether it is shown, so a columns block can use it for its own
// lines. Color tags are looked up only for a line shown as source in live preview.
layout::LineLayout Editor::text_line(layout::Layouter const& lay, std::size_t line) const
{
    rope::Rope const& text = document.text();
    bool const concealed = conceal(line);
    std::vector<md::ByteRange> hidden;
    // The parsed records may be fewer than the text's lines, so the index is checked before use.
    if (!concealed && live_preview && line < lines.size())
        hidden = color_tags_hidden(text.line_text(line), text.line_start(line), lines[line]);
    layout::LineLayout out = lay.line_hiding(text, lines, line, concealed, hidden);
    LineRange table;
    // The scroll is kept under the table's first line, so all its rows shift by one shared amount.
    // A table without an entry counts as unscrolled.
    if (out.widget && std::holds_alternative<layout::widget::TableRow>(*out.widget) && table_line(line, &table)) {
        auto const it = table_kept.scroll.find(table.first);
        shift_table_row(out, lay.width, it == table_kept.scroll.end() ? 0.0f : it->second);
    }
    return out;
}

// Returns the color tags that no selection touches, as byte ranges in the line, ordered by start.
// Selections are in chars of the whole text, so they are turned into bytes of this line before the
// two are compared.
std::vector<md::ByteRange> Editor::color_tags_hidden(
    std::string_view source, std::size_t first_char, md::LineInfo const& info) const
{
    std::vector<md::ByteRange> candidates;
    for (md::syntax::Mark const& mark : info.marks) {
        // The opening and closing tags are separate candidates, so a caret inside one shows that
        // one and leaves the other hidden.
        if (mark.id && *mark.id == "wendle/color") {
            candidates.push_back({ mark.start, mark.inner_start });
            candidates.push_back({ mark.inner_end, mark.end });
        }
    }
    // The parser marks only runs with text inside; an empty run would show
    // its bare tags.
    if (!md::is_verbatim(info.kind) && source.find("></") != std::string_view::npos) {
        for (md::ColorPair const& pair : md::color_tags(source)) {
            // Nothing lies between the tags when the opening one ends where the closing one
            // starts; other pairs are left to the marks above.
            if (pair.open.end == pair.close.start) {
                candidates.push_back(pair.open);
                candidates.push_back(pair.close);
            }
        }
    }
    if (candidates.empty())
        return candidates;
    // Each run adds both its tags at once, so nested runs and the empty ones added later are out
    // of order until here.
    std::stable_sort(candidates.begin(), candidates.end(),
        [](md::ByteRange const& a, md::ByteRange const& b) { return a.start < b.start; });
    std::size_t const end_char = first_char + wendle_shared::utf8::count_chars(source);
    std::vector<Selection> on_line;
    for (Selection const& s : document.selections()) {
        // A caret right at the line's end is kept; only selections wholly before or after the line
        // are dropped.
        if (s.end() < first_char || s.start() > end_char)
            continue;
        // Byte offsets in the line; ends past the line's text stop at its end.
        auto byte_of = [&](std::size_t at) {
            // A selection from an earlier line counts from byte 0. Without this the unsigned
            // subtraction below would wrap.
            at = std::max(at, first_char);
            return at >= end_char ? source.size() : table::byte_of(source, at - first_char);
        };
        on_line.push_back(Selection::range(byte_of(s.anchor), byte_of(s.head)));
    }
    std::vector<md::ByteRange> hidden;
    for (md::ByteRange const& c : candidates) {
        bool const touched = std::any_of(
            on_line.begin(), on_line.end(), [&](Selection const& s) { return touches(s, c.start, c.end); });
        if (!touched)
            hidden.push_back(c);
    }
    return hidden;
}

// Writes the range only when it returns true; otherwise the caller's value is left as it was.
bool Editor::table_line(std::size_t line, LineRange* table) const
{
    for (LineRange const& t : tables) {
        if (t.holds(line)) {
            *table = t;
            return true;
        }
    }
    return false;
}

float Editor::height_of(layout::Layouter const& lay, std::size_t line) const
{
    if (next_shown(line) != line)
        return 0.0f;
    return line_layout(lay, line).height();
}

// Fills the list with the shown lines from the scroll position down to the bottom edge, each with
// its y. It reuses the caller's vector and leaves it empty when there are no lines.
void Editor::place_lines(layout::Layouter const& lay, float top, float bottom, std::vector<layout::Visible>& out) const
{
    out.clear();
    std::size_t const count = line_count();
    if (count == 0)
        return;
    // Only a guess for the reserve: a height of 900 gives 52 entries. The cap keeps a huge or
    // infinite height from asking for that much memory.
    double const rows = std::max(0.0, static_cast<double>(bottom - top) / 18.0) + 2.0;
    out.reserve(rows < 1e6 ? static_cast<std::size_t>(rows) : std::size_t { 1000000 });
    std::size_t const last = count - 1;
    // The first line starts above the top by the offset into it, so an offset of 30 puts it at top
    // - 30.
    float y = top - top_offset;
    // Lines laid out before whose layout nothing but their own text and
    // record decides, and which neither changed, are taken as they were.
    RowSteps const& memo = row_steps(lay);
    // The scroll position may point past the end or at a hidden line. If no line from there on is
    // shown, the result is past the last and the loop does not run.
    std::size_t line = next_shown(std::min(top_line, last));
    while (line <= last && y < bottom) {
        layout::LineLayout const* kept = laid_line(memo, line);
        layout::LineLayout l = kept ? *kept : line_layout(lay, line);
        // The height must be read before the layout is moved into the list.
        float const h = l.height();
        out.push_back({ std::move(l), line, y });
        y += h;
        line = next_shown(line + 1);
    }
}

std::vector<layout::Visible> Editor::visible_lines(layout::Layouter const& lay, float top, float bottom) const
{
    std::vector<layout::Visible> out;
    place_lines(lay, top, bottom, out);
    return out;
}

ScrollPos Editor::max_scroll(layout::Layouter const& lay) const
{
    std::size_t const count = line_count();
    if (count == 0)
        return {};
    RowSteps& memo = row_steps(lay);
    bool const placed = placed_as(lay);
    float remaining = view_height / 2.0f;
    // The line number is unsigned, so the loop has to leave at 0 from inside, before it is
    // decremented.
    for (std::size_t line = count - 1;; --line) {
        float const h = measured_height(lay, placed, line, &memo);
        if (h >= remaining)
            return { line, h - remaining };
        // A text shorter than half the view has its limit at the very top.
        if (line == 0)
            return {};
        remaining -= h;
    }
}

// Adds the step to the offset, then walks lines until the offset falls within one. The limited
// flag decides whether the result is cut back to the scroll limit.
void Editor::scroll_by(layout::Layouter const& lay, float delta, bool limited)
{
    std::size_t const count = line_count();
    std::size_t const last = count > 0 ? count - 1 : 0;
    ScrollPos const from { std::min(top_line, last), top_offset };
    std::size_t i = from.line;
    float y = top_offset + delta;
    // An infinite step would walk through the whole note and a NaN would be stored as the offset;
    // both fall back to the start of the present line.
    if (!std::isfinite(y))
        y = 0.0f;
    // Lines the view or an earlier walk measured aren't laid out again.
    RowSteps& memo = row_steps(lay);
    bool const placed = placed_as(lay);
    // From offset 5, a step of -30 gives -25; two lines of 20 above bring it to -5 and then 15, so
    // the view starts 15 into the second line up.
    while (i > 0 && y < 0.0f) {
        --i;
        y += measured_height(lay, placed, i, &memo);
    }
    y = std::max(y, 0.0f);
    // An offset equal to the height moves on to the next line's start, which also passes lines of
    // no height. The last line takes whatever is left, for the limit to cut.
    while (i < last) {
        float const h = measured_height(lay, placed, i, &memo);
        if (h > y)
            break;
        y -= h;
        ++i;
    }
    // A view held past the limit (a short note whose properties came in
    // above its text) stays there when scrolled down: a step down never
    // moves the text down the screen.
    ScrollPos limit = max_scroll(lay);
    auto const past = [](ScrollPos const& a, ScrollPos const& b) {
        return a.line > b.line || (a.line == b.line && a.offset > b.offset);
    };
    // Only a step down gets this allowance; a step up that still ends past the limit lands on it.
    if (delta > 0.0f && past(from, limit))
        limit = from;
    if (limited && past({ i, y }, limit)) {
        top_line = limit.line;
        top_offset = limit.offset;
        return;
    }
    top_line = i;
    top_offset = y;
}

std::size_t Editor::caret_line() const
{
    std::vector<Selection> const& selections = document.selections();
    if (selections.empty())
        return 0;
    return document.text().line_of(selections[std::min(document.primary(), selections.size() - 1)].head);
}

// Reuses the last limit while all its inputs are equal and it is under a second old, so drawing
// the scroll bar does not walk the lines each time.
Editor::ThumbCache const& Editor::scroll_limit(layout::Layouter const& lay, double now)
{
    ThumbCache key { .edits = document.edits(),
        .width = lay.width,
        .scale = lay.scale,
        .view_height = view_height,
        .focused = focused,
        .live_preview = live_preview,
        .front_matter_open = front_matter_open,
        .folds_version = folds_version,
        .blocks_rev = blocks_rev,
        .parsed_syntaxes = parsed_syntaxes,
        .caret_line = caret_line(),
        .at = now,
        .limit = {},
        .limit_height = 0.0f };
    auto const same_inputs = [&](ThumbCache const& c) {
        return c.edits == key.edits && c.width == key.width && c.scale == key.scale && c.view_height == key.view_height
            && c.focused == key.focused && c.live_preview == key.live_preview
            && c.front_matter_open == key.front_matter_open && c.folds_version == key.folds_version
            && c.blocks_rev == key.blocks_rev && c.parsed_syntaxes == key.parsed_syntaxes
            && c.caret_line == key.caret_line;
    };
    // Written as a negated comparison so that a NaN time counts as stale.
    if (!thumb_cache || !same_inputs(*thumb_cache) || !(now - thumb_cache->at < 1.0)) {
        ++limit_walks;
        key.limit = max_scroll(lay);
        key.limit_height = measured_height(lay, placed_as(lay), key.limit.line);
        key.at = now;
        thumb_cache = key;
    }
    return *thumb_cache;
}

gui::Rect Editor::thumb_rect(layout::Layouter const& lay, gui::Rect track, double now)
{
    (void)scroll_limit(lay, now);
    // The call above leaves the cache filled on every path, so it can be read directly.
    ScrollPos const n = thumb_cache->limit;
    float const n_height = thumb_cache->limit_height;
    float h = 1.0f;
    if (next_shown(top_line) == top_line)
        h = std::max(measured_height(lay, placed_as(lay), top_line), 1.0f);
    float const lines_count = static_cast<float>(std::max<std::size_t>(line_count(), 1));
    float const limit = std::max(static_cast<float>(n.line) + n.offset / std::max(n_height, 1.0f), 0.001f);
    float const position = std::clamp((static_cast<float>(top_line) + top_offset / h) / limit, 0.0f, 1.0f);
    float const size = std::clamp((lines_count - limit) / lines_count, 0.05f, 1.0f);
    float const H = track.height();
    // The outer minimum keeps the thumb within a track shorter than 28, so the travel below is not
    // negative.
    float const thumb = std::min(std::max(size * H, 28.0f), H);
    float const top = track.min.y + (H - thumb) * position;
    return gui::Rect { { track.min.x, top }, { track.max.x, top + thumb } };
}

// Changes only the kept scroll; the layout passed in is not shifted again, so the new value shows
// when the row is next laid out.
void Editor::follow_caret_in_table(
    layout::Layouter const& lay, std::size_t line, layout::LineLayout const& layout, std::size_t shown_column)
{
    LineRange table;
    auto const* row = layout.widget ? std::get_if<layout::widget::TableRow>(&*layout.widget) : nullptr;
    if (!row || !row->edges || row->edges->empty() || !table_line(line, &table) || !layout.text)
        return;
    // Adds an entry of 0 for a table not scrolled before.
    float& x = table_kept.scroll[table.first];
    // Galley positions do not move with the row's shift: they are the
    // caret's place in the table's own coordinates.
    gui::Rect const caret = layout.text->pos_from_cursor(shown_column);
    float const moved = table_scroll_for_caret(
        x, caret.min.x, caret.max.x, lay.width, std::max(row->edges->back() - lay.width, 0.0f));
    if (moved != x)
        ++table_kept.scroll_rev;
    x = moved;
}

// Scrolls a table sideways first, then the note up or down, and only if the caret is nearer than a
// margin to the top or bottom edge. A request to reveal at the top scrolls in any case.
void Editor::keep_caret_in_view(layout::Layouter const& lay)
{
    std::size_t const count = line_count();
    if (count == 0)
        return;
    float const h = view_height;
    std::vector<Selection> const& selections = document.selections();
    if (selections.empty())
        return;
    Selection const& primary = selections[std::min(document.primary(), selections.size() - 1)];
    rope::Rope const& text = document.text();
    std::size_t const line = std::min(text.line_of(primary.head), count - 1);
    layout::LineLayout const l = line_layout(lay, line);
    std::size_t const column = std::min(primary.head, text.line_end(line)) - text.line_start(line);
    std::size_t const shown = l.shown_of(column);
    gui::Rect const caret = l.text ? l.text->pos_from_cursor(shown) : gui::Rect {};
    float const caret_top = l.top + l.shift_y + caret.min.y;
    float const caret_bottom = l.top + l.shift_y + caret.max.y;
    follow_caret_in_table(lay, line, l, shown);

    // Starts the view at the given offset in the caret's line and steps back by up, so that point
    // ends up that far below the view's top, unless the scroll limits stop it.
    auto jump = [&](float offset, float up) {
        top_line = line;
        top_offset = offset;
        scroll_by(lay, -up);
    };
    if (reveal_top) {
        jump(caret_top, std::min(0.05f * h, 24.0f));
        return;
    }
    float const M = std::min(0.2f * h, 90.0f);
    // In a view of 600 the margin is 90, so a caret less than 90 below the top, or above it, is
    // brought to 90.
    if (line < top_line || (line == top_line && top_offset + M > caret_top)) {
        jump(caret_top, M);
        return;
    }
    // Tracks the top of each line relative to the view; after the loop it is the top of the
    // caret's line.
    float y = -top_offset;
    RowSteps& memo = row_steps(lay);
    bool const placed = placed_as(lay);
    for (std::size_t i = top_line; i < line; ++i) {
        if (y >= h) {
            // The caret lies far below the view: no need to measure the rest.
            jump(caret_top, M);
            return;
        }
        y += measured_height(lay, placed, i, &memo);
    }
    // Puts the caret's bottom at the margin above the lower edge: 510 in a view of 600.
    if (y + caret_bottom > h - M)
        jump(caret_bottom, h - M);
}

// After the text changed, puts the line recorded by note_view back at the same height on screen.
// The record is taken out at once, so it serves for one change only.
void Editor::hold_view(layout::Layouter const& lay, rope::Rope const& before)
{
    std::optional<Viewed> const seen = std::exchange(viewed, std::nullopt);
    // A jump asked for goes where it was asked.
    if (!seen || reveal_caret || reveal_top || line_count() == 0)
        return;
    rope::Rope const& now = document.text();
    std::size_t const prefix = before.common_prefix(now);
    std::size_t const old_size = before.len_bytes();
    // The suffix may not overlap the prefix: from "aa" to "aaa" the prefix is 2, which leaves 0
    // for the suffix.
    std::size_t const suffix = before.common_suffix(now, std::min(old_size, now.len_bytes()) - prefix);
    // Only a line below the whole change moves with it; one inside it, or
    // above it, has nothing to hold.
    if (seen->byte < old_size - suffix)
        return;
    // The distance to the text's end is unchanged: byte 700 of 1000 becomes 900 of 1200. The
    // subtraction may wrap, but unsigned arithmetic comes back to the right value with the
    // addition.
    std::size_t const byte = seen->byte - old_size + now.len_bytes();
    std::size_t const line = std::min(now.line_of(now.byte_to_char(byte)), line_count() - 1);
    top_line = next_shown(line);
    top_offset = 0.0f;
    // Past the scroll limit if need be: a note shorter than the view would
    // otherwise move down by all that came in above it.
    scroll_by(lay, -seen->below, false);
}

// Records one line and its distance from the view's top for hold_view: the caret's line if it is
// drawn, else the one under the pointer, else the first drawn.
void Editor::note_view(gui::context::Context& ctx, gui::Rect rect)
{
    viewed.reset();
    if (visible.empty())
        return;
    layout::Visible const* at = nullptr;
    rope::Rope const& text = document.text();
    std::vector<Selection> const& selections = document.selections();
    if (!selections.empty()) {
        std::size_t const caret = text.line_of(selections[document.primary()].head);
        for (layout::Visible const& v : visible) {
            if (v.line == caret)
                at = &v;
        }
    }
    std::optional<gui::Pos2> const pointer = ctx.input().pointer.latest_pos;
    if (!at && pointer && rect.contains(*pointer)) {
        for (layout::Visible const& v : visible) {
            if (v.y <= pointer->y && pointer->y < v.y + v.layout.height())
                at = &v;
        }
    }
    if (!at)
        at = &visible.front();
    if (at->line >= text.len_lines())
        return;
    // Kept as a byte offset, since hold_view compares it with byte lengths of the common ends.
    viewed = Viewed { text.char_to_byte(text.line_start(at->line)), at->y - rect.min.y };
}

// When the caret's line is not among the drawn ones, replaces the selection with a caret at the
// start of the first suitable drawn line. If there is none, the selection stays.
void Editor::caret_into_view()
{
    if (visible.empty())
        return;
    rope::Rope const& text = document.text();
    std::vector<Selection> const& selections = document.selections();
    std::size_t const caret = selections.empty() ? 0 : text.line_of(selections[document.primary()].head);
    // The folded block's row is no line the caret can be seen on.
    auto const behind_fold = [&](std::size_t line) { return line < front_matter_lines && !front_matter_open; };
    bool const seen = !behind_fold(caret)
        && std::ranges::any_of(visible, [&](layout::Visible const& v) { return v.line == caret; });
    if (seen)
        return;
    for (layout::Visible const& v : visible) {
        if (!behind_fold(v.line) && v.line < text.len_lines()) {
            document.set_selection(Selection::caret(text.line_start(v.line)));
            return;
        }
    }
}

} // namespace wendle_editor
