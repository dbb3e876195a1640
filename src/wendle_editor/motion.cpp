/*
 * Works out where carets go when they move by row, row edge, word or pointer press, and hands the
 * resulting positions to the document. Positions are characters of the source text, while rows are
 * found in the laid-out text, so most paths go from source to shown column, pick a row or stop
 * there, and map back. Vertical moves of many rows share a memo of row counts and heights, which
 * row_steps brings up to date before a walk and which the walk fills as it lays lines out. After
 * an edit, carry_row_steps shifts that memo to the new line numbers instead of losing it. Word
 * moves and tag hops treat colour tags as hidden text, so a caret does not stop inside them.
 */
#include "wendle_editor/motion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "wendle_core/markdown/html_tags.hpp"
#include "wendle_core/motion.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_editor {

namespace md = wendle_core::markdown;
namespace utf8 = wendle_shared::utf8;
using wendle_core::document::Selection;

std::pair<std::size_t, std::size_t> full_line(rope::Rope const& text, std::size_t line)
{
    std::size_t const last = text.len_lines() - 1;
    line = std::min(line, last);
    return { text.line_start(line), line < last ? text.line_start(line + 1) : text.len_chars() };
}

namespace motion {

    // A column on the border of two wrapped rows belongs to the later one: with rows 0 to 5 and 5
    // to 9, column 5 is on the second row. It stays on the earlier row when a newline ends that
    // row or the next one begins further on. Columns past the end give the last row, and a galley
    // without rows gives 0, so callers check for rows before using the index.
    std::size_t row_holding(gui::Galley const& galley, std::size_t column)
    {
        std::vector<gui::galley::Row> const& rows = galley.rows;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            gui::galley::Row const& row = rows[i];
            if (column < row.char_end)
                return i;
            std::size_t const next_begin
                = i + 1 < rows.size() ? rows[i + 1].char_begin : std::numeric_limits<std::size_t>::max();
            if (column == row.char_end && (row.ends_with_newline || column < next_begin))
                return i;
        }
        return rows.empty() ? 0 : rows.size() - 1;
    }

    // The row index must be valid. Caret stops are compared by distance to x, and on a tie the
    // earlier stop wins. A row without stops gives its first column.
    std::size_t nearest_in_row(gui::Galley const& galley, std::size_t row_index, float x)
    {
        gui::galley::Row const& row = galley.rows[row_index];
        std::size_t best = 0;
        float best_distance = std::numeric_limits<float>::infinity();
        for (std::size_t i = 0; i < row.caret_x.size(); ++i) {
            float const d = std::abs(row.caret_x[i] - x);
            if (d < best_distance) {
                best_distance = d;
                best = i;
            }
        }
        std::size_t column = row.char_begin + best;
        bool const wraps = row_index + 1 < galley.rows.size() && !row.ends_with_newline;
        // The last stop of a wrapped row is the same column as the next row's start, and
        // row_holding would put it on that next row. With rows 0 to 5 and 5 to 9, an x far to the
        // right on the first row gives 4, not 5; otherwise a step up from the second row could
        // land back on it.
        if (wraps && column >= row.char_end && row.char_end > row.char_begin
            && galley.rows[row_index + 1].char_begin <= row.char_end)
            column = row.char_end - 1;
        return column;
    }

    // Gives the line's text with its colour tags left out, and for each kept character its column
    // in the line. If characters 1 to 3 of a six-character line are a tag, source is 0, 4, 5. A
    // line without colour pairs gives nothing, which word_target passes on as a sign to move
    // plainly.
    std::optional<VisibleText> without_colour_tags(std::string_view line)
    {
        std::vector<md::ColorPair> const pairs = md::color_tags(line);
        if (pairs.empty())
            return std::nullopt;
        std::vector<md::ByteRange> tags;
        for (md::ColorPair const& p : pairs) {
            tags.push_back(p.open);
            tags.push_back(p.close);
        }
        // Nested pairs put their tags in the list out of text order, and the sweep below moves
        // through them forwards without going back, so they must be sorted by start.
        std::sort(
            tags.begin(), tags.end(), [](md::ByteRange const& a, md::ByteRange const& b) { return a.start < b.start; });
        VisibleText out;
        std::size_t tag = 0;
        std::size_t source_char = 0;
        for (std::size_t at = 0; at < line.size();) {
            while (tag < tags.size() && tags[tag].end <= at)
                ++tag;
            std::size_t const length = utf8::decode(line, at).length;
            bool const hidden = tag < tags.size() && tags[tag].start <= at && at < tags[tag].end;
            if (!hidden) {
                out.text.append(line.substr(at, length));
                out.source.push_back(source_char);
            }
            // The byte offset and the character count advance together for hidden characters too,
            // so source holds columns of the full line and not of the shortened text.
            at += length;
            ++source_char;
        }
        return out;
    }

    // A page is the rows that fit, less two that stay in view as overlap. A view 340 high at font
    // size 10 fits 20 rows of 16.5, so a page is 18. Fewer than three fitting rows still give 1,
    // so a page key moves at least a row.
    std::size_t page_rows(float view_height, float font_size)
    {
        float const fitting = view_height / (font_size * 1.65f);
        // A font size of zero makes the quotient infinite or not a number, and converting that to
        // an integer is undefined, so such values count as no rows.
        std::size_t const rows
            = std::isfinite(fitting) && fitting > 0.0f ? static_cast<std::size_t>(std::trunc(fitting)) : 0;
        return rows < 3 ? 1 : rows - 2;
    }

} // namespace motion

