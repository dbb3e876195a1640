// The partial re-parse. Its safety argument: with no HTML block and no link
// or footnote definition in the note, a run of lines that starts with a line
// of text at the margin after a blank line, and ends before the next such
// line, reads the same by itself as inside the note, as long as nothing in
// it reaches past blank lines (fences, display formulas, column fences) and
// neither end can join a list across the blank lines. Every check below
// guards one way in which that could fail; whatever is not known to be safe
// answers false.
#include "wendle_core/markdown/partial.hpp"

#include "wendle_core/markdown/parse.hpp"
#include "wendle_core/markdown/table.hpp"

#include "rope/rope.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>

namespace wendle_core::markdown::partial {

namespace utf8 = wendle_shared::utf8;

namespace {

    // Compares a kilobyte at a time with the C library's vectorised memcmp,
    // then narrows down by words and bytes inside the block that differs.
    constexpr size_t BLOCK = 1024;
    constexpr size_t WORD = sizeof(uint64_t);

    bool same_word(char const* a, char const* b)
    {
        uint64_t x = 0;
        uint64_t y = 0;
        std::memcpy(&x, a, WORD);
        std::memcpy(&y, b, WORD);
        return x == y;
    }

    size_t mismatch_forward(char const* a, char const* b, size_t length)
    {
        size_t at = 0;
        for (size_t step = std::min(BLOCK, length); step > 0 && std::memcmp(a + at, b + at, step) == 0;
             step = std::min(BLOCK, length - at))
            at += step;
        while (at + WORD <= length && same_word(a + at, b + at))
            at += WORD;
        while (at < length && a[at] == b[at])
            ++at;
        return at;
    }

    // The length of the common ending of a[0, length) and b[0, length).
    size_t mismatch_backward(char const* a, char const* b, size_t length)
    {
        size_t same = 0;
        for (size_t step = std::min(BLOCK, length);
             step > 0 && std::memcmp(a + length - same - step, b + length - same - step, step) == 0;
             step = std::min(BLOCK, length - same))
            same += step;
        while (same + WORD <= length && same_word(a + length - same - WORD, b + length - same - WORD))
            same += WORD;
        while (same < length && a[length - same - 1] == b[length - same - 1])
            ++same;
        return same;
    }

    void collect(Text const& text, size_t from, size_t to, std::vector<std::string_view>& out)
    {
        out.clear();
        text.pieces(from, to, [&](std::string_view piece) {
            if (!piece.empty())
                out.push_back(piece);
        });
    }

    // Texts kept in pieces are compared a window at a time, the window
    // doubling, so that an edit near one end reads little of the rest.
    constexpr size_t FIRST_WINDOW = 4096;
    constexpr size_t LAST_WINDOW = 1 << 20;

    // The length of the common beginning of two piece lists of equal length.
    size_t same_forward(std::vector<std::string_view> const& a, std::vector<std::string_view> const& b)
    {
        size_t i = 0;
        size_t j = 0;
        size_t in_a = 0;
        size_t in_b = 0;
        size_t same = 0;
        while (i < a.size() && j < b.size()) {
            size_t const length = std::min(a[i].size() - in_a, b[j].size() - in_b);
            size_t const run = mismatch_forward(a[i].data() + in_a, b[j].data() + in_b, length);
            same += run;
            if (run < length)
                return same;
            in_a += length;
            in_b += length;
            if (in_a == a[i].size()) {
                ++i;
                in_a = 0;
            }
            if (in_b == b[j].size()) {
                ++j;
                in_b = 0;
            }
        }
        return same;
    }

    // The length of the common ending of two piece lists of equal length.
    size_t same_backward(std::vector<std::string_view> const& a, std::vector<std::string_view> const& b)
    {
        size_t i = a.size();
        size_t j = b.size();
        // Bytes of piece i - 1 (j - 1) not yet compared, counted from its start.
        size_t left_a = i > 0 ? a[i - 1].size() : 0;
        size_t left_b = j > 0 ? b[j - 1].size() : 0;
        size_t same = 0;
        while (i > 0 && j > 0) {
            size_t const length = std::min(left_a, left_b);
            size_t const run
                = mismatch_backward(a[i - 1].data() + left_a - length, b[j - 1].data() + left_b - length, length);
            same += run;
            if (run < length)
                return same;
            left_a -= length;
            left_b -= length;
            if (left_a == 0 && --i > 0)
                left_a = a[i - 1].size();
            if (left_b == 0 && --j > 0)
                left_b = b[j - 1].size();
        }
        return same;
    }

