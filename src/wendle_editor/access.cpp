/*
 * Translates laid-out editor lines into accessibility nodes and converts caret places between the
 * note and those nodes. `describe` reads each placed row into a reused `RowChars`, cuts it into
 * runs and then sets the selection through `position_in`; `place_of` goes the other way for a
 * position a reader sends back. Both directions derive the same ids from editor, line, row and run
 * index, so no table of nodes is kept. They must also agree on how a row is cut, including the
 * line break appended to a line's last row.
 */
#include "wendle_editor/access.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gui/interact.hpp"
#include "rope/rope.hpp"
#include "wendle_core/markdown/line.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_editor::access {

namespace a11y = gui::accessibility;

namespace {

    gui::Id runs_of(gui::Id editor)
    {
        return gui::id::child(editor, "a11y-run");
    }

    gui::Id row_id(gui::Id runs, std::size_t line, std::size_t row)
    {
        return gui::id::child(gui::id::child(runs, std::uint64_t { line }), std::uint64_t { row });
    }

    a11y::NodeId node_of(gui::Id id)
    {
        return { id.value };
    }

    /// A char map's entry at `at`: the last one past its end, 0 when empty.
    std::size_t mapped(std::vector<std::uint32_t> const& map, std::size_t at)
    {
        if (map.empty())
            return 0;
        return map[std::min(at, map.size() - 1)];
    }

    bool word_char(char32_t c)
    {
        return c == U'_' || wendle_shared::unicode::is_alphanumeric(c);
    }

    // Rounds up, and gives an empty row one run so that it still has a node: 0 and 255 characters
    // make one run, 256 make two.
    std::size_t runs_in(std::size_t chars)
    {
        return std::max<std::size_t>(1, (chars + RUN_CHARS - 1) / RUN_CHARS);
    }

    /// One row's characters, gathered in one pass over its glyphs; kept
    /// between rows for the capacity.
    struct RowChars {
        std::string text;
        std::vector<std::uint8_t> lengths;
        // Left edges measured from the row's left edge; `fill_run` makes them relative to the run.
        std::vector<float> positions;
        std::vector<float> widths;
        // Character indices within the row, in ascending order.
        std::vector<std::uint32_t> word_starts;
        /// Where each char starts in `text`, plus the end.
        std::vector<std::size_t> bytes;

        // Afterwards `lengths`, `positions` and `widths` have one entry per character and `bytes`
        // one more, so `bytes[i + 1]` is valid for each character i. The buffers are cleared
        // first, as the same object serves row after row.
        void read(gui::Galley const& galley, gui::galley::Row const& row, bool first_row, bool last_row)
        {
            text.clear();
            lengths.clear();
            positions.clear();
            widths.clear();
            word_starts.clear();
            bytes.clear();
            std::string const& all = galley.job.text;
            std::size_t const from = galley.byte_from_char_index(row.char_begin);
            std::size_t const to = std::max(from, galley.byte_from_char_index(row.char_end));
            text.assign(all, from, to - from);
            std::size_t const chars = row.char_end - row.char_begin;
            // Before a line's first char the reader is inside a word already;
            // a wrapped row starts a word at its first letter.
            bool after_word = first_row;
            float const row_x = row.rect.min.x;
            std::size_t at = 0;
            for (std::size_t i = 0; i < chars && at < text.size(); ++i) {
                wendle_shared::utf8::Decoded const d = wendle_shared::utf8::decode(text, at);
                // A character without a caret entry of its own falls back to the row's right edge.
                float const x = i < row.caret_x.size() ? row.caret_x[i] : row.rect.max.x;
                float const next = i + 1 < row.caret_x.size() ? row.caret_x[i + 1] : row.rect.max.x;
                bytes.push_back(at);
                lengths.push_back(static_cast<std::uint8_t>(d.length));
                // A right-to-left char has its caret on its right: its left edge is the smaller x.
                positions.push_back(std::min(x, next) - row_x);
                widths.push_back(std::abs(next - x));
                bool const word = word_char(d.code_point);
                if (word && !after_word)
                    word_starts.push_back(static_cast<std::uint32_t>(i));
                after_word = word;
                at += d.length;
            }
            // Drops bytes the loop did not reach, so the text and the per-character arrays cover
            // the same characters.
            text.resize(at);
            // The line break becomes a character of no width at the row's right end, which gives
            // the end of the line a place in a run. Its start in `bytes` is recorded before it is
            // appended; the push after this block records its end.
            if (last_row) {
                bytes.push_back(text.size());
                text.push_back('\n');
                lengths.push_back(1);
                positions.push_back(row.rect.width());
                widths.push_back(0.0f);
            }
            bytes.push_back(text.size());
        }

        std::size_t size() const { return lengths.size(); }
    };

