/*
 * Turns edits of a single table cell into text that can stand in its row, and maps cell offsets to
 * note positions. An edit runs in two steps: `splice` puts the new text in by char offsets, then
 * `fit` rescans the whole result and adds or drops backslashes, moving the caret along;
 * `edit_text` joins the two. Offsets are chars while strings are cut at bytes, hence the
 * conversions through `byte_of`, `chars_before` and `chars_until`. No state is kept between calls,
 * and only `clear` changes an argument, the parsed table.
 */
#include "wendle_editor/table/cell_text.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "rope/rope.hpp"
#include "wendle_core/markdown/html_tags.hpp"
#include "wendle_core/motion.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_editor::table {

namespace md = wendle_core::markdown;
namespace utf8 = wendle_shared::utf8;

namespace {

    /// The chars that start before byte `b`.
    std::size_t chars_before(std::string_view text, std::size_t b)
    {
        b = std::min(b, text.size());
        std::size_t n = 0;
        // A `b` inside a multi-byte char counts that char too: for "é|" both 1 and 2 give 1.
        for (std::size_t i = 0; i < b; i += utf8::decode(text, i).length)
            ++n;
        return n;
    }

    // The first `chars` chars, or the whole text when it is shorter. The view points into `text`,
    // which must outlive it.
    std::string_view head(std::string_view text, std::size_t chars)
    {
        return text.substr(0, byte_of(text, chars));
    }

    std::string_view tail(std::string_view text, std::size_t chars)
    {
        return text.substr(byte_of(text, chars));
    }

    std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b)
    {
        // Compares against the room left below the maximum, so a sum that would wrap is never
        // formed.
        return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
    }

} // namespace

std::size_t byte_of(std::string_view text, std::size_t n)
{
    std::size_t b = 0;
    for (std::size_t i = 0; i < n && b < text.size(); ++i)
        b += utf8::decode(text, b).length;
    // Keeps the result a valid start for `substr`, which throws past the text's end.
    return std::min(b, text.size());
}