namespace {

    /// The x of the caret before shown column `column` on row `row`.
    float caret_x(gui::Galley const& galley, std::size_t row, std::size_t column)
    {
        gui::galley::Row const& r = galley.rows[row];
        if (r.caret_x.empty())
            return 0.0f;
        // The column is unsigned, so it has to be compared with the row's start before the
        // subtraction below, which would otherwise wrap to a huge index.
        if (column < r.char_begin)
            return r.caret_x.front();
        return r.caret_x[std::min<std::size_t>(column - r.char_begin, r.caret_x.size() - 1)];
    }

} // namespace

// Takes one row step and returns the new position with the x it aimed for. Without keep_x the x is
// read from the caret's present place; with it the caller's x holds, so a caret passing a short
// row finds its column again. Going up from the top row of the text gives 0, and going down from
// its last row gives the text's end.
std::pair<std::size_t, float> Editor::vertical_target(
    layout::Layouter const& lay, std::size_t position, bool keep_x, bool up, float x) const
{
    rope::Rope const& text = document.text();
    position = std::min(position, text.len_chars());
    std::size_t const line = text.line_of(position);
    std::size_t const start = text.line_start(line);
    layout::LineLayout const here = line_layout(lay, line);
    std::size_t const shown = here.shown_of(position - start);
    gui::Galley const* galley = here.text.get();
    bool const has_rows = galley && !galley->rows.empty();
    std::size_t const row = has_rows ? motion::row_holding(*galley, shown) : 0;
    if (!keep_x)
        x = has_rows ? caret_x(*galley, row, shown) : 0.0f;

    auto within = [&](layout::LineLayout const& l, std::size_t first_char, std::size_t r) {
        return first_char + l.source_of(motion::nearest_in_row(*l.text, r, x));
    };
    if (up && has_rows && row > 0)
        return { within(here, start, row - 1), x };
    if (!up && has_rows && row + 1 < galley->rows.size())
        return { within(here, start, row + 1), x };

    std::size_t const last_line = text.len_lines() - 1;
    if (up && line == 0)
        return { 0, x };
    if (!up && line >= last_line)
        return { text.len_chars(), x };
    std::size_t const other = up ? line - 1 : line + 1;
    std::size_t const other_start = text.line_start(other);
    layout::LineLayout const there = line_layout(lay, other);
    if (!there.text || there.text->rows.empty())
        return { other_start + there.source_of(0), x };
    std::size_t const target_row = up ? there.text->rows.size() - 1 : 0;
    // Entering from below lands on the line's last row, from above on its first. The bound by the
    // line's end keeps the result from passing the newline into another line.
    return { std::min(within(there, other_start, target_row), text.line_end(other)), x };
}

// In the memo, 0 steps and a height of -1 both mean not yet known. A changed key or line count
// empties it, while the selected line ranges are filled again on each call. The reference points
// into the editor's own memo, so notes made through it last beyond the call.
Editor::RowSteps& Editor::row_steps(layout::Layouter const& lay) const
{
    // The view's place is zeroed in the key, because scrolling does not change how many rows a
    // line has and must not empty the memo.
    PlaceKey key = place_key(lay, 0.0f, 0.0f);
    key.top_line = 0;
    key.top_offset = 0.0f;
    if (!m_row_steps)
        m_row_steps.emplace();
    RowSteps& memo = *m_row_steps;
    if (memo.key != key || memo.steps.size() != line_count()) {
        memo.key = key;
        memo.steps.assign(line_count(), 0);
        memo.heights.assign(line_count(), -1.0f);
        memo.laid.clear();
    }
    rope::Rope const& text = document.text();
    memo.selected.clear();
    for (Selection const& s : document.selections()) {
        std::size_t const first = text.line_of(s.start());
        memo.selected.push_back({ first, s.is_caret() ? first : text.line_of(s.end()) });
    }
    return memo;
}