    size_t common_prefix(Text const& a, Text const& b)
    {
        size_t const limit = std::min(a.size(), b.size());
        auto const whole_a = a.contiguous();
        auto const whole_b = b.contiguous();
        if (whole_a && whole_b)
            return mismatch_forward(whole_a->data(), whole_b->data(), limit);
        // Two versions of one rope share all but the edited path.
        if (a.rope() && b.rope())
            return a.rope()->common_prefix(*b.rope());
        std::vector<std::string_view> pieces_a;
        std::vector<std::string_view> pieces_b;
        size_t done = 0;
        size_t window = FIRST_WINDOW;
        while (done < limit) {
            size_t const to = std::min(limit, done + window);
            collect(a, done, to, pieces_a);
            collect(b, done, to, pieces_b);
            size_t const same = same_forward(pieces_a, pieces_b);
            if (same < to - done)
                return done + same;
            done = to;
            window = std::min(window * 2, LAST_WINDOW);
        }
        return limit;
    }

    // The length of the common ending, at most `limit`.
    size_t common_suffix(Text const& a, Text const& b, size_t limit)
    {
        size_t const size_a = a.size();
        size_t const size_b = b.size();
        auto const whole_a = a.contiguous();
        auto const whole_b = b.contiguous();
        if (whole_a && whole_b)
            return mismatch_backward(whole_a->data() + size_a - limit, whole_b->data() + size_b - limit, limit);
        if (a.rope() && b.rope())
            return a.rope()->common_suffix(*b.rope(), limit);
        std::vector<std::string_view> pieces_a;
        std::vector<std::string_view> pieces_b;
        size_t done = 0;
        size_t window = FIRST_WINDOW;
        while (done < limit) {
            size_t const length = std::min(limit - done, window);
            collect(a, size_a - done - length, size_a - done, pieces_a);
            collect(b, size_b - done - length, size_b - done, pieces_b);
            size_t const same = same_backward(pieces_a, pieces_b);
            if (same < length)
                return done + same;
            done += length;
            window = std::min(window * 2, LAST_WINDOW);
        }
        return limit;
    }

    bool is_table_body(LineInfo const& record)
    {
        return record.kind == LineKind::Table && record.role.tag == RoleTag::Body && record.quote.depth == 0;
    }

    // The parse of lines cut from a text gives one record per line, and one
    // more, empty, when they end with a line break (when more lines follow
    // them in the text). Any other count means the parser split a line that
    // the text did not (at a lone carriage return), and the records would
    // not line up with the text's lines.
    bool records_line_up(std::vector<LineInfo> const& records, size_t lines, bool ends_with_break)
    {
        return records.size() == lines + (ends_with_break ? 1 : 0);
    }

    bool is_ascii_letter(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }

    // Whether the line may open or close an inline style tag ("<b>",
    // "</mark>"): one left open runs on over the later rows of its table,
    // so rows near such a tag don't read by themselves. Errs towards yes;
    // every '<' is looked at in constant time, whatever follows it.
    bool may_hold_style_tag(std::string_view line)
    {
        // The longest name of a style tag ("strong", "strike").
        constexpr size_t LONGEST = 6;
        for (size_t at = line.find('<'); at != std::string_view::npos; at = line.find('<', at + 1)) {
            size_t const name = at + 1 < line.size() && line[at + 1] == '/' ? at + 2 : at + 1;
            size_t end = name;
            while (end < line.size() && end - name <= LONGEST && is_ascii_letter(line[end]))
                ++end;
            if (end == name || end - name > LONGEST || end >= line.size())
                continue;
            char const after = line[end];
            if (after != '>' && after != '/' && !std::isspace(static_cast<unsigned char>(after)))
                continue;
            if (parse::html_style("<" + std::string(line.substr(name, end - name)) + ">"))
                return true;
        }
        return false;
    }