std::string cell_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    // Going byte by byte works because no byte of a multi-byte UTF-8 char equals an ASCII one. A
    // backslash passes unchanged: a pasted `\|` leaves here as `\\|`, whose bar is bare again, and
    // `fit` later makes it `\\\|`.
    for (char c : text) {
        switch (c) {
        case '\n':
        case '\r':
        case '\t':
            out.push_back(' ');
            break;
        // A bar would split the row; escaped, it shows as typed.
        case '|':
            out.push_back('\\');
            out.push_back(c);
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

namespace {

    /// A backslash or a backquote the row's reader takes as markup: what it
    /// escapes and what opens and closes code spans.
    struct Scan {
        /// Byte of the backquote that opened the code span still open at
        /// the end; none when every span closes.
        std::optional<std::size_t> open;
        /// Bytes of the bars outside code that split the cell.
        std::vector<std::size_t> bars;
        /// The last escaped backquote outside code with no code span after
        /// it (the byte of its backslash), before `open` when one is open.
        std::optional<std::size_t> escaped;
    };

    // Each unescaped backquote toggles between plain text and code. The local `escaped` is the
    // latest candidate since the last closed span; it is copied to the result when a span opens.
    Scan scan(std::string_view cell)
    {
        Scan out;
        std::optional<std::size_t> escaped;
        for (std::size_t at = 0; at < cell.size(); ++at) {
            char const c = cell[at];
            if (c == '\\') {
                if (at + 1 < cell.size() && cell[at + 1] == '`' && !out.open)
                    escaped = at;
                // Steps over the escaped byte, inside code as well, so an escaped backquote
                // neither opens nor closes a span.
                ++at;
            } else if (c == '`') {
                if (out.open) {
                    out.open.reset();
                    escaped.reset();
                } else {
                    out.open = at;
                    out.escaped = escaped;
                }
            } else if (c == '|' && !out.open) {
                out.bars.push_back(at);
            }
        }
        if (!out.open)
            out.escaped.reset();
        return out;
    }

    std::size_t chars_until(std::string_view text, std::size_t b)
    {
        return utf8::count_chars(text.substr(0, std::min(b, text.size())));
    }

} // namespace

Fitted fit(std::string_view cell, CharRange typed, std::size_t caret)
{
    Fitted out { std::string(cell), caret };
    Scan const first = scan(out.text);
    if (first.open) {
        std::size_t const open = *first.open;
        std::size_t const open_char = chars_until(out.text, open);
        // A backquote just typed closes the lone one typed before it, which
        // waited escaped for its pair: together they are code.
        if (first.escaped && open_char >= typed.start && open_char < typed.end) {
            // With the second backquote just typed as char 4 of "\`ab`" and the caret at 5, the
            // backslash at byte 0 goes, leaving "`ab`" and caret 4.
            if (chars_until(out.text, *first.escaped) < out.caret)
                --out.caret;
            out.text.erase(*first.escaped, 1);
        } else {
            // A caret right at the backquote stays before the new backslash; one after it moves
            // along. Typing a backquote after "ab" takes the caret from 3 to 4.
            if (open_char < out.caret)
                ++out.caret;
            out.text.insert(open, 1, '\\');
        }
    }
    // A backslash typed before an escaped bar escapes the escape instead,
    // and a bar that a code span no longer holds splits the row.
    std::vector<std::size_t> const bars = scan(out.text).bars;
    // Last bar first, so each insertion leaves the byte offsets of the bars still to do unchanged.
    for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
        if (chars_until(out.text, *it) < out.caret)
            ++out.caret;
        out.text.insert(*it, 1, '\\');
    }
    return out;
}

Fitted edit_text(std::string_view cell, std::size_t a, std::size_t b, std::string_view insert)
{
    std::size_t const lo = std::min(a, b);
    std::size_t const inserted = utf8::count_chars(insert);
    // `splice` pads up to `lo`, so the inserted text starts at exactly that char even past the
    // cell's old end.
    return fit(splice(cell, a, b, insert), { lo, lo + inserted }, lo + inserted);
}

std::string splice(std::string_view cell, std::size_t a, std::size_t b, std::string_view insert)
{
    std::size_t const lo = std::min(a, b);
    std::size_t const hi = std::max(a, b);
    std::string out(head(cell, lo));
    // Inserting "x" at 4 into "ab" finds 2 chars, adds 2 spaces and gives "ab  x".
    std::size_t const have = utf8::count_chars(out);
    if (have < lo)
        out.append(lo - have, ' ');
    out.append(insert);
    out.append(tail(cell, hi));
    return out;
}

void clear(md::table::Table& table, CellPos from, std::size_t from_offset, CellPos to, std::size_t to_offset)
{
    if (to.row < from.row || (to.row == from.row && to.col < from.col))
        return;
    // A reversed range inside one cell would write its middle twice.
    if (from == to && to_offset < from_offset)
        return;
    std::size_t const columns = table.column_count();
    for (std::uint64_t r = from.row; r <= to.row && r < table.rows.size(); ++r) {
        std::vector<std::string>& row = table.rows[r];
        for (std::size_t c = 0; c < columns && c < row.size(); ++c) {
            bool const after_from = r > from.row || c >= from.col;
            bool const before_to = r < to.row || c <= to.col;
            if (!after_from || !before_to)
                continue;
            // The first cell keeps its head, the last its tail, and a cell that is both keeps the
            // two joined; cells between end up empty.
            std::string text;
            if (r == from.row && c == from.col)
                text.append(head(row[c], from_offset));
            if (r == to.row && c == to.col)
                text.append(tail(row[c], to_offset));
            row[c] = std::move(text);
        }
    }
}

std::vector<CharRange> hidden_tags(std::string_view cell)
{
    std::vector<CharRange> out;
    for (md::ColorPair const& pair : md::color_tags(cell)) {
        for (md::ByteRange const& tag : { pair.open, pair.close })
            out.push_back({ chars_before(cell, tag.start), chars_before(cell, tag.end) });
    }
    return out;
}

std::size_t word_past_tags(
    rope::Rope const& cell, std::span<CharRange const> hidden, std::size_t offset, Direction direction)
{
    bool const forward = direction == Direction::Forward;
    if (hidden.empty())
        return forward ? wendle_core::motion::next_word(cell, offset) : wendle_core::motion::prev_word(cell, offset);

    std::string const text = cell.to_string();
    std::string visible;
    std::vector<std::size_t> index_of;
    std::size_t index = 0;
    // `index_of[i]` becomes the cell's char index of visible char `i`, so a step taken in
    // `visible` can be mapped back.
    for (std::size_t b = 0; b < text.size(); ++index) {
        std::size_t const n = utf8::decode(text, b).length;
        bool const tag = std::any_of(
            hidden.begin(), hidden.end(), [&](CharRange const& r) { return r.start <= index && index < r.end; });
        if (!tag) {
            visible.append(text, b, n);
            index_of.push_back(index);
        }
        b += n;
    }
    std::size_t const length = index;
    if (index_of.empty())
        return forward ? length : 0;
    // The first visible char at or after `offset`; an offset inside a tag counts as standing
    // before the text that follows the tag.
    std::size_t const k
        = static_cast<std::size_t>(std::lower_bound(index_of.begin(), index_of.end(), offset) - index_of.begin());
    rope::Rope const shown(visible);
    if (forward) {
        if (k == index_of.size())
            return length;
        std::size_t const w = wendle_core::motion::next_word(shown, k);
        // Lands just after the last char stepped over, before any tag that follows. With chars 0-2
        // and 5-8 hidden, `index_of` is {3, 4}, and a step to 2 returns 5.
        return w == 0 ? 0 : index_of[w - 1] + 1;
    }
    if (k == 0)
        return 0;
    std::size_t const w = wendle_core::motion::prev_word(shown, k);
    return w < index_of.size() ? index_of[w] : length;
}

std::size_t cell_pos(rope::Rope const& text, CellPos pos, std::size_t offset)
{
    std::size_t const lines = text.len_lines();
    if (lines == 0)
        return 0;
    // The separator takes the line after the header, so body row 1 is at `line + 2`. Saturating
    // keeps a huge row from wrapping to a small line before the clamp below.
    std::uint64_t const wanted = pos.row == 0 ? pos.line : saturating_add(pos.line, saturating_add(pos.row, 1));
    std::size_t const line = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, lines - 1));
    std::string const row = wendle_core::motion::line_text(text, line);
    std::size_t const start = wendle_core::motion::line_start(text, line);
    std::vector<md::table::CellSpan> const cells = md::table::cell_spans(row);
    if (pos.col >= cells.size())
        return wendle_core::motion::line_end(text, line);

    md::table::CellSpan const& cell = cells[pos.col];
    std::string_view const content
        = std::string_view(row).substr(cell.content.start, cell.content.end - cell.content.start);
    std::size_t const n = utf8::count_chars(content);
    std::size_t b = 0;
    if (content.empty()) {
        b = cell.whole.start;
        // An empty cell's caret sits after the space that opens it.
        if (b < row.size() && row[b] == ' ' && cell.whole.end - cell.whole.start >= 2)
            ++b;
    } else {
        // Chars past the content are the spaces after it, one byte each.
        b = offset <= n ? cell.content.start + byte_of(content, offset)
                        : cell.content.end + std::min(offset - n, row.size());
        // Spaces counted past the content stop at the cell's end, so the caret never crosses into
        // the next cell.
        b = std::min(b, cell.whole.end);
    }
    return start + chars_before(row, b);
}

std::size_t snap_to_column(std::string_view line, std::size_t position, std::span<float const> edges, float x)
{
    std::vector<md::table::CellSpan> const cells = md::table::cell_spans(line);
    if (cells.empty() || edges.size() < 2)
        return position;
    // The last column is the default for an `x` at or past the last edge; left of the first edge
    // gives column 0. With edges {0, 50, 120}, 60 gives column 1.
    std::size_t column = edges.size() - 2;
    for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
        if (edges[k + 1] > x) {
            column = k;
            break;
        }
    }
    // A row may have fewer cells than there are columns; its last cell then stands in.
    md::table::CellSpan const& cell = cells[std::min(column, cells.size() - 1)];
    std::size_t b = byte_of(line, position);
    if (cell.content.start < cell.content.end)
        b = std::clamp(b, cell.content.start, cell.content.end);
    else
        b = cell.whole.end;
    return chars_before(line, b);
}

} // namespace wendle_editor::table