// Moves the memo over an edit so that lines outside the re-parsed records keep their counts. When
// it declines, the memo keeps its old key, and the next row_steps call finds the mismatch and
// starts over.
void Editor::carry_row_steps(std::optional<std::uint64_t> parsed_before, std::uint64_t blocks_before,
    std::size_t front_matter_before, bool closed_before)
{
    if (!m_row_steps || !parsed_before)
        return;
    RowSteps& memo = *m_row_steps;
    RefreshReport const& r = last_refresh;
    // Only records the re-parse made again can lay out otherwise, when no
    // list a line's layout reads across the note was made anew, nor a fold
    // closed over lines measured open.
    bool const local = r.in_part && r.records && !r.whole_parse && !r.footnotes_rebuilt && !r.columns_rebuilt
        && !r.code_rebuilt && !r.diagrams_rebuilt && front_matter_lines == front_matter_before
        && (!r.folds_rebuilt || (!closed_before && closed.empty()));
    // The memo must describe the text as it stood just before this parse. If it was already older,
    // the line ranges in the report would not fit its entries and the splice would shift them
    // wrongly.
    if (!local || memo.key.edits != *parsed_before || memo.key.blocks_rev != blocks_before
        || memo.key.syntaxes != parsed_syntaxes)
        return;
    auto const [first, old_end, new_end] = *r.records;
    if (old_end > memo.steps.size() || memo.steps.size() - old_end + new_end != line_count())
        return;
    auto const splice = [&](auto& v, auto unknown) {
        auto const at = v.begin() + static_cast<std::ptrdiff_t>(first);
        v.erase(at, v.begin() + static_cast<std::ptrdiff_t>(old_end));
        v.insert(v.begin() + static_cast<std::ptrdiff_t>(first), new_end - first, unknown);
    };
    splice(memo.steps, std::uint16_t { 0 });
    splice(memo.heights, -1.0f);
    std::erase_if(memo.laid, [&](layout::Visible const& v) { return v.line >= first && v.line < old_end; });
    for (layout::Visible& v : memo.laid) {
        if (v.line >= old_end)
            v.line = v.line - old_end + new_end;
    }
    std::erase_if(memo.laid, [](layout::Visible const& v) { return v.line == 0; });
    // The first line sits below the view's top inset, whichever line it is.
    if (!memo.steps.empty()) {
        memo.steps.front() = 0;
        memo.heights.front() = -1.0f;
    }
    memo.key.edits = document.edits();
    memo.key.blocks_rev = blocks_rev;
}

namespace {

    /// Whether a selection spans `line`; `selected` is in order of first line.
    bool on_selected_line(std::span<LineRange const> selected, std::size_t line)
    {
        // Selections never overlap, so their last lines are in order too.
        auto const after = std::lower_bound(
            selected.begin(), selected.end(), line, [](LineRange const& r, std::size_t l) { return r.last < l; });
        return after != selected.end() && after->first <= line;
    }

} // namespace

// Decides whether a line's layout may be remembered. Both the noting and the reuse of whole
// layouts ask it, so a new feature that makes a line's layout depend on other lines or on outside
// results needs a test here, or stale rows and heights would be used.
bool Editor::stands_alone(RowSteps const& memo, std::size_t line) const
{
    if (line >= memo.steps.size() || line >= lines.size() || on_selected_line(memo.selected, line))
        return false;
    // Lines that blocks, folds, tables or front matter take part in are laid
    // out by where the selections are elsewhere in them; formulas and code
    // change with what their workers bring in. All are laid out each time.
    md::LineInfo const& info = lines[line];
    if (line < front_matter_lines || md::is_verbatim(info.kind) || !info.math.empty())
        return false;
    if (std::any_of(tables.begin(), tables.end(), [&](LineRange const& t) { return t.holds(line); }))
        return false;
    if (std::any_of(closed.begin(), closed.end(), [&](std::size_t index) {
            return index < folds.size() && folds[index].header <= line && line < folds[index].end;
        }))
        return false;
    // The binary search relies on concealable being sorted in ascending order.
    if (std::binary_search(concealable.begin(), concealable.end(), line))
        return false;
    if (std::any_of(diagrams->begin(), diagrams->end(),
            [&](layout::DiagramBlock const& d) { return d.first <= line && line <= d.last; }))
        return false;
    return std::none_of(columns.begin(), columns.end(),
        [&](md::columns::Columns const& c) { return c.start <= line && line <= c.end; });
}

