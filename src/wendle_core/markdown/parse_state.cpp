// The per-byte and per-line state of a note parse, and the operations that
// write to it from more than one place: painting, claiming, math, colour runs
// and entities.
#include "wendle_core/markdown/parse.hpp"

#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>

namespace wendle_core::markdown::parse {

namespace utf8 = wendle_shared::utf8;

void fill_line_ranges(std::string_view text, std::vector<ByteRange>& lines)
{
    lines.clear();
    size_t start = 0;
    // Most texts end their lines with LF alone: the library's search for the
    // next one runs many bytes a step, where the loop below takes one.
    if (text.find('\r') == std::string_view::npos) {
        for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', start)) {
            lines.push_back({ start, at });
            start = at + 1;
        }
        // The rest after the last break is a line too, even when empty: "a\n" gives 0 to 1 and 2
        // to 2.
        lines.push_back({ start, text.size() });
        return;
    }
    for (size_t at = 0; at < text.size(); ++at) {
        char c = text[at];
        if (c != '\n' && c != '\r')
            continue;
        lines.push_back({ start, at });
        // CR followed by LF is one break, while a CR alone is a break by itself: "a\r\nb" gives 0
        // to 1 and 3 to 4.
        if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
            ++at;
        start = at + 1;
    }
    lines.push_back({ start, text.size() });
}

std::vector<ByteRange> line_ranges(std::string_view text)
{
    std::vector<ByteRange> lines;
    fill_line_ranges(text, lines);
    return lines;
}

// Makes labels comparable: runs of white space become one space, the ends are trimmed and letters
// are lowered, so "  Foo \t Bar " becomes "foo bar".
std::string label_key(std::string_view label)
{
    std::string collapsed;
    collapsed.reserve(label.size());
    size_t at = 0;
    bool pending_space = false;
    while (at < label.size()) {
        auto decoded = utf8::decode(label, at);
        if (utf8::is_white_space(decoded.code_point)) {
            // The space is held back until another character follows, which drops trailing white
            // space; testing for an empty result drops the leading one.
            pending_space = !collapsed.empty();
        } else {
            if (pending_space)
                collapsed.push_back(' ');
            pending_space = false;
            collapsed.append(label.substr(at, decoded.length));
        }
        at += decoded.length;
    }
    return wendle_shared::unicode::to_lower(collapsed);
}

// Each entry holds the union of its own style and those below it. Dropping the last entry is
// therefore enough to undo a push, even when the same style was pushed twice.
void StyleStack::push(Style style)
{
    m_or.push_back(bits().bits() | style.bits());
}

// Popping an empty stack changes nothing, so an end event without its start does no harm to the
// entries.
void StyleStack::pop()
{
    if (!m_or.empty())
        m_or.pop_back();
}

// Keeps a count for each style bit, with `m_bits` showing which counts are above zero. In
// `<b><strong>x</strong>y</b>` the count goes 1, 2, 1, 0, so y is still strong.
void HtmlStyles::open(Style bit)
{
    for (size_t i = 0; i < m_counts.size(); ++i) {
        if (bit.has(1u << i)) {
            ++m_counts[i];
            m_bits |= 1u << i;
        }
    }
}

void HtmlStyles::close(Style bit)
{
    for (size_t i = 0; i < m_counts.size(); ++i) {
        // The test for a count above zero comes before the decrement, so a closing tag without an
        // opening one cannot wrap the count.
        if (bit.has(1u << i) && m_counts[i] > 0 && --m_counts[i] == 0)
            m_bits &= ~(1u << i);
    }
}

void HtmlStyles::clear()
{
    m_counts.fill(0);
    m_bits = 0;
}

// Spans and fonts have separate stacks, so `</font>` finds the latest open font even if a span was
// opened after it. Other names are dropped.
void OpenColors::push(OpenColor color)
{
    if (color.name == "span")
        m_spans.push_back(std::move(color));
    else if (color.name == "font")
        m_fonts.push_back(std::move(color));
}