    // The one-row fast path: the row re-parsed under its table's header and
    // separator. Rows of a pipe table read independently of one another,
    // except for a style tag left open in a cell; the column alignment comes
    // from the separator and stays with the record.
    bool reparse_table_row(LineRecords& lines, Text const& old_text, Text const& new_text, size_t first,
        syntax::SyntaxRegistry const& registry)
    {
        size_t run = 0;
        while (run < first && is_table_body(lines[first - run - 1]))
            ++run;
        if (run < 2)
            return false;
        std::string const header = new_text.line(first - run);
        std::string const separator = new_text.line(first - run + 1);
        std::string const row = new_text.line(first);
        std::string const old_row = old_text.line(first);
        auto starts_with_bar = [](std::string_view line) { return !line.empty() && line.front() == '|'; };
        // A row without a pipe is the table's last: the old row must have
        // one too, or the lines below it were no rows before the edit.
        if (!starts_with_bar(header) || !starts_with_bar(separator) || !starts_with_bar(row)
            || !starts_with_bar(old_row))
            return false;
        // A separator line under a row makes that row the header of a table
        // of its own, stacked on this one: then the row's record depends on
        // the lines around it, and the header found above is not its header.
        if (table::is_separator(row) || table::is_separator(old_row))
            return false;
        if (first + 1 < new_text.line_count() && table::is_separator(new_text.line(first + 1)))
            return false;
        // A style tag the row opens or closes changes the rows below it, and
        // one open above it changes the row.
        if (may_hold_style_tag(header) || may_hold_style_tag(row) || may_hold_style_tag(old_row))
            return false;
        for (size_t line = first - run + 2; line < first; ++line) {
            std::string const above = new_text.line(line);
            if (table::is_separator(above) || may_hold_style_tag(above))
                return false;
        }
        std::vector<LineInfo> records = parse::parse_with(header + separator + row, registry);
        if (!records_line_up(records, 3, first + 1 < new_text.line_count()))
            return false;
        if (!std::all_of(records.begin(), records.begin() + 3, is_table_body))
            return false;
        TextAlign const align = lines[first].align;
        lines[first] = std::move(records[2]);
        lines[first].align = align;
        return true;
    }

} // namespace

std::string Text::slice(size_t from, size_t to) const
{
    std::string out;
    out.reserve(to - from);
    pieces(from, to, [&](std::string_view piece) { out += piece; });
    return out;
}

std::string Text::line(size_t line) const
{
    return slice(line_start(line), line_start(line + 1));
}

StringText::StringText(std::string_view text)
    : m_text(text)
{
    m_starts.push_back(0);
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
        m_starts.push_back(at + 1);
}

size_t StringText::line_of(size_t at) const
{
    auto const after = std::upper_bound(m_starts.begin(), m_starts.end(), std::min(at, m_text.size()));
    return static_cast<size_t>(after - m_starts.begin()) - 1;
}

size_t StringText::line_start(size_t line) const
{
    return line < m_starts.size() ? m_starts[line] : m_text.size();
}

void StringText::pieces(size_t from, size_t to, std::function<void(std::string_view)> const& visit) const
{
    assert(from <= to && to <= m_text.size() && "range outside the text");
    if (from < to)
        visit(m_text.substr(from, to - from));
}

RopeText::RopeText(rope::Rope const& text)
    : m_rope(text)
{
}

size_t RopeText::size() const
{
    return m_rope.len_bytes();
}

size_t RopeText::line_count() const
{
    return m_rope.len_lines();
}

size_t RopeText::line_of(size_t at) const
{
    return m_rope.line_of(m_rope.byte_to_char(at));
}

size_t RopeText::line_start(size_t line) const
{
    return m_rope.char_to_byte(m_rope.line_start(line));
}

void RopeText::pieces(size_t from, size_t to, std::function<void(std::string_view)> const& visit) const
{
    assert(from <= to && to <= size() && "range outside the text");
    if (from >= to)
        return;
    // The rope reads by chars: widen the range to whole chars, then cut the
    // pieces back to the bytes asked for.
    size_t first = m_rope.byte_to_char(from);
    size_t first_byte = m_rope.char_to_byte(first);
    if (first_byte > from) {
        --first;
        first_byte = m_rope.char_to_byte(first);
    }
    size_t last = m_rope.byte_to_char(to);
    if (m_rope.char_to_byte(last) < to)
        ++last;
    size_t skip = from - first_byte;
    size_t left = to - from;
    m_rope.for_each_chunk(first, last, [&](std::string_view chunk) {
        if (skip >= chunk.size()) {
            skip -= chunk.size();
            return;
        }
        chunk.remove_prefix(skip);
        skip = 0;
        if (chunk.size() > left)
            chunk = chunk.substr(0, left);
        left -= chunk.size();
        if (!chunk.empty())
            visit(chunk);
    });
}

std::optional<EditedLines> edited_lines(Text const& old_text, Text const& new_text)
{
    size_t const old_size = old_text.size();
    size_t const new_size = new_text.size();
    size_t const prefix = common_prefix(old_text, new_text);
    if (prefix == old_size && prefix == new_size)
        return std::nullopt;
    size_t const suffix = common_suffix(old_text, new_text, std::min(old_size, new_size) - prefix);
    EditedLines edited;
    // Where lines end at a lone carriage return too, the byte after the
    // common beginning can be the line feed that pairs with it in one text
    // only; that line differs although all its bytes but the break are
    // shared, so the earlier of the two lines counts.
    edited.first = std::min(new_text.line_of(prefix), old_text.line_of(prefix));
    edited.old_end = 1 + old_text.line_of(old_size - suffix);
    edited.new_end = 1 + new_text.line_of(new_size - suffix);
    return edited;
}

namespace {