namespace {

    /// A block's height and looks come from what its services hold (a
    /// card's note, a page's picture), which may change under the same key.
    bool holds_no_block(layout::LineLayout const& layout)
    {
        return !layout.image && !layout.pdf && !layout.media && !layout.embed && !layout.columns
            && layout.formulas.empty();
    }

} // namespace

// Row counts and heights are noted apart: a line with a block keeps its count but not its height.
// A line without text rows counts as one row, since a step still stops on it.
void Editor::note_row_steps(RowSteps& memo, std::size_t line, layout::LineLayout const& layout) const
{
    if (!stands_alone(memo, line))
        return;
    if (holds_no_block(layout))
        memo.heights[line] = layout.height();
    std::size_t const rows = layout.text && !layout.text->rows.empty() ? layout.text->rows.size() : 1;
    // A count too large for the 16-bit entry stays at 0, unknown, and the line is laid out again
    // when a walk meets it.
    if (rows < std::numeric_limits<std::uint16_t>::max())
        memo.steps[line] = static_cast<std::uint16_t>(rows);
}

// Copies layouts from the lines in view, in their order from top to bottom, which laid_line needs
// for its search. The list is replaced whole, so pointers from an earlier laid_line call end here.
void Editor::keep_laid_lines(RowSteps& memo) const
{
    memo.laid.clear();
    for (layout::Visible const& v : visible) {
        // The first line sits below the view's top inset: it isn't moved.
        if (v.line > 0 && holds_no_block(v.layout) && stands_alone(memo, v.line))
            memo.laid.push_back(v);
    }
}

// The stands_alone test is repeated at reading, since a selection may have reached the line after
// its layout was kept. The pointer is good until the memo's laid list changes.
layout::LineLayout const* Editor::laid_line(RowSteps const& memo, std::size_t line) const
{
    auto const at = std::lower_bound(
        memo.laid.begin(), memo.laid.end(), line, [](layout::Visible const& v, std::size_t l) { return v.line < l; });
    if (at == memo.laid.end() || at->line != line || !stands_alone(memo, line))
        return nullptr;
    return &at->layout;
}

// Never returns a count of 0, so a walk that skips lines by it uses up at least one step for each.
// A line under a selection is refused even when a count was noted for it earlier.
std::optional<std::size_t> Editor::known_row_steps(RowSteps const& memo, std::size_t line) const
{
    if (line >= memo.steps.size() || memo.steps[line] == 0 || on_selected_line(memo.selected, line))
        return std::nullopt;
    return memo.steps[line];
}

// Selections are compared first, then the key with its scroll fields copied from the stored one,
// so a difference in scroll alone cannot make the answer false.
bool Editor::placed_as(layout::Layouter const& lay) const
{
    if (!m_placed || m_placed_selections != document.selections())
        return false;
    // Where the view stands decides which lines are in view, not how each is
    // laid out.
    PlaceKey key = place_key(lay, m_placed->top, m_placed->bottom);
    key.top_line = m_placed->top_line;
    key.top_offset = m_placed->top_offset;
    return key == *m_placed;
}

// Tries the cheap sources first: a hidden line is 0 high, a placed line has its height at hand,
// and a noted height comes next. Only then is the line laid out, and the result noted for later
// calls. Passing a memo spares a loop the refresh that row_steps does on each call.
float Editor::measured_height(layout::Layouter const& lay, bool placed, std::size_t line, RowSteps* memo) const
{
    if (next_shown(line) != line)
        return 0.0f;
    if (placed) {
        auto const in_view = std::lower_bound(
            visible.begin(), visible.end(), line, [](layout::Visible const& v, std::size_t l) { return v.line < l; });
        if (in_view != visible.end() && in_view->line == line)
            return in_view->layout.height();
    }
    RowSteps& known = memo ? *memo : row_steps(lay);
    if (line < known.heights.size() && known.heights[line] >= 0.0f && !on_selected_line(known.selected, line))
        return known.heights[line];
    layout::LineLayout const laid = line_layout(lay, line);
    note_row_steps(known, line, laid);
    return laid.height();
}