// Removes and returns the innermost open colour of that name, or nothing when none is open or the
// name is of another tag.
std::optional<OpenColor> OpenColors::take_latest(std::string_view name)
{
    std::vector<OpenColor>* stack = name == "span" ? &m_spans : name == "font" ? &m_fonts : nullptr;
    if (!stack || stack->empty())
        return std::nullopt;
    OpenColor color = std::move(stack->back());
    stack->pop_back();
    return color;
}

void OpenColors::clear()
{
    m_spans.clear();
    m_fonts.clear();
}

// The style for text at this point of the walk: Markdown nesting, open HTML style tags, and DONE
// while a ticked task is being read.
Style Inline::current() const
{
    Style style = style_stack.bits() | html_styles.bits();
    if (done)
        style |= Style::DONE;
    return style;
}

Pass::Pass(std::string_view note, syntax::SyntaxRegistry const& registry_)
    : Pass(note, registry_, Buffers {})
{
}

// Takes over vectors of an earlier pass for their storage; their old contents are overwritten or
// cleared below.
Pass::Pass(std::string_view note, syntax::SyntaxRegistry const& registry_, Buffers recycled)
    : lines(std::move(recycled.lines))
    , styles(std::move(recycled.styles))
    , painted(std::move(recycled.painted))
    , taken(std::move(recycled.taken))
    , kinds(std::move(recycled.kinds))
    , roles(std::move(recycled.roles))
    , quotes(std::move(recycled.quotes))
    , aligns(std::move(recycled.aligns))
    , marks(std::move(recycled.marks))
    , math_spans(std::move(recycled.math_spans))
    , text(note)
    , registry(registry_)
{
    // Must come first, since the lists kept for each line take their size from `lines`.
    fill_line_ranges(note, lines);
    styles.assign(note.size(), Style());
    painted.assign(note.size(), 0);
    taken.assign(note.size(), 0);
    kinds.assign(lines.size(), KindLevel {});
    roles.assign(lines.size(), LineRole {});
    quotes.assign(lines.size(), QuoteInfo {});
    aligns.assign(lines.size(), TextAlign::None);
    // Lists moved out into records are empty; clear keeps any that were not.
    for (auto& list : marks)
        list.clear();
    // Resized after clearing and not assigned anew, so inner lists that survive keep their
    // storage.
    marks.resize(lines.size());
    for (auto& list : math_spans)
        list.clear();
    math_spans.resize(lines.size());
}

// Hands the storage on for another pass. Afterwards this one must not be used for lookups: its
// lists have been moved from, and `line_of` needs at least one line.
Pass::Buffers Pass::release_buffers()
{
    return Buffers { std::move(lines), std::move(styles), std::move(painted), std::move(taken), std::move(kinds),
        std::move(roles), std::move(quotes), std::move(aligns), std::move(marks), std::move(math_spans) };
}

// Adds style bits to a byte range, keeping those already there: EMPHASIS over STRONG leaves both.
// The end is cut to the text, and an empty or reversed range does nothing.
void Pass::paint(size_t from, size_t to, Style style)
{
    to = std::min(to, text.size());
    if (from >= to)
        return;
    // Done before the test for a zero style, so plain text counts as painted too. The walk relies
    // on this to tell a backslash that is text from one that escapes.
    std::fill(painted.begin() + static_cast<ptrdiff_t>(from), painted.begin() + static_cast<ptrdiff_t>(to), 1);
    uint32_t bits = style.bits();
    if (bits == 0)
        return;
    for (size_t i = from; i < to; ++i)
        styles[i] |= bits;
}

// Sets the `taken` flags and leaves `styles` and `painted` alone, so callers that want both also
// call `paint`.
void Pass::take(size_t from, size_t to)
{
    to = std::min(to, text.size());
    if (from < to)
        std::fill(taken.begin() + static_cast<ptrdiff_t>(from), taken.begin() + static_cast<ptrdiff_t>(to), 1);
}

// Spans count from the start of the line and are cut at its end. The whole line is taken,
// including bytes that no span covers.
void Pass::paint_spans(size_t line, std::span<Span const> spans)
{
    ByteRange range = lines[line];
    for (Span const& span : spans)
        paint(range.start + span.start, std::min(range.start + span.end, range.end), span.style);
    take(range.start, range.end);
}