    // Copies characters [from, to) of the row into the node, with positions and word starts
    // counted from the run's own beginning: in a run starting at 255, a word at 260 is told at 5.
    // An empty range is allowed and gives an empty value with bounds of no width at the row's left
    // edge.
    void fill_run(a11y::Node& node, RowChars const& row, std::size_t from, std::size_t to, gui::Rect row_rect)
    {
        node.role = a11y::Role::TextRun;
        node.direction = a11y::TextDirection::LeftToRight;
        float const s = from < to ? row.positions[from] : 0.0f;
        float const e = from < to ? row.positions[to - 1] + row.widths[to - 1] : s;
        node.bounds = gui::Rect { { row_rect.min.x + s, row_rect.min.y }, { row_rect.min.x + e, row_rect.max.y } };
        node.value.assign(row.text, row.bytes[from], row.bytes[to] - row.bytes[from]);
        node.character_lengths.assign(row.lengths.begin() + static_cast<std::ptrdiff_t>(from),
            row.lengths.begin() + static_cast<std::ptrdiff_t>(to));
        node.character_positions.resize(to - from);
        for (std::size_t i = from; i < to; ++i)
            node.character_positions[i - from] = row.positions[i] - s;
        node.character_widths.assign(row.widths.begin() + static_cast<std::ptrdiff_t>(from),
            row.widths.begin() + static_cast<std::ptrdiff_t>(to));
        node.word_starts.clear();
        for (std::uint32_t w : row.word_starts) {
            if (w >= from && w < to)
                node.word_starts.push_back(static_cast<std::uint32_t>(w - from));
        }
    }

    // Registers the runs of one line row by row. `p.layout->text` must be set, which `describe`
    // checks before calling.
    void describe_line(gui::context::Context& ctx, gui::Id editor, gui::Id runs, Placed const& p, RowChars& row)
    {
        gui::Galley const& galley = *p.layout->text;
        // Galley rows are relative to the text's origin, which the layout moves down by `shift_y`;
        // the bounds told to a reader must include that shift.
        gui::Pos2 const origin { p.origin.x, p.origin.y + p.layout->shift_y };
        std::size_t const rows = galley.rows.size();
        bool const heading = p.layout->kind == static_cast<std::uint8_t>(wendle_core::markdown::LineKind::Heading)
            && p.layout->level > 0;
        for (std::size_t r = 0; r < rows; ++r) {
            gui::galley::Row const& shown = galley.rows[r];
            row.read(galley, shown, r == 0, r + 1 == rows);
            gui::Rect const rect = shown.rect.translate(origin - gui::Pos2 {});
            gui::Id const this_row = row_id(runs, p.line, r);
            std::size_t const n = row.size();
            std::size_t const count = runs_in(n);
            for (std::size_t k = 0; k < count; ++k) {
                a11y::Node* node = gui::access_child(ctx, editor, gui::id::child(this_row, std::uint64_t { k }));
                if (!node)
                    return;
                // A row of 300 characters gives the runs [0, 255) and [255, 300); the clamps make
                // the one run of an empty row [0, 0).
                fill_run(*node, row, std::min(RUN_CHARS * k, n), std::min(RUN_CHARS * (k + 1), n), rect);
                // A heading's runs are headings to a reader, who moves by them.
                if (heading) {
                    node->role = a11y::Role::Heading;
                    node->level = p.layout->level;
                }
                // Neighbours are linked only within one row, so the row reads as one line although
                // it was cut. The next run's id can be named before its node exists because it
                // follows from the index alone.
                if (k > 0)
                    node->previous_on_line = node_of(gui::id::child(this_row, std::uint64_t { k - 1 }));
                if (k + 1 < count)
                    node->next_on_line = node_of(gui::id::child(this_row, std::uint64_t { k + 1 }));
            }
        }
    }

    Placed const* placed_line(std::span<Placed const> placed, std::size_t line)
    {
        auto const it = std::find_if(placed.begin(), placed.end(), [&](Placed const& p) { return p.line == line; });
        return it == placed.end() ? nullptr : &*it;
    }

} // namespace

gui::Id run_id(gui::Id editor, std::size_t line, std::size_t row, std::size_t run)
{
    return gui::id::child(row_id(runs_of(editor), line, row), std::uint64_t { run });
}

void editor_node(gui::context::Context& ctx, gui::Id editor, bool read_only, rope::Rope const& text)
{
    a11y::Node* node = gui::access_node(ctx, editor);
    if (!node)
        return;
    node->role = read_only ? a11y::Role::Document : a11y::Role::MultilineTextInput;
    node->label = "Note";
    node->value.clear();
    // The rope hands its text out in pieces, so the value is cleared first and then put together
    // from them.
    text.for_each_chunk(0, text.len_chars(), [&](std::string_view piece) { node->value += piece; });
    // Added to the flags already there, so actions set earlier on the node survive.
    node->actions |= a11y::ACTION_SET_SELECTION;
}