std::pair<std::size_t, float> Editor::vertical_walk(layout::Layouter const& lay, RowSteps& memo, std::size_t position,
    bool keep_x, bool up, float x, std::size_t rows) const
{
    rope::Rope const& text = document.text();
    std::size_t const last_line = text.len_lines() - 1;
    // The walk reads the line it stands on and the one it enters: two
    // layouts cover both, each made once however many rows it stays.
    std::optional<std::pair<std::size_t, layout::LineLayout>> kept[2];
    std::size_t oldest = 0;
    // The slot just used is marked as the newer one, so the next miss replaces the other. A
    // returned reference therefore survives a request for one further line, but not for two.
    auto layout_of = [&](std::size_t line) -> layout::LineLayout const& {
        for (std::size_t i = 0; i < 2; ++i) {
            if (kept[i] && kept[i]->first == line) {
                oldest = 1 - i;
                return kept[i]->second;
            }
        }
        auto& slot = kept[oldest];
        oldest = 1 - oldest;
        slot.emplace(line, line_layout(lay, line));
        note_row_steps(memo, line, slot->second);
        return slot->second;
    };
    auto within = [&](layout::LineLayout const& l, std::size_t first_char, std::size_t r) {
        return first_char + l.source_of(motion::nearest_in_row(*l.text, r, x));
    };

    std::size_t at = std::min(position, text.len_chars());
    std::size_t left = rows;
    // The line holding `at` and its start, when a step just put it there.
    std::optional<std::pair<std::size_t, std::size_t>> entered;
    while (left > 0) {
        std::size_t const line = entered ? entered->first : text.line_of(at);
        std::size_t const start = entered ? entered->second : text.line_start(line);
        entered.reset();
        layout::LineLayout const& here = layout_of(line);
        std::size_t const shown = here.shown_of(at - start);
        gui::Galley const* galley = here.text.get();
        bool const has_rows = galley && !galley->rows.empty();
        std::size_t const row = has_rows ? motion::row_holding(*galley, shown) : 0;
        // The x is fixed at the walk's first step and held to its end, so the caret's column does
        // not drift as the walk passes shorter rows.
        if (!keep_x) {
            x = has_rows ? caret_x(*galley, row, shown) : 0.0f;
            keep_x = true;
        }
        // Steps that stay on the line go a row each: the row `left` steps
        // away, or the line's last (first) row on the way out of it.
        if (up && has_rows && row > 0) {
            // Takes all steps the line can offer at once. From row 4 with 6 steps left, going up
            // lands on row 0 with 2 left, and the next pass leaves the line.
            std::size_t const k = std::min(left, row);
            at = within(here, start, row - k);
            left -= k;
            continue;
        }
        if (!up && has_rows && row + 1 < galley->rows.size()) {
            std::size_t const k = std::min(left, galley->rows.size() - 1 - row);
            at = within(here, start, row + k);
            left -= k;
            continue;
        }
        // The step leaves the line. Lines the walk would pass whole are
        // stepped over by their row counts: entering one lands on its first
        // row (its last, going up), and each of its rows takes one step.
        if (up && line == 0)
            return { 0, x };
        if (!up && line >= last_line)
            return { text.len_chars(), x };
        std::size_t other = up ? line - 1 : line + 1;
        // A line is skipped only when steps remain after its rows. With 5 left and lines of 2 rows
        // ahead, two lines are skipped, leaving 1, and that step enters the third line. With
        // exactly 2 left the line is entered instead, since the walk ends on its second row.
        for (std::optional<std::size_t> n = known_row_steps(memo, other); n && left > *n;
             n = known_row_steps(memo, other)) {
            left -= *n;
            // The edge is tested before the line number moves, as going below 0 would wrap. Steps
            // left over past the first or last line end at the start or end of the text.
            if (up && other == 0)
                return { 0, x };
            if (!up && other >= last_line)
                return { text.len_chars(), x };
            other = up ? other - 1 : other + 1;
        }
        std::size_t const other_start = text.line_start(other);
        layout::LineLayout const& there = layout_of(other);
        if (!there.text || there.text->rows.empty()) {
            at = other_start + there.source_of(0);
        } else {
            at = std::min(within(there, other_start, up ? there.text->rows.size() - 1 : 0), text.line_end(other));
            // The bound above keeps the position within this line, so the next pass can take the
            // line and its start from here without looking them up.
            entered.emplace(other, other_start);
        }
        --left;
    }
    return { at, x };
}