// Returns the last line that starts at or before `position`. A position in a line break belongs to
// the line before it, and one past the end to the last line.
size_t Pass::line_of(size_t position) const
{
    // Gallop from the last hit: lookups mostly move a few lines at a time.
    size_t count = lines.size();
    size_t hint = std::min(m_line_hint, count - 1);
    size_t low; // a line whose start is at or before the position
    size_t high; // a line whose start is after it, or count
    if (lines[hint].start <= position) {
        low = hint;
        size_t step = 1;
        high = hint + 1;
        while (high < count && lines[high].start <= position) {
            low = high;
            step *= 2;
            high = hint + step;
        }
        high = std::min(high, count);
    } else {
        high = hint;
        size_t step = 1;
        while (true) {
            // Checked before subtracting, as `hint - step` would wrap below zero.
            if (step > hint) {
                low = 0;
                break;
            }
            low = hint - step;
            if (lines[low].start <= position)
                break;
            high = low;
            step *= 2;
        }
        if (lines[low].start > position) {
            m_line_hint = 0;
            return 0;
        }
    }
    // At this point the line `low` starts at or before the position, and `high` starts after it or
    // is the count, so only the lines between them are searched.
    auto after = std::upper_bound(lines.begin() + static_cast<ptrdiff_t>(low + 1),
        lines.begin() + static_cast<ptrdiff_t>(high), position,
        [](size_t p, ByteRange const& line) { return p < line.start; });
    m_line_hint = static_cast<size_t>(after - lines.begin()) - 1;
    return m_line_hint;
}

// The first claim on a line wins, and true tells the caller that it owns the line and may paint
// it. An outer block has to claim before the blocks inside it.
bool Pass::claim(size_t line, LineKind kind, uint8_t level, LineRole role)
{
    KindLevel& claimed = kinds[line];
    if (claimed.kind != LineKind::Plain) {
        // A block inside a quote leaves the line a quote's, but says how
        // it is to look.
        if (claimed.kind == LineKind::Quote && claimed.inner == LineKind::Plain && kind != LineKind::Quote) {
            claimed.inner = kind;
            claimed.inner_level = level;
        }
        return false;
    }
    claimed = { kind, level, LineKind::Plain, 0 };
    roles[line] = role;
    return true;
}

std::string_view Pass::line_text(size_t line) const
{
    return text.substr(lines[line].start, lines[line].end - lines[line].start);
}

// Paints a formula and records it either as a block of lines or as a span within one line. `start`
// and `end` include the dollar signs.
void Pass::math(size_t start, size_t end, Inline const& state)
{
    end = std::min(end, text.size());
    if (start >= end)
        return;
    size_t length = end - start;
    // Needs at least four bytes, so that the two pairs of dollar signs cannot overlap.
    bool display = length > 3 && text.substr(start, 2) == "$$" && text.substr(end - 2, 2) == "$$";
    size_t width = display ? 2 : 1;
    if (!display) {
        bool digit_follows = end < text.size() && text[end] >= '0' && text[end] <= '9';
        // Falls back to plain text for prices: in `$5 and $10` the supposed formula `$5 and $` is
        // followed by a digit.
        if (!registry.math_single_dollar || digit_follows || length < 2) {
            paint(start, end, state.current());
            return;
        }
    }
    paint(start, start + width, Style::MARKUP | Style::MATH);
    paint(end - width, end, Style::MARKUP | Style::MATH);
    paint(start + width, end - width, Style::MATH);
    take(start, end);

    size_t first = line_of(start);
    size_t last = line_of(end - 1);
    if (display && state.paragraph) {
        ByteRange paragraph = *state.paragraph;
        std::string_view whole = utf8::trim(text.substr(paragraph.start, paragraph.end - paragraph.start));
        // A display formula that is all of its paragraph becomes a block, provided no other
        // construct holds its lines. In a quote the lines are already claimed, so it goes on to be
        // recorded as a span.
        bool alone = whole == text.substr(start, length);
        bool unclaimed = true;
        for (size_t line = first; line <= last && unclaimed; ++line)
            unclaimed = kinds[line].kind == LineKind::Plain && roles[line].tag == RoleTag::Body;
        if (alone && unclaimed) {
            for (size_t line = first; line <= last; ++line)
                roles[line] = LineRole { RoleTag::MathBlock, 0 };
            return;
        }
    }
    // A span belongs to one line, so a formula that crosses lines without being a block is painted
    // but not recorded.
    if (first != last)
        return;
    size_t line_start = lines[first].start;
    // Offsets count from the line start: `$x$` at 104 in a line that starts at 100 gives 4 to 7,
    // with 5 to 6 inside.
    MathSpan span {
        .start = start - line_start,
        .end = end - line_start,
        .inner_start = start + width - line_start,
        .inner_end = end - width - line_start,
        .display = display,
    };
    // Formulas arrive in text order, so an equal one can only be among the
    // last ones that start at or after this one; a long line stays linear.
    auto& list = math_spans[first];
    for (auto at = list.rbegin(); at != list.rend() && at->start >= span.start; ++at) {
        if (*at == span)
            return;
    }
    list.push_back(span);
}