// Goes from source offset to shown character, then to the row holding it, then to the run. The
// line must have a layout with text; callers check that.
a11y::TextPosition position_in(gui::Id editor, Placed const& line, std::size_t offset)
{
    layout::LineLayout const& l = *line.layout;
    std::size_t c = offset;
    if (l.col_map)
        c = mapped(l.col_map->to_shown, c);
    std::vector<gui::galley::Row> const& rows = l.text->rows;
    std::size_t row = rows.empty() ? 0 : rows.size() - 1;
    std::size_t q = 0;
    bool found = false;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::size_t const a = rows[r].char_begin;
        std::size_t const m = rows[r].char_end - rows[r].char_begin;
        // The end of a wrapped row is the next row's start, where a caret
        // there is drawn.
        if (a <= c && c <= a + m && (rows[r].ends_with_newline || c - a < m)) {
            // With rows [0, 10) and [10, 15) where the first merely wraps, character 10 fails here
            // for the first row and matches the second at 0.
            row = r;
            q = c - a;
            found = true;
            break;
        }
    }
    // Reached at the end of a last row that has no newline flag, or past the end of the line. The
    // place becomes the last row's end, one further when the row ends with a newline, to stand
    // after the appended break.
    if (!found && !rows.empty()) {
        gui::galley::Row const& last = rows.back();
        q = last.char_end - last.char_begin + (last.ends_with_newline ? 1 : 0);
    }
    // A place on a cut belongs to the end of the earlier run: 255 is told as run 0, character 255,
    // and 256 as run 1, character 1. A row of exactly 255 characters has no run 1, so its end
    // could not be told otherwise.
    std::size_t k = q / RUN_CHARS;
    if (k > 0 && q % RUN_CHARS == 0)
        --k;
    return a11y::TextPosition::in_node(node_of(run_id(editor, line.line, row, k)), q - RUN_CHARS * k);
}

void describe(
    gui::context::Context& ctx, gui::Id editor, std::span<Placed const> placed, std::optional<LineSelection> primary)
{
    if (!gui::access_node(ctx, editor))
        return;
    gui::Id const runs = runs_of(editor);
    // Kept across calls as well as rows, so its buffers are not allocated anew each frame.
    thread_local RowChars row;
    for (Placed const& p : placed) {
        if (p.layout && p.layout->text)
            describe_line(ctx, editor, runs, p, row);
    }
    // Looked up after the runs are registered, so no node pointer is held across those calls. The
    // old selection is cleared before the early returns; otherwise one whose head has scrolled
    // away would stay.
    a11y::Node* node = gui::access_node(ctx, editor);
    node->text_selection.reset();
    if (!primary)
        return;
    Placed const* head = placed_line(placed, primary->head_line);
    if (!head || !head->layout || !head->layout->text)
        return;
    a11y::TextPosition const focus = position_in(editor, *head, primary->head_offset);
    Placed const* anchor = placed_line(placed, primary->anchor_line);
    // Without a visible anchor the selection collapses to a caret at the head, since an anchor can
    // only be named in a run that was registered.
    bool const anchor_shown = anchor && anchor->layout && anchor->layout->text;
    node->text_selection
        = a11y::TextSelection { anchor_shown ? position_in(editor, *anchor, primary->anchor_offset) : focus, focus };
}

// Recomputes the ids of the placed lines' runs until one equals the position's node, so `placed`
// should be the lines last given to `describe`.
std::optional<std::pair<std::size_t, std::size_t>> place_of(
    gui::Id editor, std::span<Placed const> placed, a11y::TextPosition position)
{
    if (!position.node)
        return std::nullopt;
    gui::Id const runs = runs_of(editor);
    for (Placed const& p : placed) {
        if (!p.layout || !p.layout->text)
            continue;
        std::vector<gui::galley::Row> const& rows = p.layout->text->rows;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::size_t const m = rows[r].char_end - rows[r].char_begin;
            // Counts the appended line break on the last row just as `describe_line` does. A last
            // row of 255 characters therefore has two runs, the second holding only the break, and
            // without the extra one that run would not be found.
            std::size_t const count = runs_in(m + (r + 1 == rows.size() ? 1 : 0));
            gui::Id const this_row = row_id(runs, p.line, r);
            for (std::size_t k = 0; k < count; ++k) {
                if (gui::id::child(this_row, std::uint64_t { k }).value != position.node->value)
                    continue;
                // The appended line break and anything past a run's end fall on the row's end.
                std::size_t shown = rows[r].char_begin + std::min(m, position.character + RUN_CHARS * k);
                // Rows count shown characters; where the line hides some of its source, the map
                // leads back to the source offset.
                if (p.layout->col_map)
                    shown = mapped(p.layout->col_map->to_source, shown);
                return std::pair { p.line, shown };
            }
        }
    }
    return std::nullopt;
}

} // namespace wendle_editor::access