// All selections walk with one memo, so a line measured for one caret can be skipped by the next.
// The targets are in selection order, and each carries its x so that the following vertical move
// aims at the same column.
void Editor::move_vertical(layout::Layouter const& lay, bool up, bool extend, std::size_t rows)
{
    RowSteps& memo = row_steps(lay);
    std::vector<std::pair<std::size_t, std::optional<float>>> targets;
    targets.reserve(document.selections().size());
    for (Selection const& s : document.selections()) {
        if (rows == 0) {
            targets.emplace_back(s.head, s.sticky_x.value_or(0.0f));
            continue;
        }
        auto const [at, x]
            = vertical_walk(lay, memo, s.head, s.sticky_x.has_value(), up, s.sticky_x.value_or(0.0f), rows);
        targets.emplace_back(at, x);
    }
    document.move_heads(extend, targets);
}

// Finds the start or end of the wrapped row that holds the position, not of the whole line. The
// end of the last row, and both edges of a line without rows, come straight from the line's
// bounds.
std::size_t Editor::row_edge(layout::Layouter const& lay, std::size_t position, bool end) const
{
    rope::Rope const& text = document.text();
    position = std::min(position, text.len_chars());
    std::size_t const line = text.line_of(position);
    std::size_t const start = text.line_start(line);
    std::size_t const line_end = text.line_end(line);
    layout::LineLayout const l = line_layout(lay, line);
    if (!l.text || l.text->rows.empty())
        return end ? line_end : start;
    gui::Galley const& galley = *l.text;
    std::size_t const shown = l.shown_of(position - start);
    std::size_t const row = motion::row_holding(galley, shown);
    gui::galley::Row const& r = galley.rows[row];
    std::size_t target = r.char_begin;
    if (end) {
        if (row + 1 == galley.rows.size())
            return line_end;
        // End stays on a wrapped row: after its last visible character, not
        // after the space the row broke at, which would be the next row's start.
        std::size_t const n = r.char_end - r.char_begin;
        std::string const shown_text = galley.job.text;
        std::size_t spaces = 0;
        std::size_t byte = galley.byte_from_char_index(r.char_end);
        // Counts white space backwards from the row's end in characters, the unit of n, while the
        // byte offset moves by each character's encoded length.
        while (spaces < n && byte > 0) {
            utf8::Decoded const d = utf8::decode_before(shown_text, byte);
            if (!utf8::is_white_space(d.code_point))
                break;
            byte -= d.length;
            ++spaces;
        }
        // For a row of 0 to 6 holding "hello " the target is 5. A row made up of three spaces
        // gives 1 and not 0, so End does not fall back to the row's start; an empty row gives its
        // start.
        target = r.char_begin + std::min(n, std::max<std::size_t>(n - spaces, 1));
    }
    return std::min(start + l.source_of(target), line_end);
}

// The targets carry no x, so the next vertical move starts from the column at the row's edge and
// not from an older one.
void Editor::move_to_row_edge(layout::Layouter const& lay, bool end, bool extend)
{
    std::vector<std::pair<std::size_t, std::optional<float>>> targets;
    for (Selection const& s : document.selections())
        targets.emplace_back(row_edge(lay, s.head, end), std::nullopt);
    document.move_heads(extend, targets);
}

// Steps from the primary selection alone and leaves the others as they are. The new caret keeps
// the x it aimed for, so one placed on a short line can still lead back to the wider column.
void Editor::add_cursor_vertical(layout::Layouter const& lay, bool up)
{
    std::vector<Selection> const& all = document.selections();
    Selection const primary = all[std::min(document.primary(), all.size() - 1)];
    auto const [at, x]
        = vertical_target(lay, primary.head, primary.sticky_x.has_value(), up, primary.sticky_x.value_or(0.0f));
    document.add_selection(Selection { x, at, at });
}

// A selection that ends at the very start of a line takes that line too: with "ab", "cd" and "ef"
// on three lines, 1 to 3 becomes 0 to 6.
void Editor::select_full_lines()
{
    rope::Rope const& text = document.text();
    std::vector<Selection> widened;
    for (Selection const& s : document.selections()) {
        std::size_t const first = full_line(text, text.line_of(s.start())).first;
        std::size_t const last = full_line(text, text.line_of(s.end())).second;
        widened.push_back(Selection::range(first, last));
    }
    document.set_selections(std::move(widened));
}