    bool is_space_or_tab(char c)
    {
        return c == ' ' || c == '\t';
    }

    size_t skip_white(std::string_view line, size_t at)
    {
        while (at < line.size() && is_space_or_tab(line[at]))
            ++at;
        return at;
    }

    // Where the text after the container markers at the line's start begins:
    // quote markers, bullets and ordered-list numbers, each after optional
    // white space.
    size_t after_container_markers(std::string_view line)
    {
        size_t at = 0;
        for (;;) {
            at = skip_white(line, at);
            if (at >= line.size())
                return at;
            char const c = line[at];
            if (c == '>') {
                ++at;
                continue;
            }
            if ((c == '-' || c == '*' || c == '+') && at + 1 < line.size() && is_space_or_tab(line[at + 1])) {
                at += 2;
                continue;
            }
            size_t digits = at;
            while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
                ++digits;
            if (digits > at && digits + 1 < line.size() && (line[digits] == '.' || line[digits] == ')')
                && is_space_or_tab(line[digits + 1])) {
                at = digits + 2;
                continue;
            }
            return at;
        }
    }

    bool line_allows_partial(std::string_view line)
    {
        size_t const content = skip_white(line, 0);
        if (content < line.size() && (line[content] == '<' || line[content] == '['))
            return false;
        std::string_view const rest = line.substr(after_container_markers(line));
        if (rest.starts_with('<'))
            return false;
        if (!rest.starts_with('['))
            return true;
        // A definition's label may go on to the next line, so an open
        // bracket that no closing one follows on this line counts as a
        // definition too.
        std::string_view const after = rest.substr(1);
        return after.find("]:") == std::string_view::npos && after.find(']') != std::string_view::npos;
    }

} // namespace

bool reparses_in_part(std::string_view text)
{
    // Lines end where the parser ends them, at a lone carriage return too:
    // a definition behind one starts a line of its own.
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        if (!line_allows_partial(text.substr(at, end - at)))
            return false;
        if (end == text.size())
            return true;
        at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return true;
}

bool blank(std::string_view line)
{
    return std::all_of(
        line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

bool plain(std::string_view line, bool after_text)
{
    if (blank(line))
        return true;
    size_t spaces = 0;
    while (spaces < line.size() && line[spaces] == ' ')
        ++spaces;
    if (spaces > (after_text ? 3u : 0u))
        return false;
    if (spaces == line.size())
        return true;
    unsigned char const c = static_cast<unsigned char>(line[spaces]);
    if (c == '\n' || c == '\r' || c == '"' || c == '#' || c == '\'' || c == '(')
        return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    if (c >= '0' && c <= '9') {
        size_t at = spaces;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9')
            ++at;
        return at == line.size() || (line[at] != '.' && line[at] != ')');
    }
    if (c < 0x80)
        return false;
    // No block construct starts with a character outside ASCII, so any
    // letter or number there begins paragraph text.
    return wendle_shared::unicode::is_alphanumeric(wendle_shared::utf8::decode(line, spaces).code_point);
}

namespace {

    /// The longest window after whose parse the thread keeps its parse
    /// scratch. The lines around an edit in a note of short lines are far
    /// shorter; a long paragraph is re-parsed whole at every key typed into
    /// it, and would leave some 25 times its length behind for as long as
    /// the thread lives.
    constexpr size_t KEPT_WINDOW_TEXT = 4096;

    // Reads a text's lines a block at a time: a rope finds a line's start
    // by a search of its leaf, which a window of many lines should not pay
    // for each of its lines again. A rope's blocks are read through a line
    // cursor, which steps from line to line without that search.
    class LineReader {
    public:
        explicit LineReader(Text const& text)
            : m_text(text)
            , m_count(text.line_count())
        {
            if (rope::Rope const* rope = text.rope())
                m_cursor.emplace(*rope);
        }

        std::string_view operator()(size_t line)
        {
            if (line < m_first || line >= m_first + m_lines.size())
                load(line);
            return m_lines[line - m_first];
        }

    private:
        static constexpr size_t BLOCK = 64;

        void load(size_t line)
        {
            size_t const from = line >= BLOCK / 2 ? line - BLOCK / 2 : 0;
            size_t const to = std::min(m_count, from + BLOCK);
            m_first = from;
            m_lines.clear();
            if (m_cursor) {
                for (size_t i = from; i < to; ++i)
                    m_lines.emplace_back(m_cursor->with_break(i));
                return;
            }
            std::string const bytes = m_text.slice(m_text.line_start(from), m_text.line_start(to));
            bool const lone_cr = m_text.lone_carriage_return_ends_lines();
            size_t at = 0;
            for (size_t i = 0; i < bytes.size(); ++i) {
                bool const ends = bytes[i] == '\n'
                    || (bytes[i] == '\r' && lone_cr && (i + 1 == bytes.size() || bytes[i + 1] != '\n'));
                if (ends) {
                    m_lines.push_back(bytes.substr(at, i + 1 - at));
                    at = i + 1;
                }
            }
            if (to == m_count)
                m_lines.push_back(bytes.substr(at));
            if (m_lines.size() == to - from)
                return;
            // Split otherwise than the text splits itself: read line by line.
            m_lines.clear();
            for (size_t i = from; i < to; ++i)
                m_lines.push_back(m_text.line(i));
        }

        Text const& m_text;
        size_t m_count;
        size_t m_first = 0;
        std::vector<std::string> m_lines;
        std::optional<rope::LineCursor> m_cursor;
    };

    bool starts_with_white(std::string_view line)
    {
        return !line.empty() && is_space_or_tab(line.front());
    }

    // Whether the line opens a list item at its very start ("- ", "* ",
    // "+ ", "1. ", "2) ", or the marker alone).
    bool starts_item(std::string_view line)
    {
        auto marker_ends = [&](size_t at) {
            return at >= line.size() || is_space_or_tab(line[at]) || line[at] == '\r' || line[at] == '\n';
        };
        if (line.empty())
            return false;
        if (line.front() == '-' || line.front() == '*' || line.front() == '+')
            return marker_ends(1);
        size_t digits = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
            ++digits;
        return digits > 0 && digits < line.size() && (line[digits] == '.' || line[digits] == ')')
            && marker_ends(digits + 1);
    }

    bool is_fence_line(std::string_view line)
    {
        return utf8::trim_end(line) == "---";
    }

    // Whether the line may open a block that runs on past the blank lines
    // around a window (a fence, a display formula, an HTML block), a column
    // or alignment fence (read across the whole note), or a link or footnote
    // definition (read by lines far from it). Errs towards yes.
    bool may_reach_far(std::string_view line)
    {
        if (!line_allows_partial(line) || line.starts_with(":::"))
            return true;
        std::string_view const rest = line.substr(after_container_markers(line));
        return rest.starts_with("```") || rest.starts_with("~~~") || rest.starts_with("$$") || rest.starts_with(":::");
    }

    // A record that a window may replace: no code, front matter or display
    // formula (an open one above would take the window's lines too), and no
    // alignment block around it.
    bool record_in_window(LineInfo const& record)
    {
        RoleTag const role = record.role.tag;
        return !is_verbatim(record.kind)
            && (role == RoleTag::Body || role == RoleTag::SetextText || role == RoleTag::SetextUnderline)
            && record.align == TextAlign::None;
    }

    // Whether a line of text at the margin ends every list above it: an ATX
    // heading or a quote line (which starts a block, so it is no lazy line
    // of an item).
    bool closes_lists(std::string_view line, LineInfo const& record)
    {
        if (line.starts_with('#'))
            return record.kind == LineKind::Heading && record.role.tag == RoleTag::Body;
        return line.starts_with('>') && record.kind == LineKind::Quote;
    }

    // Whether the non-blank line `line`, after a blank one, starts afresh at
    // the top level whatever the blocks above it were: no indent (which
    // could continue a list item or make code), and no list marker (which
    // could join the list above and change how loose it is) unless the last
    // line of text above closes every list, and nothing that reads as front
    // matter.
    bool starts_afresh(
        std::string_view line, LineInfo const& record, std::string_view above, LineInfo const* above_record)
    {
        if (starts_with_white(line) || is_fence_line(line))
            return false;
        if (!line.starts_with('>') && record.quote.depth != 0)
            return false;
        return !starts_item(line) || !above_record || closes_lists(above, *above_record);
    }

    /// Puts `records` in place of the records of old lines [start,
    /// old_stop), handing those to `replaced` when given.
    void splice_records(
        LineRecords& lines, size_t start, size_t old_stop, std::vector<LineInfo> records, Replaced* replaced)
    {
        size_t const stop = start + records.size();
        if (!replaced) {
            lines.splice(start, old_stop, std::move(records));
            return;
        }
        *replaced = Replaced { start, old_stop, stop, {} };
        lines.splice(start, old_stop, std::move(records), &replaced->old_records);
    }

    bool fence_body(LineInfo const& record)
    {
        return record.kind == LineKind::Code && record.role.tag == RoleTag::FenceBody && record.quote.depth == 0
            && record.align == TextAlign::None;
    }

    /// The text of lines [from, to) in one piece.
    std::string joined_lines(LineReader& read, size_t from, size_t to)
    {
        std::string out;
        for (size_t line = from; line < to; ++line)
            out += read(line);
        return out;
    }

    /// Whether the line closes a front matter block.
    bool is_front_matter_close(std::string_view line)
    {
        std::string_view const trimmed = utf8::trim_end(line);
        return trimmed == "---" || trimmed == "...";
    }

    /// Re-parses the fenced code block whose inside lines alone the edit
    /// changed, from its opening fence to its closing one, by itself. An
    /// opening fence right at the margin, outside any quote or alignment
    /// block, belongs to no container that could read the block otherwise;
    /// the new block must still be one block between the same fences, so no
    /// typed line closed it early. Lines of code start nothing, so the lines
    /// below read the same. False, with `lines` untouched, otherwise.
    bool reparse_fence_body(LineRecords& lines, Text const& old_text, Text const& new_text,
        syntax::SyntaxRegistry const& registry, EditedLines const& edited, Replaced* replaced)
    {
        size_t const first = edited.first;
        if (first == 0 || edited.old_end <= first || edited.old_end > lines.size())
            return false;
        LineReader old_line(old_text);
        LineReader new_line(new_text);
        // A line typed at the end of a listing's last line of code comes as
        // an edit of the closing fence below it: the same last line on both
        // sides is left out of the edit, which may leave only lines put in.
        EditedLines edit = edited;
        while (
            edit.old_end > first && edit.new_end > first && old_line(edit.old_end - 1) == new_line(edit.new_end - 1)) {
            --edit.old_end;
            --edit.new_end;
        }
        if (edit.old_end >= lines.size())
            return false;
        for (size_t line = first; line < edit.old_end; ++line) {
            if (!fence_body(lines[line]))
                return false;
        }
        // A front matter left open at the top is closed by the first such
        // line anywhere below, a line of code too.
        if (lines[0].kind != LineKind::FrontMatter && is_fence_line(old_line(0))) {
            for (size_t line = first; line < edit.new_end; ++line) {
                if (is_front_matter_close(new_line(line)))
                    return false;
            }
        }
        size_t open = first - 1;
        while (open > 0 && fence_body(lines[open]))
            --open;
        size_t close = edit.old_end;
        while (close + 1 < lines.size() && fence_body(lines[close]))
            ++close;
        if (lines[open].role.tag != RoleTag::FenceOpen || lines[close].role.tag != RoleTag::FenceClose)
            return false;
        std::string_view const opening = old_line(open);
        if (!opening.starts_with("```") && !opening.starts_with("~~~"))
            return false;
        size_t const old_stop = close + 1;
        size_t const stop = old_stop - edit.old_end + edit.new_end;
        if (stop > new_text.line_count())
            return false;
        std::vector<LineInfo> records = parse::parse_with(joined_lines(new_line, open, stop), registry);
        if (!records_line_up(records, stop - open, true))
            return false;
        records.resize(stop - open);
        if (records.front().role.tag != RoleTag::FenceOpen || records.back().role.tag != RoleTag::FenceClose
            || !std::all_of(records.begin() + 1, records.end() - 1, fence_body))
            return false;
        splice_records(lines, open, old_stop, std::move(records), replaced);
        return true;
    }

    /// Re-parses the front matter by itself when the edit changed only lines
    /// between its fences (a property typed, a save's stamp): the body after
    /// the block is parsed as a note of its own and doesn't depend on what
    /// the block says, so it reads the same. No line put in may close the
    /// block, or the body would start elsewhere. False, with `lines`
    /// untouched, otherwise.
    bool reparse_front_matter(LineRecords& lines, Text const& old_text, Text const& new_text,
        syntax::SyntaxRegistry const& registry, EditedLines const& edited, Replaced* replaced)
    {
        if (edited.first == 0 || lines.size() < 2 || lines[0].kind != LineKind::FrontMatter)
            return false;
        size_t closing = 1;
        while (closing + 1 < lines.size() && lines[closing + 1].kind == LineKind::FrontMatter)
            ++closing;
        LineReader old_line(old_text);
        LineReader new_line(new_text);
        // An edit at the end of the block's last property comes as one of
        // the closing fence too: the same last line on both sides is left
        // out of it.
        EditedLines edit = edited;
        while (edit.old_end > edit.first && edit.new_end > edit.first
            && old_line(edit.old_end - 1) == new_line(edit.new_end - 1)) {
            --edit.old_end;
            --edit.new_end;
        }
        if (edit.old_end > closing || !is_front_matter_close(old_line(closing)))
            return false;
        for (size_t line = edit.first; line < edit.new_end; ++line) {
            if (is_front_matter_close(new_line(line)))
                return false;
        }
        size_t const old_stop = closing + 1;
        size_t const stop = old_stop - edit.old_end + edit.new_end;
        if (stop > new_text.line_count() || !is_front_matter_close(new_line(stop - 1)))
            return false;
        std::vector<LineInfo> records = parse::parse_with(joined_lines(new_line, 0, stop), registry);
        if (!records_line_up(records, stop, stop < new_text.line_count()))
            return false;
        records.resize(stop);
        if (!std::all_of(records.begin(), records.end(),
                [](LineInfo const& record) { return record.kind == LineKind::FrontMatter; }))
            return false;
        splice_records(lines, 0, old_stop, std::move(records), replaced);
        return true;
    }

} // namespace

bool reparse(Text const& old_text, LineRecords& lines, Text const& new_text, syntax::SyntaxRegistry const& registry,
    Replaced* replaced)
{
    if (lines.size() != old_text.line_count())
        return false;
    std::optional<EditedLines> const edited = edited_lines(old_text, new_text);
    if (!edited)
        return true;
    return reparse(old_text, lines, new_text, registry, *edited, replaced);
}

bool reparse(Text const& old_text, LineRecords& lines, Text const& new_text, syntax::SyntaxRegistry const& registry,
    EditedLines const& edited, Replaced* replaced)
{
    size_t const old_count = old_text.line_count();
    if (lines.size() != old_count)
        return false;
    size_t const first = edited.first;
    size_t const old_end = edited.old_end;
    size_t const new_end = edited.new_end;
    size_t const new_count = new_text.line_count();

    if (old_end == first + 1 && new_end == first + 1 && first < lines.size() && is_table_body(lines[first])) {
        std::optional<LineInfo> kept;
        if (replaced)
            kept = lines[first];
        if (reparse_table_row(lines, old_text, new_text, first, registry)) {
            if (replaced) {
                *replaced = Replaced { first, first + 1, first + 1, {} };
                replaced->old_records.push_back(std::move(*kept));
            }
            return true;
        }
    }

    if (reparse_fence_body(lines, old_text, new_text, registry, edited, replaced))
        return true;
    if (reparse_front_matter(lines, old_text, new_text, registry, edited, replaced))
        return true;

    // The window: the edited lines and the text around them, from a line of
    // text after a blank one (in both texts) down to the next line of text
    // after a blank one, the blank lines before it included. The lines
    // before `first` read the same in both texts.
    LineReader new_line(new_text);
    LineReader old_line(old_text);
    auto new_blank = [&](size_t line) { return blank(new_line(line)); };
    // The body after front matter is parsed as a note of its own, so the
    // line after the closing fence starts afresh too.
    auto after_front_matter
        = [&](size_t line) { return line - 1 < first && lines[line - 1].kind == LineKind::FrontMatter; };
    size_t start = first;
    while (start > 0) {
        bool const solid = !new_blank(start) && (start != first || !blank(old_line(start)));
        if (solid && (new_blank(start - 1) || after_front_matter(start)))
            break;
        --start;
    }
    size_t stop = new_end;
    while (stop < new_count && !new_blank(stop))
        ++stop;
    while (stop < new_count && new_blank(stop))
        ++stop;
    size_t const old_stop = stop - new_end + old_end;

    // Both window tops must start afresh, so the lines above read the same
    // and so do the window's lines by themselves.
    if (start > 0 && after_front_matter(start)) {
        if (is_fence_line(new_line(start)) || is_fence_line(old_line(start)))
            return false;
    } else if (start > 0) {
        std::optional<size_t> above;
        for (size_t line = start - 1; line-- > 0 && !above;) {
            if (!new_blank(line))
                above = line;
        }
        std::string const above_text = above ? std::string(new_line(*above)) : std::string();
        LineInfo const* above_record = above ? &lines[*above] : nullptr;
        if (!starts_afresh(new_line(start), lines[start], above_text, above_record)
            || !starts_afresh(old_line(start), lines[start], above_text, above_record))
            return false;
    } else if (is_fence_line(new_line(0)) || is_fence_line(old_line(0))) {
        return false;
    }
    // An opening front matter fence with no closing one yet: a fence line
    // typed anywhere below would close it.
    if (start > 0 && lines[0].kind != LineKind::FrontMatter && is_fence_line(new_text.line(0)))
        return false;
    // The line of text below must start afresh too, so that nothing in either
    // window reaches it (it stays out of any list item above it), unless the
    // windows' last lines of text end every list.
    auto last_text = [&](LineReader& read, size_t end) -> std::optional<size_t> {
        for (size_t line = end; line-- > start;) {
            if (!blank(read(line)))
                return line;
        }
        return std::nullopt;
    };
    std::optional<size_t> const new_last = last_text(new_line, stop);
    // A window whose top starts afresh and whose every line of text stands
    // at the margin and starts no item holds no list and is held in none, so
    // none is open at its end: what comes after the blank lines below it
    // reads the same whatever the window says.
    auto holds_no_list = [&](LineReader& read, size_t end) {
        for (size_t line = start; line < end; ++line) {
            std::string_view const text = read(line);
            if (!blank(text) && (starts_with_white(text) || starts_item(text)))
                return false;
        }
        return true;
    };
    bool below_checked = true;
    if (stop < new_count) {
        std::string_view const below = new_line(stop);
        if ((starts_with_white(below) || starts_item(below))
            && !(holds_no_list(old_line, old_stop) && holds_no_list(new_line, stop))) {
            std::optional<size_t> const old_last = last_text(old_line, old_stop);
            if (!old_last || !new_last || !closes_lists(old_line(*old_last), lines[*old_last]))
                return false;
            below_checked = false;
        }
    }
    for (size_t line = start; line < old_stop; ++line) {
        if (!record_in_window(lines[line]) || may_reach_far(old_line(line)))
            return false;
    }
    std::string window;
    for (size_t line = start; line < stop; ++line) {
        std::string_view const text = new_line(line);
        if (may_reach_far(text))
            return false;
        window += text;
    }

    std::vector<LineInfo> records = parse::parse_with(window, registry);
    if (window.size() > KEPT_WINDOW_TEXT)
        parse::release_scratch();
    if (!records_line_up(records, stop - start, stop < new_count))
        return false;
    if (!below_checked && !closes_lists(new_line(*new_last), records[*new_last - start]))
        return false;
    records.resize(stop - start);
    splice_records(lines, start, old_stop, std::move(records), replaced);
    return true;
}

} // namespace wendle_core::markdown::partial
