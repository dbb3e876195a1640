#pragma once

#include "wendle_core/markdown/line.hpp"
#include "wendle_core/markdown/syntax.hpp"

#include "commonmark/parser.hpp"

#include <array>
#include <bit>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::markdown::parse {

/// The note's lines: ended by LF, CRLF or a lone CR. Never empty; a text with
/// n terminators has n + 1 lines.
std::vector<ByteRange> line_ranges(std::string_view text);
/// The same into a list that is cleared first, so its memory is reused.
void fill_line_ranges(std::string_view text, std::vector<ByteRange>& lines);

/// A link label for matching: white-space runs collapsed to one space, ends
/// trimmed, full Unicode lower case.
std::string label_key(std::string_view label);

/// Parses a whole note into one record per line. Never fails.
std::vector<LineInfo> parse_with(std::string_view text, syntax::SyntaxRegistry const& registry);

/// Lets go of the scratch the thread keeps for its next parse, which takes
/// about 25 times the longest text parsed since: for a caller that parsed a
/// text long enough that keeping that much for the thread's life costs more
/// than making it again.
void release_scratch();

/// One line of a parse as `visit_spans` shows it: the line's range in the
/// text, its kind and the spans its record would hold.
struct SpannedLine {
    size_t line = 0;
    ByteRange range;
    LineKind kind = LineKind::Plain;
    std::span<Span const> spans;
};

/// Parses a whole note as parse_with does and shows each line's spans to
/// `visit`, in line order, without making records: for readers that need
/// only the styles (a note's tags), which then cost no record per line.
void visit_spans(std::string_view text, syntax::SyntaxRegistry const& registry,
    std::function<void(SpannedLine const&)> const& visit);

// --- Inline HTML tag readers -------------------------------------------------

struct HtmlStyle {
    Style style;
    bool closing = false;

    bool operator==(HtmlStyle const& other) const
    {
        return style.bits() == other.style.bits() && closing == other.closing;
    }
};

/// A colour tag: its lower-case name ("span" or "font") and how it draws.
struct ColorReading {
    std::string name;
    syntax::Look look;

    bool operator==(ColorReading const&) const = default;
};

/// The style bit of "<b>", "</em>", "<mark>" and their kin.
std::optional<HtmlStyle> html_style(std::string_view tag);
/// A "<span style='color:…'>" or "<font color=…>" tag that sets a colour.
std::optional<ColorReading> html_color(std::string_view tag);
/// The value of attribute `name` (lower case) in the text after a tag's name,
/// case kept.
std::optional<std::string_view> attribute(std::string_view attributes, std::string_view name);
/// The lower-case name of a closing tag ("" for "</>").
std::optional<std::string> closing_tag(std::string_view tag);
/// The title between "<summary…>" and "</summary>" in an HTML text.
std::optional<ByteRange> summary_title(std::string_view html);

// --- Parse state ---------------------------------------------------------------

struct KindLevel {
    LineKind kind = LineKind::Plain;
    uint8_t level = 0;
    /// On a quote's line: the first block inside the quote that claimed it.
    LineKind inner = LineKind::Plain;
    uint8_t inner_level = 0;
};

struct RecordedLink {
    ByteRange range;
    Target target;
};

/// A link or image whose end has not come yet.
struct OpenLink {
    /// 0: the target is a Url, 1: a Note, 2: nothing is recorded.
    uint8_t kind = 2;
    commonmark::LinkType link_type = commonmark::LinkType::Inline;
    std::string target;
    size_t start = 0;
    size_t end = 0;
    size_t text_end = 0;
};

struct OpenColor {
    size_t start = 0;
    size_t end = 0;
    std::string name;
    syntax::Look look;
};

/// A stack of styles kept as the or of each level with those below it, so the
/// current style costs the same however deep the nesting.
class StyleStack {
public:
    void push(Style style);
    /// Nothing when empty.
    void pop();
    Style bits() const { return m_or.empty() ? Style() : Style(m_or.back()); }

private:
    std::vector<uint32_t> m_or;
};

/// The open inline HTML style tags. A closing tag removes one open tag of its
/// bit, and only which bits are open shows, so a count per bit holds all of
/// it and no closing tag has to search.
class HtmlStyles {
public:
    void open(Style bit);
    /// Nothing when no tag of that bit is open.
    void close(Style bit);
    void clear();
    Style bits() const { return Style(m_bits); }

private:
    std::array<uint32_t, std::bit_width(Style::ALL)> m_counts {};
    uint32_t m_bits = 0;
};