// Finds a word target as if the colour tags were not there. It gives nothing outside live preview,
// on verbatim lines, on lines without colour pairs and at the edge of the shown text; the callers
// then use the plain word motion, which can also cross to another line.
std::optional<std::size_t> Editor::word_target(std::size_t position, bool forward) const
{
    if (!live_preview)
        return std::nullopt;
    rope::Rope const& text = document.text();
    position = std::min(position, text.len_chars());
    std::size_t const line = text.line_of(position);
    if (line < lines.size() && md::is_verbatim(lines[line].kind))
        return std::nullopt;
    std::string const source = text.line_text(line);
    std::optional<motion::VisibleText> const visible = motion::without_colour_tags(source);
    if (!visible)
        return std::nullopt;
    std::size_t const start = text.line_start(line);
    std::size_t const offset = position - start;
    // A caret inside a hidden tag counts as standing before the next visible character: with
    // source 0, 4, 5, offset 2 gives index 1. Past the last visible character it gives the count.
    std::size_t const v = static_cast<std::size_t>(
        std::lower_bound(visible->source.begin(), visible->source.end(), offset) - visible->source.begin());
    std::size_t const count = visible->source.size();
    rope::Rope const shown(visible->text);
    if (forward) {
        if (v >= count)
            return std::nullopt;
        // With source 0, 4, 5 and a word ending at w = 1, the result is column 1, before the tag,
        // where source[w] would give 4, beyond it.
        std::size_t const w = wendle_core::motion::next_word(shown, v);
        // After the word's last visible character: the character before w
        // may be followed by a closing tag that the caret must not stop in.
        return visible->source[w - 1] + 1 + start;
    }
    if (v == 0)
        return std::nullopt;
    std::size_t const w = wendle_core::motion::prev_word(shown, v);
    // Going back lands on the word's first visible character, behind any tag that opens before it.
    // Since v is above 0 there is at least one visible character, so count - 1 cannot wrap.
    return visible->source[std::min(w, count - 1)] + start;
}

// When no caret has a tag-aware target, the document's own word motion does the whole move.
// Otherwise all heads go in one call, and those without such a target get the plain word position,
// so found must stay in step with the selections.
void Editor::move_word(bool forward, bool extend)
{
    std::vector<std::optional<std::size_t>> found;
    bool any = false;
    for (Selection const& s : document.selections()) {
        found.push_back(word_target(s.head, forward));
        any = any || found.back().has_value();
    }
    if (!any) {
        document.move_horizontal(wendle_core::document::MotionUnit::Word, forward, extend);
        return;
    }
    rope::Rope const& text = document.text();
    std::vector<std::pair<std::size_t, std::optional<float>>> targets;
    std::vector<Selection> const& all = document.selections();
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::size_t const plain = forward ? wendle_core::motion::next_word(text, all[i].head)
                                          : wendle_core::motion::prev_word(text, all[i].head);
        targets.emplace_back(found[i].value_or(plain), std::nullopt);
    }
    document.move_heads(extend, targets);
}

void Editor::delete_word(bool forward)
{
    using wendle_core::document::MotionUnit;
    std::vector<Selection> const& all = document.selections();
    std::vector<std::optional<std::size_t>> found;
    bool any = false;
    for (Selection const& s : all) {
        found.push_back(s.is_caret() ? word_target(s.head, forward) : std::nullopt);
        any = any || found.back().has_value();
    }
    if (!any) {
        if (forward)
            document.delete_forward(MotionUnit::Word);
        else
            document.delete_backward(MotionUnit::Word);
        return;
    }
    rope::Rope const& text = document.text();
    std::vector<Selection> ranges;
    // Carets turn into ranges from the head to the word target, while selections that already span
    // text go in unchanged. The ranges are all worked out before set_selections replaces the list
    // that is being read.
    for (std::size_t i = 0; i < all.size(); ++i) {
        Selection const& s = all[i];
        if (!s.is_caret()) {
            ranges.push_back(s);
            continue;
        }
        std::size_t const plain
            = forward ? wendle_core::motion::next_word(text, s.head) : wendle_core::motion::prev_word(text, s.head);
        ranges.push_back(Selection::range(s.head, found[i].value_or(plain)));
    }
    document.set_selections(std::move(ranges));
    document.delete_backward(MotionUnit::Grapheme);
}

