// Feeds arbitrary bytes to every line reader and inline rule: nothing may
// crash, and every offset they give must lie inside the line and on a
// character boundary.
#include "wendle_core/markdown/html_tags.hpp"
#include "wendle_core/markdown/markers.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_core/markdown/rules.hpp"
#include "wendle_core/markdown/syntax.hpp"

#include "wendle_shared/utf8.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "support/fuzz_check.hpp"

namespace {

using namespace wendle_core::markdown;
namespace utf8 = wendle_shared::utf8;

// The end of the line is a valid offset, as ranges are half-open.
void check_offset(std::string_view line, size_t at)
{
    FUZZ_CHECK(at <= line.size());
    FUZZ_CHECK(utf8::is_char_boundary(line, at));
}

void check_range(std::string_view line, size_t start, size_t end)
{
    FUZZ_CHECK(start <= end);
    check_offset(line, start);
    check_offset(line, end);
}

// Every maximal run of a bit must start and end on boundaries.
void check_runs(std::string_view line, std::vector<Style> const& styles, uint32_t bit)
{
    for (size_t i = 0; i < styles.size(); ++i) {
        bool on = styles[i].has(bit);
        bool before = i > 0 && styles[i - 1].has(bit);
        if (on != before)
            check_offset(line, i);
    }
}

// Spans must be non-empty and leave neither gap nor overlap: the first starts at 0 and each later
// one where the one before it ended.
void check_spans(std::string_view line, std::vector<Span> const& spans)
{
    size_t at = 0;
    for (Span const& span : spans) {
        FUZZ_CHECK(span.start == at && span.start < span.end);
        check_range(line, span.start, span.end);
        at = span.end;
    }
}

// Built once and shared by all inputs. In "f/b" the opener is a whole two-byte character but the
// closer is only its lead byte, so a match on raw bytes could end inside a character, which the
// boundary checks would catch. "f/c" opens and closes with the same text.
syntax::SyntaxRegistry const& registry()
{
    static syntax::SyntaxRegistry const instance = [] {
        syntax::SyntaxRegistry r;
        r.register_syntax(std::make_shared<syntax::Delimited>("f/a", "{{", "}}", syntax::Look {}));
        r.register_syntax(std::make_shared<syntax::Delimited>("f/b", "\xC3\xA9", "\xC3", syntax::Look {}));
        r.register_syntax(std::make_shared<syntax::Delimited>("f/c", "+", "+", syntax::Look {}));
        return r;
    }();
    return instance;
}

// Bits 1 and 2 of the seed decide which bytes look claimed before the rules run. Styles and taken
// flags hold one element per byte, not per character.
void check_line(std::string_view line, uint8_t seed)
{
    std::vector<Style> styles(line.size());
    std::vector<uint8_t> taken(line.size(), 0);
    // Some bytes already taken or styled by earlier constructs, chosen by the seed.
    for (size_t i = 0; i < line.size(); ++i) {
        if ((seed & 1) && line[i] == '>')
            taken[i] = 1;
        if ((seed & 2) && line[i] == '[')
            styles[i] |= Style::LINK;
    }
    rules::scan_all(rules::RuleLine { line, styles, taken });
    for (uint32_t bit : { Style::URL, Style::TAG, Style::HIGHLIGHT, Style::MARKUP })
        check_runs(line, styles, bit);
    std::vector<syntax::Mark> marks;
    registry().scan(line, styles, taken, marks);
    for (size_t i = 0; i < marks.size(); ++i) {
        auto const& m = marks[i];
        // A mark must have something between its delimiters, hence the strict comparison in the
        // middle; the math spans further down may be empty inside.
        FUZZ_CHECK(m.start <= m.inner_start && m.inner_start < m.inner_end && m.inner_end <= m.end);
        check_range(line, m.start, m.end);
        check_range(line, m.inner_start, m.inner_end);
        // Marks come ordered by start; equal starts and overlaps are allowed here.
        FUZZ_CHECK(i == 0 || marks[i - 1].start <= m.start);
    }

    if (auto prefix = list_prefix(line))
        check_offset(line, prefix->end);
    for (size_t depth = 0; depth < 3; ++depth) {
        if (auto marker = callout_marker(line, depth))
            check_range(line, marker->start, marker->end);
    }
    if (auto fence = fence_open(line))
        FUZZ_CHECK(fence->length <= line.size());
    if (auto spans = definition_spans(line)) {
        check_spans(line, *spans);
        // Together with the check that spans are contiguous from 0, this means they cover the
        // whole line.
        FUZZ_CHECK(spans->empty() || spans->back().end == line.size());
    }
    for (ByteRange tag : html_tags(line)) {
        check_range(line, tag.start, tag.end);
        std::string_view text = line.substr(tag.start, tag.end - tag.start);
        (void)parse::html_style(text);
        (void)parse::closing_tag(text);
        // A tag read as a colour must set at least one of text colour and background.
        if (auto reading = parse::html_color(text))
            FUZZ_CHECK(reading->look.color || reading->look.background);
    }
    for (ColorPair pair : color_tags(line)) {
        check_range(line, pair.open.start, pair.open.end);
        check_range(line, pair.close.start, pair.close.end);
    }
    for (ByteRange range : unpaired_color_tags(line))
        check_range(line, range.start, range.end);
    // The value must be a view into the line itself, so its pointers are compared, not its text.
    if (auto value = parse::attribute(line, "color"))
        FUZZ_CHECK(value->data() >= line.data() && value->data() + value->size() <= line.data() + line.size());
    if (auto title = parse::summary_title(line))
        check_range(line, title->start, title->end);
}

// Bit 4 of the seed switches single-dollar math on, and bit 8 places the formulas in a paragraph
// spanning the whole text.
void check_math(std::string_view text, uint8_t seed)
{
    syntax::SyntaxRegistry settings;
    settings.math_single_dollar = (seed & 4) != 0;
    parse::Pass pass(text, settings);
    parse::Inline state;
    if (seed & 8)
        state.paragraph = ByteRange { 0, text.size() };
    // Every pair of dollar signs may be reported as a formula.
    size_t open = text.find('$');
    while (open != std::string_view::npos) {
        size_t close = text.find('$', open + 1);
        if (close == std::string_view::npos)
            break;
        size_t end = close + 1;
        // Takes in at most one more dollar sign after the closing one. In "$a$$$" the closer is at
        // 2 and the end stops at 4, leaving the last sign to open the next pair.
        while (end < text.size() && text[end] == '$' && end - close < 2)
            ++end;
        pass.math(open, end, state);
        open = text.find('$', end);
    }
    // Spans are kept per line with offsets counted from that line's start, so each is checked
    // against its own line's text.
    for (size_t line = 0; line < pass.lines.size(); ++line) {
        std::string_view line_text = text.substr(pass.lines[line].start, pass.lines[line].end - pass.lines[line].start);
        for (MathSpan const& m : pass.math_spans[line]) {
            FUZZ_CHECK(m.start <= m.inner_start && m.inner_start <= m.inner_end && m.inner_end <= m.end);
            check_range(line_text, m.start, m.end);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size == 0)
        return 0;
    uint8_t seed = data[0];
    std::string_view text(reinterpret_cast<char const*>(data) + 1, size - 1);
    // Line rules see one line at a time, while math gets the whole text because a formula may run
    // over several lines.
    for (ByteRange line : parse::line_ranges(text))
        check_line(text.substr(line.start, line.end - line.start), seed);
    check_math(text, seed);
    return 0;
}