/// The open colour tags. Tags are only ever looked up as the latest open one
/// of a name ("span" or "font"), so each name keeps its own stack.
class OpenColors {
public:
    void push(OpenColor color);
    /// Takes the latest open tag of that name off; the others stay open.
    std::optional<OpenColor> take_latest(std::string_view name);
    void clear();

private:
    std::vector<OpenColor> m_spans;
    std::vector<OpenColor> m_fonts;
};

/// What one walk keeps while it goes through the events.
struct Inline {
    std::optional<ByteRange> paragraph;
    StyleStack style_stack;
    std::vector<OpenLink> open_links;
    HtmlStyles html_styles;
    OpenColors open_colors;
    size_t quote_depth = 0;
    bool done = false;

    /// The or of the style stacks, with DONE in a ticked task item.
    Style current() const;
};

/// The state of one note parse: a style word and two flags per byte, and the
/// per-line fields of the records. Styles are only ever or-ed in.
class Pass {
public:
    Pass(std::string_view text, syntax::SyntaxRegistry const& registry);

    /// The arrays of an earlier pass, kept so that the next parse on the
    /// thread neither allocates nor faults in megabytes again.
    struct Buffers {
        std::vector<ByteRange> lines;
        std::vector<Style> styles;
        std::vector<uint8_t> painted;
        std::vector<uint8_t> taken;
        std::vector<KindLevel> kinds;
        std::vector<LineRole> roles;
        std::vector<QuoteInfo> quotes;
        std::vector<TextAlign> aligns;
        std::vector<std::vector<syntax::Mark>> marks;
        std::vector<std::vector<MathSpan>> math_spans;
    };
    Pass(std::string_view text, syntax::SyntaxRegistry const& registry, Buffers recycled);
    /// Gives the arrays back for reuse; the pass is spent.
    Buffers release_buffers();

    std::vector<ByteRange> lines;
    std::vector<Style> styles;
    /// 1 where content covered the byte; a byte left at 0 is markup.
    std::vector<uint8_t> painted;
    /// 1 where inline rules and plug-in syntaxes must not look.
    std::vector<uint8_t> taken;
    std::vector<KindLevel> kinds;
    std::vector<LineRole> roles;
    std::vector<QuoteInfo> quotes;
    std::vector<TextAlign> aligns;
    std::vector<RecordedLink> links;
    std::vector<std::vector<syntax::Mark>> marks;
    std::vector<std::vector<MathSpan>> math_spans;
    /// Line ranges of HTML blocks, end exclusive.
    std::vector<ByteRange> html_blocks;
    std::string_view text;
    syntax::SyntaxRegistry const& registry;

    /// Ors `style` into [from, to) and marks the bytes painted.
    void paint(size_t from, size_t to, Style style);
    /// Paints line-relative spans on a line, then takes the whole line.
    void paint_spans(size_t line, std::span<Span const> spans);
    void take(size_t from, size_t to);
    /// The last line whose start is at or before `position`.
    size_t line_of(size_t position) const;
    /// Sets kind, level and role of an unclaimed line; false when the line was
    /// claimed already (the outermost block keeps it).
    bool claim(size_t line, LineKind kind, uint8_t level, LineRole role);

    /// A "$…$" or "$$…$$" formula reported at [start, end).
    void math(size_t start, size_t end, Inline const& state);
    /// A run coloured by an inline HTML tag pair; one line only.
    void colored(size_t run_start, size_t run_end, size_t inner_start, size_t inner_end, syntax::Look const& look);
    /// An HTML entity at [start, end) and what it stands for.
    void entity(size_t start, size_t end, std::string_view decoded);

    /// Interprets parser events, as the adapter hands them over. Positions of
    /// the events are relative to the parsed text, which starts at `base` in
    /// the note; events that start in a skip range (sorted) are ignored.
    void walk(std::span<commonmark::Event const> events, std::span<commonmark::ReferenceDefinition const> definitions,
        size_t base, std::span<ByteRange const> skips);
    void start(commonmark::Event const& event, size_t s, size_t e, Inline& state);
    void end(commonmark::Event const& event, Inline& state);
    /// Sets a column fence line's role and paints its colons and words.
    void column_fence(size_t line, LineRole role);

    /// The records, with spans cut from the per-byte state.
    std::vector<LineInfo> finish();
    /// The spans of one line's record, cut from the per-byte state into
    /// `spans` (cleared first).
    void line_spans(size_t line, std::vector<Span>& spans) const;

private:
    std::string_view line_text(size_t line) const;

    /// The line found last: events come mostly in text order, so the next
    /// lookup usually lands on it or the one after.
    mutable size_t m_line_hint = 0;
};

} // namespace wendle_core::markdown::parse