// Moves heads that stand exactly at a tag's edge over to its other side, forwards or backwards; a
// head within a tag or elsewhere keeps its place. With tags at 0 to 4 and 4 to 8, a head at 0
// going forward ends at 8.
void Editor::hop_color_tags(bool forward)
{
    if (!live_preview)
        return;
    rope::Rope const& text = document.text();
    std::vector<Selection> moved = document.selections();
    bool changed = false;
    // Starts at a value no line has, so the first selection fills the tags. Neighbouring
    // selections on the same line then share them without another parse.
    std::size_t cached_line = static_cast<std::size_t>(-1);
    std::vector<std::pair<std::size_t, std::size_t>> tags;
    for (Selection& s : moved) {
        std::size_t const line = text.line_of(std::min(s.head, text.len_chars()));
        if (line != cached_line) {
            cached_line = line;
            tags.clear();
            std::string const source = text.line_text(line);
            std::size_t const start = text.line_start(line);
            // The tag ranges are bytes within the line, so the line's own byte offset is added
            // before they are turned into characters of the whole text.
            std::size_t const start_byte = text.char_to_byte(start);
            if (source.find('<') != std::string::npos) {
                for (md::ColorPair const& p : md::color_tags(source)) {
                    for (md::ByteRange const& r : { p.open, p.close })
                        tags.emplace_back(
                            text.byte_to_char(start_byte + r.start), text.byte_to_char(start_byte + r.end));
                }
            }
        }
        if (tags.empty())
            continue;
        Selection const before = s;
        // Has to be read before the head moves, since a moved head alone would no longer look like
        // a caret. For a selection that spans text the anchor stays put.
        bool const caret = s.is_caret();
        std::size_t p = std::min(s.head, text.len_chars());
        // An empty range would hand p back to itself for ever.
        for (bool hopped = true; hopped;) {
            hopped = false;
            for (auto const& [from, to] : tags) {
                if (to > from && (forward ? p == from : p == to)) {
                    p = forward ? to : from;
                    hopped = true;
                    break;
                }
            }
        }
        s.head = p;
        if (caret)
            s.anchor = s.head;
        s.sticky_x.reset();
        changed = changed || !(s == before);
    }
    if (changed)
        document.set_selections(std::move(moved));
}

// Both ends are cut to the text's length, so positions from an older, longer text are accepted.
// The direction is kept, as the head may lie before the anchor.
void Editor::place_selection(std::size_t anchor, std::size_t head)
{
    std::size_t const length = document.len_chars();
    document.set_selection(Selection::range(std::min(anchor, length), std::min(head, length)));
    reveal_caret = true;
}

// Line and column count from 1, and the column counts characters. In "ab", newline, "cd", a head
// at 4 is on the line that starts at 3, which gives 2 and 2.
std::pair<std::size_t, std::size_t> Editor::caret_position() const
{
    std::vector<Selection> const& all = document.selections();
    std::size_t const head = std::min(all[std::min(document.primary(), all.size() - 1)].head, document.len_chars());
    rope::Rope const& text = document.text();
    std::size_t const line = text.line_of(head);
    return { line + 1, head - text.line_start(line) + 1 };
}

// The placed lines must run from top to bottom. A point above them falls to the first line and one
// below them to the last, and with no lines the result is 0.
std::size_t Editor::pos_at(std::span<layout::Visible const> placed, float origin_x, gui::Pos2 point) const
{
    if (placed.empty())
        return 0;
    layout::Visible const* chosen = &placed.back();
    for (layout::Visible const& v : placed) {
        // A line's bottom edge belongs to the next line: one at 20 that is 10 high takes points up
        // to, but not at, 30.
        if (v.y + v.layout.height() > point.y) {
            chosen = &v;
            break;
        }
    }
    // Inside a drawn columns block the press goes to the column line under
    // it, at the origin that line is painted at.
    layout::LineLayout const* l = &chosen->layout;
    std::size_t line = chosen->line;
    gui::Pos2 origin { origin_x + l->indent, chosen->y + l->top };
    if (l->columns) {
        gui::Vec2 const corner { origin.x, origin.y + l->columns->offset_y };
        // The block is asked in coordinates from its own corner, and the origin it returns is
        // relative to that corner too, so the corner is added back.
        if (auto const hit = l->columns->line_at(point - corner)) {
            l = &hit->first->layout;
            line = hit->first->line;
            origin = hit->second + corner;
        }
    }
    rope::Rope const& text = document.text();
    // The placed lines may come from an earlier layout, so the line number is bound to the text as
    // it is now before its start is read.
    line = std::min(line, text.len_lines() - 1);
    std::size_t const start = text.line_start(line);
    std::size_t const length = text.line_end(line) - start;
    if (!l->text)
        return start;
    // Painting moves the text down by `shift_y`; a point is measured against
    // the text where it is drawn, or the lowest pixel row of a row would land
    // on the row below.
    std::size_t const shown = l->text->cursor_from_pos(point - (origin + gui::Vec2 { 0.0f, l->shift_y }));
    return start + std::min(l->source_of(shown), length);
}

} // namespace wendle_editor