namespace {

    // Marks share this one string, and the same goes for the two below, so no id or empty look is
    // allocated for each mark.
    std::shared_ptr<std::string const> const& entity_id()
    {
        static auto const id = std::make_shared<std::string const>("wendle/entity");
        return id;
    }

    std::shared_ptr<std::string const> const& color_id()
    {
        static auto const id = std::make_shared<std::string const>("wendle/color");
        return id;
    }

    std::shared_ptr<syntax::Look const> const& empty_look()
    {
        static auto const look = std::make_shared<syntax::Look const>();
        return look;
    }

} // namespace

// Records a coloured run, where the run includes both tags and the inner range is the text between
// them. `<font color=red>hi</font>` at 0 has run 0 to 25 and inner 16 to 18. The inner range must
// lie within the run. Empty text and runs that cross lines are left without a mark.
void Pass::colored(size_t run_start, size_t run_end, size_t inner_start, size_t inner_end, syntax::Look const& look)
{
    if (inner_start >= inner_end || run_start >= run_end || run_end > text.size())
        return;
    size_t line = line_of(run_start);
    if (line != line_of(run_end - 1))
        return;
    // Sets the bit directly, without touching `painted`.
    for (size_t i = inner_start; i < inner_end; ++i)
        styles[i] |= Style::LOOK;
    size_t line_start = lines[line].start;
    // A colour is recorded at its closing tag, after marks inside it that start later, so it must
    // be sorted in and not appended.
    syntax::insert_sorted(marks[line],
        syntax::Mark {
            .id = color_id(),
            .look = std::make_shared<syntax::Look const>(look),
            .start = run_start - line_start,
            .end = run_end - line_start,
            .inner_start = inner_start - line_start,
            .inner_end = inner_end - line_start,
            .replacement = nullptr,
        });
}

// Shows an entity as its decoded text: for `&amp;` at 10 to 15 the mark covers all five bytes and
// its replacement is `&`. The replacement is a string of its own, so it does not depend on the
// event.
void Pass::entity(size_t start, size_t end, std::string_view decoded)
{
    end = std::min(end, text.size());
    if (start >= end)
        return;
    size_t line = line_of(start);
    // An entity never holds a line break; clip anyway so the mark stays on its line.
    end = std::min(end, lines[line].end);
    for (size_t i = start; i < end; ++i)
        styles[i] |= Style::LOOK;
    take(start, end);
    size_t line_start = lines[line].start;
    syntax::insert_sorted(marks[line],
        syntax::Mark {
            .id = entity_id(),
            .look = empty_look(),
            .start = start - line_start,
            .end = end - line_start,
            .inner_start = start - line_start,
            .inner_end = end - line_start,
            .replacement = std::make_shared<std::string const>(decoded),
        });
}

} // namespace wendle_core::markdown::parse
