/*
 * Finds the parts of a note that can fold (callouts, headings, list items and details blocks),
 * gives each span a key that stays with it across edits, and carries spans and keys over an edit.
 * find_folds is the whole pass: callouts first, then the other kinds in one walk, then a key
 * hashed from kind, header text and a running number among its likes. After an edit,
 * fold_keys_moved, folds_moved and folds_spliced change existing spans in place; each returns
 * false before it has changed anything, which leaves the spans fit for a whole pass instead. They
 * share the rule that spans lie in header order, callouts ahead of the rest. The functions at the
 * end read footnotes, front matter and math macros from the same line records or note text.
 */
#include "wendle_editor/blocks.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <unordered_map>
#include <variant>

#include "rope/rope.hpp"
#include "wendle_editor/carry.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/hash.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/math.hpp"

namespace wendle_editor {

namespace md = wendle_core::markdown;

namespace {

    // A kind is hashed into its spans' keys, so giving one another number changes the keys of all
    // its spans. details_openers tests DETAILS as a bare 3, which has to follow this value.
    constexpr std::uint8_t CALLOUT = 0;
    constexpr std::uint8_t HEADING = 1;
    constexpr std::uint8_t ITEM = 2;
    constexpr std::uint8_t DETAILS = 3;

    // A tab adds four wherever it stands, not up to the next tab stop, so a space and a tab give
    // 5. The result serves to compare one line's nesting with another's.
    std::size_t indent_of(std::string_view line)
    {
        std::size_t n = 0;
        for (char c : line) {
            if (c == ' ')
                n += 1;
            else if (c == '\t')
                n += 4;
            else
                break;
        }
        return n;
    }

    std::string_view trim_start(std::string_view s)
    {
        std::size_t i = 0;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        return s.substr(i);
    }

    /// Occurrences of an ASCII needle, letters compared without case.
    std::size_t count_nocase(std::string_view text, std::string_view needle)
    {
        // The needle must not be empty: the jump past a match would then cancel the loop's own
        // step and stay in place.
        std::size_t n = 0;
        // The bound is a sum because the difference of the sizes would wrap for a text shorter
        // than the needle.
        for (std::size_t at = 0; at + needle.size() <= text.size(); ++at) {
            if (wendle_shared::ascii::equals_ignoring_case(text.substr(at, needle.size()), needle)) {
                ++n;
                // Together with the loop's step this lands right behind the match, so matches do
                // not overlap.
                at += needle.size() - 1;
            }
        }
        return n;
    }

    bool starts_nocase(std::string_view text, std::string_view prefix)
    {
        return text.size() >= prefix.size()
            && wendle_shared::ascii::equals_ignoring_case(text.substr(0, prefix.size()), prefix);
    }

    /// Whether a details block opens folded: only an "open" attribute (a bare
    /// word, or one with a value) keeps it open.
    bool details_folded(std::string_view opening)
    {
        std::string const lower = wendle_shared::ascii::lower(trim_start(opening));
        std::string_view tag = lower;
        // Words past the tag's closing bracket are content: "<details>open" must not count as
        // having the attribute. A tag that does not close on this line is read to the line's end.
        if (std::size_t const close = tag.find('>'); close != std::string_view::npos)
            tag = tag.substr(0, close);
        std::size_t at = 0;
        while (at < tag.size()) {
            while (at < tag.size() && (tag[at] == ' ' || tag[at] == '\t' || tag[at] == '\n' || tag[at] == '\r'))
                ++at;
            std::size_t end = at;
            while (end < tag.size() && !(tag[end] == ' ' || tag[end] == '\t' || tag[end] == '\n' || tag[end] == '\r'))
                ++end;
            std::string_view const word = tag.substr(at, end - at);
            // The size test asks for at least one character after the equals sign, so a bare
            // "open=" leaves the block folded while open="" keeps it open.
            if (word == "open" || (word.size() > 5 && word.starts_with("open=")))
                return false;
            at = end;
        }
        return true;
    }

    // Each foldable title starts its own scan, so a callout nested in another gives a span inside
    // the outer one and the list comes out in header order. A title with no body gives an empty
    // span (start equals end), which stays in the list, unlike the empty ones of the walk.
    void callout_spans(md::RecordsView lines, std::vector<FoldSpan>& out)
    {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            md::QuoteInfo const& q = lines[i].quote;
            // Depth 0 would wrap in the subtraction below, and the upper bound keeps the level
            // within 0 to 3. A fixed callout does not fold, so it gives no span.
            if (!q.title || q.depth < 1 || q.depth > 4 || q.fold == md::Fold::Fixed)
                continue;
            std::size_t const level = q.depth - 1;
            std::uint8_t const kind = q.callouts[level];
            if (kind == md::NO_CALLOUT)
                continue;
            std::size_t end = i + 1;
            while (end < lines.size()) {
                md::QuoteInfo const& b = lines[end].quote;
                if (b.depth < q.depth || b.callouts[level] != kind || (b.title && b.depth == q.depth))
                    break;
                ++end;
            }
            out.push_back(FoldSpan { .start = i + 1,
                .end = end,
                .header = i,
                .kind = CALLOUT,
                .folded_by_default = q.fold == md::Fold::Closed });
        }
    }

    bool details_opening(md::LineInfo const& info, std::string_view text)
    {
        // The text first: every line is asked, and the line's own parts lie
        // elsewhere in memory.
        if (!starts_nocase(trim_start(text), "<details"))
            return false;
        // Text that merely reads like the tag is not enough: the parser must have styled the
        // line's first span as markup.
        if (info.spans.empty() || (info.spans.front().style.bits() & md::Style::MARKUP) == 0)
            return false;
        if (info.quote.depth != 0 || info.kind == md::LineKind::Fence || info.kind == md::LineKind::Code)
            return false;
        md::RoleTag const role = info.role.tag;
        return role != md::RoleTag::FenceOpen && role != md::RoleTag::FenceBody && role != md::RoleTag::FenceClose;
    }

    std::optional<FoldSpan> details_span(std::size_t open, LineTexts const& texts)
    {
        std::size_t opened = 0;
        std::size_t shut = 0;
        std::optional<std::size_t> closing;
        for (std::size_t i = open; i < texts.size(); ++i) {
            // The closing tag does not add to this count, since a slash stands between its bracket
            // and the name.
            opened += count_nocase(texts[i], "<details");
            shut += count_nocase(texts[i], "</details>");
            if (shut >= opened) {
                closing = i;
                break;
            }
        }
        std::size_t header = open;
        // The summary stays visible as the header, so it must be on the opening line or start the
        // next one; a block without it there does not fold.
        if (count_nocase(texts[open], "<summary") == 0) {
            if (open + 1 >= texts.size() || !starts_nocase(trim_start(texts[open + 1]), "<summary"))
                return std::nullopt;
            header = open + 1;
        }
        // A block left unclosed, or closed on its header line, has no lines to hide.
        if (!closing || *closing <= header)
            return std::nullopt;
        return FoldSpan { .start = header + 1,
            .end = *closing + 1,
            .header = header,
            .kind = DETAILS,
            .folded_by_default = details_folded(texts[open]) };
    }

    // The walk and folds_spliced both ask this and walked_item; the splice is right only while the
    // two agree on which lines head a span.
    bool walked_heading(md::LineInfo const& info)
    {
        return info.kind == md::LineKind::Heading && info.role.tag == md::RoleTag::Body && info.quote.depth == 0;
    }

    bool walked_item(md::LineInfo const& info)
    {
        return info.kind == md::LineKind::Item && info.quote.depth == 0;
    }

    /// The walk over the lines that finds headings and list items: open ones
    /// wait on stacks (indices into `out`) until a line ends them.
    struct FoldWalk {
        static constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();
        // The vector grows during the walk and may move its spans, so the stacks hold places in it
        // rather than pointers.
        std::vector<FoldSpan>& out;
        // Place in `out` and heading level. Levels rise from bottom to top, so looking at the top
        // is enough to find what a new heading ends.
        std::vector<std::pair<std::size_t, std::uint8_t>> headings {};
        // Place in `out` and the item's indent, which likewise rises towards the top.
        std::vector<std::pair<std::size_t, std::size_t>> items {};
        // The last line that was not blank, NONE before the first one.
        std::size_t last_text = NONE;

        void close(std::size_t index)
        {
            FoldSpan& span = out[index];
            span.end = last_text != NONE && last_text >= span.start ? last_text + 1 : span.start;
        }

        /// Line `i`, but for a details block it opens.
        void step(std::size_t i, md::LineInfo const& info, std::string_view text)
        {
            // Blank lines end nothing, as an item may go on after one.
            bool const is_blank = blank_line(text);
            if (!is_blank) {
                std::size_t const indent = indent_of(text);
                // A line with text ends the items it is not indented deeper than. With items open
                // at indents 0 and 2, a line at 4 ends neither, one at 2 the inner, one at 0 both.
                while (!items.empty() && items.back().second >= indent) {
                    close(items.back().first);
                    items.pop_back();
                }
            }
            if (walked_heading(info)) {
                // A heading ends those of its own level and deeper ones: a level 2 heading closes
                // open levels 2 and 3 but stays inside level 1.
                while (!headings.empty() && headings.back().second >= info.level) {
                    close(headings.back().first);
                    headings.pop_back();
                }
                headings.emplace_back(out.size(), info.level);
                out.push_back(FoldSpan { .start = i + 1, .end = i + 1, .header = i, .kind = HEADING });
            }
            if (walked_item(info)) {
                items.emplace_back(out.size(), indent_of(text));
                out.push_back(FoldSpan { .start = i + 1, .end = i + 1, .header = i, .kind = ITEM });
            }
            // Set last, because the closes above must end their spans before this line, not on it.
            if (!is_blank)
                last_text = i;
        }

        /// Calls `f` with the place in `out` of every span still open.
        template<class F> void each_open(F const& f) const
        {
            for (auto const& h : headings)
                f(h.first);
            for (auto const& item : items)
                f(item.first);
        }

        // At the end of the note no line is left to end the open spans, so they close at the last
        // text. The stacks keep their entries.
        void finish()
        {
            for (auto const& h : headings)
                close(h.first);
            for (auto const& item : items)
                close(item.first);
        }
    };

    /// Headings, list items and details blocks in one walk.
    void walked_spans(md::RecordsView lines, LineTexts const& texts, std::vector<FoldSpan>& out)
    {
        // Spans already in `out` are callouts, and the clean-up below must not touch them, empty
        // or not.
        std::size_t const first = out.size();
        FoldWalk walk { out };
        std::size_t const count = std::min(lines.size(), texts.size());
        for (std::size_t i = 0; i < count; ++i) {
            std::string_view const text = texts[i];
            walk.step(i, lines[i], text);
            if (details_opening(lines[i], text)) {
                // The header may be the next line, but the next step adds no span headed above
                // that line, so `out` stays in header order.
                if (auto span = details_span(i, texts))
                    out.push_back(*span);
            }
        }
        walk.finish();
        // Empty spans go after the walk has finished, since the stacks hold places in `out` that
        // an earlier removal would shift.
        out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                      [](FoldSpan const& s) { return s.end <= s.start; }),
            out.end());
    }

    /// A line that can only be paragraph text.
    bool plain_text(std::string_view line)
    {
        std::size_t at = 0;
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r' || line[at] == '\f'))
            ++at;
        if (at == line.size())
            return false;
        auto const c = static_cast<unsigned char>(line[at]);
        // These bytes can open a heading, list, quote, fence, table of math or other block. A
        // bracket is not among them, so footnote definitions pass; footnotes_unchanged_by looks
        // for their mark itself.
        if (std::string_view("#$*+-:<=>`~").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
        // A digit may number a list item.
        if (c >= '0' && c <= '9')
            return false;
        char32_t const first = wendle_shared::utf8::decode(line, at).code_point;
        bool const unicode_space = first == 0x85 || first == 0xA0 || first == 0x1680
            || (first >= 0x2000 && first <= 0x200A) || first == 0x2028 || first == 0x2029 || first == 0x202F
            || first == 0x205F || first == 0x3000;
        if (unicode_space)
            return false;
        // HTML and display math can begin in the middle of a line, so the whole line is searched
        // for them.
        return line.find('<') == std::string_view::npos && line.find("$$") == std::string_view::npos;
    }

    /// Blank, or plain text at the left edge: an indented line may belong to
    /// a list item above it, so indenting one changes where the item ends.
    bool quiet_text(std::string_view text)
    {
        // front() is reached only after plain_text has found a visible byte, so the text is not
        // empty there.
        return blank_line(text) || (plain_text(text) && text.front() != ' ' && text.front() != '\t');
    }

    bool new_line_quiet(md::LineInfo const& info, std::string_view text)
    {
        if (!quiet_text(text))
            return false;
        if (info.quote.depth != 0)
            return false;
        // The text of an underlined heading looks plain; only the record tells that the line below
        // made it a title.
        if (info.kind == md::LineKind::Heading || info.kind == md::LineKind::Underline)
            return false;
        return info.role.tag != md::RoleTag::SetextText && info.role.tag != md::RoleTag::SetextUnderline;
    }

    // Hashes the text alone. Kind and number stay out, so spans can be compared by the pair of
    // kind and this hash, and counted before their keys are known.
    std::uint64_t header_hash(std::string_view text)
    {
        std::uint8_t const end_mark = 0xFF;
        return wendle_shared::hash::SipHash13 {}
            .write(text)
            .write(std::span<std::uint8_t const>(&end_mark, 1))
            .finish();
    }

    /// What the fold walk reads of a line, but for its text.
    struct FoldPart {
        // Two equal parts mean the walk treats both lines alike, so the spans around them keep
        // their places. The details text is the exception, which fold_keys_moved handles apart.
        bool blank = false;
        std::size_t indent = 0;
        // The heading's level, or 0 when the line heads no heading span.
        std::uint8_t heading = 0;
        bool item = false;
        bool details = false;
        md::QuoteInfo quote;
        bool operator==(FoldPart const&) const = default;
    };

    FoldPart fold_part(md::LineInfo const& info, std::string_view text)
    {
        FoldPart part;
        part.blank = blank_line(text);
        // The walk ignores the indent of a blank line, so it is held at 0: adding spaces to one
        // must not look like a change.
        part.indent = part.blank ? 0 : indent_of(text);
        bool const heading
            = info.kind == md::LineKind::Heading && info.role.tag == md::RoleTag::Body && info.quote.depth == 0;
        part.heading = heading ? info.level : 0;
        part.item = info.kind == md::LineKind::Item && info.quote.depth == 0;
        part.details = details_opening(info, text);
        part.quote = info.quote;
        return part;
    }

} // namespace

// Takes one flat copy of the note, and the views handed out point into it, so they must not
// outlive this object. The text "a\nb\n" gives starts 0, 2 and 4: a final newline begins an empty
// last line.
LineTexts::LineTexts(rope::Rope const& text)
    : m_text(text.to_string())
{
    m_starts.reserve(text.len_lines());
    m_starts.push_back(0);
    for (std::size_t at = m_text.find('\n'); at != std::string::npos; at = m_text.find('\n', at + 1))
        m_starts.push_back(at + 1);
}

// The index is not checked against the line count. Header hashes made from these views meet hashes
// folds_spliced makes from the rope's line cursor, so both must cut line ends in the same way.
std::string_view LineTexts::operator[](std::size_t line) const
{
    std::size_t const start = m_starts[line];
    std::size_t end = line + 1 < m_starts.size() ? m_starts[line + 1] - 1 : m_text.size();
    // In "ab\r\ncd" the second line starts at 4, so the first ends at 3 without its newline and at
    // 2 without the carriage return.
    if (end > start && m_text[end - 1] == '\r')
        --end;
    return std::string_view(m_text).substr(start, end - start);
}

// An empty line counts as blank, as all_of holds when there is nothing to test.
bool blank_line(std::string_view line)
{
    return std::all_of(
        line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; });
}

// `n` counts from 1 among spans of the same kind and text, in span order: two headings reading "#
// Log" get 1 and 2 and so fold apart. No line number goes in, so lines added elsewhere leave the
// key alone.
std::uint64_t fold_key(std::uint8_t kind, std::string_view text, std::uint64_t n)
{
    // This byte does not occur in UTF-8, so it parts the text from the number written after it.
    std::uint8_t const end_mark = 0xFF;
    return wendle_shared::hash::SipHash13 {}
        .write(std::span<std::uint8_t const>(&kind, 1))
        .write(text)
        .write(std::span<std::uint8_t const>(&end_mark, 1))
        .write_u64(n)
        .finish();
}

std::vector<FoldSpan> find_folds(md::RecordsView lines, LineTexts const& texts)
{
    std::vector<FoldHeader> headers;
    return find_folds(lines, texts, headers);
}

namespace {

    /// The line before the edit that a line after it was; none for a line
    /// the edit made.
    std::optional<std::size_t> line_before(std::size_t line, EditedLines const& edit)
    {
        if (line < edit.first)
            return line;
        if (line < edit.new_end)
            return std::nullopt;
        return line - edit.new_end + edit.old_end;
    }

    /// Finds the spans before an edit by their header's line and kind, for
    /// spans asked in their order: callouts by one hand, the rest by another,
    /// each only ever moving on.
    class EarlierSpans {
    public:
        // Holds a reference to the earlier spans, which must outlive this object. Callouts fill
        // the places up to m_callouts_end and the other kinds follow.
        explicit EarlierSpans(FoldsBefore const& before)
            : m_spans(before.spans)
            , m_callouts_end(before.spans.callouts().size())
        {
            m_next = { 0, m_callouts_end };
        }

        /// The place of the span of `kind` headed at `header` before the edit.
        std::optional<std::size_t> find(std::uint8_t kind, std::size_t header)
        {
            bool const callout = kind == CALLOUT;
            std::size_t const end = callout ? m_callouts_end : m_spans.size();
            std::size_t& at = m_next[callout ? 0 : 1];
            // The hand does not go back, so headers must be asked in rising order within each run;
            // find_folds does so because its spans lie in header order.
            while (at < end && m_spans[at].header < header)
                ++at;
            // The hand rests on the first span of this header, since a span of another kind headed
            // on the same line may be asked for next.
            for (std::size_t i = at; i < end && m_spans[i].header == header; ++i) {
                if (m_spans[i].kind == kind)
                    return i;
            }
            return std::nullopt;
        }

    private:
        FoldSpans const& m_spans;
        std::size_t m_callouts_end = 0;
        std::array<std::size_t, 2> m_next {};
    };

    struct SeenHash {
        std::size_t operator()(std::pair<std::uint8_t, std::uint64_t> const& seen) const
        {
            // The text hash is spread well already. Mixing in the kind keeps a heading and an item
            // with the same text apart.
            return static_cast<std::size_t>(seen.second ^ (std::uint64_t { seen.first } * 0x9e3779b97f4a7c15ull));
        }
    };

} // namespace

// With `before`, a header outside the edit reuses its old text hash, and its old key too if its
// number still holds. `headers` is refilled to run parallel to the returned spans.
std::vector<FoldSpan> find_folds(
    md::RecordsView lines, LineTexts const& texts, std::vector<FoldHeader>& headers, FoldsBefore const* before)
{
    std::vector<FoldSpan> spans;
    // Callouts are limited to lines that have a text, because the header's text is read below.
    // They must come first: EarlierSpans finds them at the front of an older result.
    callout_spans(lines.first(std::min(lines.size(), texts.size())), spans);
    walked_spans(lines, texts, spans);
    bool const reusable = before != nullptr;
    std::optional<EarlierSpans> earlier;
    if (reusable)
        earlier.emplace(*before);
    std::unordered_map<std::pair<std::uint8_t, std::uint64_t>, std::uint64_t, SeenHash> seen;
    seen.reserve(spans.size());
    headers.clear();
    headers.reserve(spans.size());
    for (FoldSpan& span : spans) {
        std::optional<std::size_t> was;
        if (reusable) {
            if (auto const header = line_before(span.header, before->edit))
                was = earlier->find(span.kind, *header);
        }
        std::string_view const text = texts[span.header];
        std::uint64_t const text_hash = was ? before->spans.header(*was).text_hash : header_hash(text);
        std::uint64_t const n = ++seen[{ span.kind, text_hash }];
        // The old key holds only if the number does. When an equal header is added above, the
        // first of two "- milk" items becomes number 2 and must be hashed again, though its own
        // line did not change.
        span.key = was && before->spans.header(*was).nth == n ? before->spans[*was].key : fold_key(span.kind, text, n);
        headers.push_back({ text_hash, n });
    }
    return spans;
}

namespace {

    /// The place of the first span (callouts first) headed at `line`.
    std::optional<std::size_t> first_headed_at(FoldSpans const& spans, std::size_t line)
    {
        FoldRun const& callouts = spans.callouts();
        if (std::size_t const at = callouts.first_headed_from(line);
            at < callouts.size() && callouts[at].header == line)
            return at;
        // Places run over the callouts first, so a place among the others is offset by the number
        // of callouts.
        FoldRun const& others = spans.others();
        if (std::size_t const at = others.first_headed_from(line); at < others.size() && others[at].header == line)
            return callouts.size() + at;
        return std::nullopt;
    }

} // namespace

// For an edit that keeps the line count and what the walk reads of each line: the spans stay where
// they are, and only keys made from a changed header text need work.
bool fold_keys_moved(FoldSpans& spans, md::partial::Replaced const& replaced, rope::Rope const& old_text,
    rope::Rope const& new_text, md::RecordsView new_lines)
{
    std::size_t const first = replaced.first;
    std::size_t const end = replaced.old_end;
    // Lines are compared one to one below, so both sides must have the same number of them and an
    // old record for each.
    if (end != replaced.new_end || replaced.old_records.size() != end - first || end > new_lines.size())
        return false;
    struct Retitled {
        std::size_t span;
        std::string old_text;
        std::string new_text;
        std::uint64_t old_hash;
        std::uint64_t new_hash;
    };
    std::vector<Retitled> retitled;
    for (std::size_t line = first; line < end; ++line) {
        std::string old_line = old_text.line_text(line);
        std::string new_line = new_text.line_text(line);
        // A change of indent, level, quote or blankness could move the end of a span far from
        // here, so it is left to a fuller pass.
        if (!(fold_part(replaced.old_records[line - first], old_line) == fold_part(new_lines[line], new_line)))
            return false;
        if (old_line == new_line)
            continue;
        // A details block reads its lines' text: the walk finds it again.
        if (spans.count(DETAILS) > 0)
            return false;
        // One span at most is headed here, now that details blocks are ruled out: callouts need a
        // quote, headings and items need none, and a line is of one kind.
        if (std::optional<std::size_t> const span = first_headed_at(spans, line)) {
            std::uint64_t const old_hash = header_hash(old_line);
            std::uint64_t const new_hash = header_hash(new_line);
            retitled.push_back({ *span, std::move(old_line), std::move(new_line), old_hash, new_hash });
        }
        // Each retitled header may cost a pass over the spans.
        if (retitled.size() > 4)
            return false;
    }
    if (retitled.empty())
        return true;
    // All new hashes go in before any counting, with the old keys and numbers for now. Otherwise
    // two headers retitled in one edit would be counted against each other's old text.
    for (Retitled const& r : retitled)
        spans.set_key(r.span, spans[r.span].key, { r.new_hash, spans.header(r.span).nth });
    // A key counts the spans before it with its kind and text: those of a
    // retitled header's old or new text are the ones that can change. A
    // header whose text no other span shares is counted alone.
    for (Retitled const& r : retitled) {
        std::uint8_t const kind = spans[r.span].kind;
        // The header is now the sole one with its new text, and none is left with the old, so its
        // number is 1 and no other number changes.
        if (spans.alike(kind, r.new_hash) == 1 && (r.old_hash == r.new_hash || spans.alike(kind, r.old_hash) == 0)) {
            spans.set_key(r.span, fold_key(kind, r.new_text, 1), { r.new_hash, 1 });
            continue;
        }
        std::uint64_t old_seen = 0;
        std::uint64_t new_seen = 0;
        // Renumbers both groups in span order. If the second of three "# A" headings becomes "#
        // B", the third drops from 3 to 2 and the new one gets 1.
        for (std::size_t i = 0; i < spans.size(); ++i) {
            FoldSpan const span = spans[i];
            if (span.kind != kind)
                continue;
            std::uint64_t const hash = spans.header(i).text_hash;
            if (hash == r.old_hash && r.old_hash != r.new_hash) {
                ++old_seen;
                spans.set_key(i, fold_key(kind, r.old_text, old_seen), { hash, old_seen });
            } else if (hash == r.new_hash) {
                ++new_seen;
                spans.set_key(i, fold_key(kind, r.new_text, new_seen), { hash, new_seen });
            }
        }
    }
    return true;
}

namespace {

    /// The first of `run[from, to)` (in header order) headed at `header` or below.
    std::size_t first_headed_from(FoldRun const& run, std::size_t from, std::size_t to, std::size_t header)
    {
        // The clamp keeps the answer inside the asked range, giving `to` when no span there is
        // headed low enough.
        return std::clamp(run.first_headed_from(header), from, to);
    }

    /// The span of `run[from, to)` of `kind` headed at `header`.
    std::optional<std::size_t> headed_at(
        FoldRun const& run, std::size_t from, std::size_t to, std::uint8_t kind, std::size_t header)
    {
        for (std::size_t at = first_headed_from(run, from, to, header); at < to && run[at].header == header; ++at) {
            if (run[at].kind == kind)
                return at;
        }
        return std::nullopt;
    }

} // namespace

// Walks again from a little above the edit until the open spans match those the old walk had
// there, then swaps that middle part in and shifts the rest. Keys are counted again for the
// headers that came or went. The spans are untouched until the walk is over.
bool folds_spliced(FoldSpans& spans, EditedLines const& changed, rope::Rope const& text, md::RecordsView lines)
{
    constexpr std::size_t NONE = FoldWalk::NONE;
    std::size_t const count = lines.size();
    if (count != text.len_lines() || changed.first > changed.new_end || changed.first > changed.old_end
        || changed.new_end > count)
        return false;
    // Indices below are the runs' own: callouts and the others.
    FoldRun& others = spans.others();
    FoldRun& callout_run = spans.callouts();
    std::size_t const callouts = callout_run.size();
    // The extent of a details block depends on tags in text far from its header, so this way
    // handles headings and items alone.
    if (spans.count(DETAILS) > 0 || others.size() != spans.count(HEADING) + spans.count(ITEM))
        return false;
    // A line after the changed ones is the same line as one before the edit.
    auto const old_line
        = [&](std::size_t line) { return line < changed.first ? line : line - changed.new_end + changed.old_end; };
    auto const outside = [&](std::size_t line) { return line < changed.first || line >= changed.new_end; };
    auto const heads = [&](std::size_t line) { return walked_heading(lines[line]) || walked_item(lines[line]); };
    rope::LineCursor cursor(text);

    // The walk starts below a non-blank line that heads nothing: the spans
    // still open there are exactly those whose end reaches it. Only those of
    // the spans above go into the walk; the rest stay where they are.
    std::size_t from = changed.first;
    while (from > 0 && (blank_line(cursor.text(from - 1)) || heads(from - 1)))
        --from;
    std::size_t const kept = others.first_headed_from(from);
    std::vector<FoldSpan> walked;
    std::vector<std::size_t> open_above;
    FoldWalk walk { walked };
    // The line above the start has text, as the loop above made sure, so this is what a walk from
    // the top would hold here.
    walk.last_text = from > 0 ? from - 1 : NONE;
    others.each_reaching(kept, from, [&](std::size_t k) {
        FoldSpan const span = others[k];
        // These headers lie above the edit, so the new records and text read as they did when the
        // spans were found.
        if (span.kind == HEADING)
            walk.headings.emplace_back(walked.size(), lines[span.header].level);
        else
            walk.items.emplace_back(walked.size(), indent_of(cursor.text(span.header)));
        // Runs parallel to the first entries of `walked`: an old place for each span taken over.
        open_above.push_back(k);
        walked.push_back(span);
    });
    std::size_t const above = walked.size();
    std::size_t const size = others.size();

    // The old span an open one of the walk was, when it is headed outside
    // the changed lines.
    auto const was_open = [&](std::size_t index) -> std::optional<std::size_t> {
        if (index < above)
            return open_above[index];
        FoldSpan const& span = walked[index];
        // A header on a changed line may read differently now, so it is not matched with an old
        // span.
        if (!outside(span.header))
            return std::nullopt;
        return headed_at(others, kept, size, span.kind, old_line(span.header));
    };
    // Whether the walk, at line `at`, holds open the spans the old walk held
    // open at the same line: from there on both read alike.
    auto const converged = [&](std::size_t at) {
        // An old line before `at` has text, so a span open up to there ends at this line or later,
        // even one that this line closes. Ends are exclusive, hence the comparison with >=.
        std::size_t const old_at = old_line(at);
        std::size_t open = 0;
        bool same = true;
        walk.each_open([&](std::size_t index) {
            std::optional<std::size_t> const was = was_open(index);
            same = same && was && others[*was].end >= old_at;
            ++open;
        });
        if (!same)
            return false;
        // All open spans of the new walk were open in the old one as well, so equal counts mean
        // equal sets.
        std::size_t old_open = 0;
        for (std::size_t k : open_above)
            old_open += others[k].end >= old_at ? 1 : 0;
        for (std::size_t k = kept; k < size; ++k) {
            FoldSpan const span = others[k];
            if (span.header >= old_at)
                break;
            old_open += span.end >= old_at ? 1 : 0;
        }
        return open == old_open;
    };

    std::size_t resumed = NONE;
    // One line past the edit, so that the line before the check is itself an unchanged one and the
    // old spans can be read there in the same way.
    std::size_t next_check = changed.new_end + 1;
    std::size_t gap = 1;
    for (std::size_t i = from; i < count; ++i) {
        // Looked at less often the longer it fails, so a walk that never
        // meets the old one costs its lines, not their square.
        if (i >= next_check && i > from && walk.last_text == i - 1 && !heads(i - 1)) {
            // The line before has text and heads nothing, as at the start. A header just opened
            // might have been an empty span before, with no old one to match.
            if (converged(i)) {
                resumed = i;
                break;
            }
            // The checks come 2, then 4, then 8 lines apart.
            gap *= 2;
            next_check = i + gap;
        }
        std::string_view const line = cursor.text(i);
        if (details_opening(lines[i], line))
            return false;
        walk.step(i, lines[i], line);
    }

    // The old spans from `kept` to `dropped_end` are found again as `made`;
    // those after them move with the line count.
    std::size_t dropped_end = size;
    if (resumed != NONE) {
        // Spans open at the meeting point end further down, on lines that did not change, so they
        // take their old end moved by the line count: with old_end 7 and new_end 9, an end of 20
        // becomes 22. The match just found guarantees that each has an old span.
        walk.each_open([&](std::size_t index) {
            std::size_t const old = *was_open(index);
            walked[index].end = others[old].end - changed.old_end + changed.new_end;
        });
        dropped_end = first_headed_from(others, kept, size, old_line(resumed));
    } else {
        // The walk reached the end of the note without meeting the old one, so all old spans from
        // `kept` on are replaced.
        walk.finish();
    }
    // The walk's own empty spans go, as a whole walk leaves them out.
    std::vector<FoldSpan> made;
    std::vector<std::size_t> made_was;
    for (std::size_t k = above; k < walked.size(); ++k) {
        // Spans taken over from above need no such test: the line before the start has text and
        // lies below their headers, so they hold at least that line.
        if (walked[k].end <= walked[k].start)
            continue;
        made.push_back(walked[k]);
        // The old place of the same span, or NONE if its header is on a changed line or its span
        // was empty before.
        made_was.push_back(outside(walked[k].header)
                ? headed_at(others, kept, dropped_end, walked[k].kind, old_line(walked[k].header)).value_or(NONE)
                : NONE);
    }

    // Callouts come from the records alone: found again when there are or
    // may now be any.
    std::vector<FoldSpan> found_callouts;
    std::vector<std::size_t> callouts_was;
    bool const callouts_changed = callouts > 0
        || std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(changed.first),
            lines.begin() + static_cast<std::ptrdiff_t>(changed.new_end),
            [](md::LineInfo const& l) { return l.quote.title; });
    if (callouts_changed) {
        callout_spans(lines, found_callouts);
        // Both lists are in header order: one pass pairs them.
        std::size_t old_at = 0;
        for (FoldSpan const& span : found_callouts) {
            std::size_t was = NONE;
            if (outside(span.header)) {
                std::size_t const header = old_line(span.header);
                while (old_at < callouts && callout_run[old_at].header < header)
                    ++old_at;
                // Kinds need no comparing, as a line heads one callout at most.
                if (old_at < callouts && callout_run[old_at].header == header)
                    was = old_at;
            }
            callouts_was.push_back(was);
        }
    }

    // Keys: a span's counts its like before it, so only spans sharing a kind
    // and text with one that came or went are counted again. Each span
    // found again first takes the header and key of the one it was (none
    // for a new one), which a count below keeps where it still holds.
    using Like = std::pair<std::uint8_t, std::uint64_t>;
    std::vector<Like> changed_likes;
    auto const note_like = [&](Like const& like) {
        if (std::find(changed_likes.begin(), changed_likes.end(), like) == changed_likes.end())
            changed_likes.push_back(like);
    };
    // `low` and `high` bound the old spans being replaced, and the places in `was` must lie within
    // them. Headers found for the first time and old ones not taken over are noted, since either
    // can change the numbers of their likes.
    auto const carry_keys = [&](FoldRun const& run, std::vector<FoldSpan>& found, std::vector<std::size_t> const& was,
                                std::size_t low, std::size_t high) {
        std::vector<FoldHeader> found_headers(found.size());
        std::vector<char> carried(high - low, 0);
        for (std::size_t k = 0; k < found.size(); ++k) {
            if (was[k] != NONE) {
                found_headers[k] = run.header(was[k]);
                found[k].key = run[was[k]].key;
                carried[was[k] - low] = 1;
            } else {
                // Counting starts at 1, so the number 0 matches no count and makes sure that a new
                // span gets its key below.
                found_headers[k] = { header_hash(cursor.text(found[k].header)), 0 };
                note_like({ found[k].kind, found_headers[k].text_hash });
            }
        }
        for (std::size_t k = low; k < high; ++k) {
            if (!carried[k - low])
                note_like({ run[k].kind, run.header(k).text_hash });
        }
        return found_headers;
    };
    std::vector<FoldHeader> const made_headers = carry_keys(others, made, made_was, kept, dropped_end);
    std::vector<FoldHeader> const callout_headers = carry_keys(callout_run, found_callouts, callouts_was, 0, callouts);

    // The spans change in place: the open ones above take their new ends,
    // those found again replace the old ones between, and those below take
    // the line count as one shift.
    for (std::size_t k = 0; k < above; ++k)
        others.set_end(open_above[k], walked[k].end);
    // The spans put in carry new line numbers already, so the shift comes after this and starts
    // behind them. Ends above were set first, while their places still held.
    spans.replace(others, kept, dropped_end, made, made_headers);
    if (changed.new_end != changed.old_end)
        others.shift_from(kept + made.size(), changed.new_end - changed.old_end);
    if (callouts_changed) {
        // Most callouts are where they were, or moved by the line count:
        // only those between are replaced.
        std::size_t const lines = changed.new_end - changed.old_end;
        // Keys and headers are compared as well as lines, which is why carry_keys had to run
        // before this.
        std::size_t same_above = 0;
        while (same_above < callouts && same_above < found_callouts.size()
            && callout_run[same_above] == found_callouts[same_above]
            && callout_run.header(same_above) == callout_headers[same_above])
            ++same_above;
        std::size_t same_below = 0;
        // `lines` wraps when lines were removed, and adding it wraps back: with two lines fewer,
        // 10 becomes 8.
        auto const moved = [&](FoldSpan span) {
            span.header += lines;
            span.start += lines;
            span.end += lines;
            return span;
        };
        // The bounds leave out what matched from above, so no callout is counted as unchanged from
        // both ends.
        while (same_below < callouts - same_above && same_below < found_callouts.size() - same_above) {
            std::size_t const old_at = callouts - 1 - same_below;
            std::size_t const new_at = found_callouts.size() - 1 - same_below;
            if (!(moved(callout_run[old_at]) == found_callouts[new_at])
                || !(callout_run.header(old_at) == callout_headers[new_at]))
                break;
            ++same_below;
        }
        std::size_t const made_end = found_callouts.size() - same_below;
        spans.replace(callout_run, same_above, callouts - same_below,
            std::span(found_callouts).subspan(same_above, made_end - same_above),
            std::span(callout_headers).subspan(same_above, made_end - same_above));
        if (lines != 0)
            callout_run.shift_from(made_end, lines);
    }
    if (changed_likes.empty())
        return true;
    // Leaves the text hash as it is, so the totals that `alike` gives hold while the numbers
    // change.
    auto const count_again = [&](std::size_t k, std::uint64_t n) {
        if (spans.header(k).nth == n)
            return;
        FoldSpan const span = spans[k];
        spans.set_key(k, fold_key(span.kind, cursor.text(span.header), n), { spans.header(k).text_hash, n });
    };
    // A like whose every span is among those found again is counted there;
    // the others (a header text shared with spans elsewhere) over all spans.
    std::size_t const made_at = callout_run.size() + kept;
    std::vector<Like> shared;
    for (Like const& like : changed_likes) {
        std::size_t const total = spans.alike(like.first, like.second);
        // The last span with this text has gone, so no number is left to set.
        if (total == 0)
            continue;
        bool const callout = like.first == CALLOUT;
        // Places in `spans` count the callouts first, by their new number, so the spans just made
        // start after those and the kept ones.
        std::size_t const low = callout ? 0 : made_at;
        std::size_t const found = callout ? found_callouts.size() : made.size();
        std::vector<std::size_t> here;
        for (std::size_t k = low; k < low + found; ++k) {
            if (spans[k].kind == like.first && spans.header(k).text_hash == like.second)
                here.push_back(k);
        }
        if (here.size() != total) {
            shared.push_back(like);
            continue;
        }
        // The list is in span order and holds all the likes, so a span's position in it is its
        // number.
        for (std::size_t n = 0; n < here.size(); ++n)
            count_again(here[n], n + 1);
    }
    if (shared.empty())
        return true;
    // For a few likes a search through a short list serves; with more, a map keeps the pass over
    // the spans from costing spans times likes.
    if (shared.size() > 16) {
        std::unordered_map<Like, std::uint64_t, SeenHash> seen;
        seen.reserve(shared.size());
        for (Like const& like : shared)
            seen.emplace(like, 0);
        for (std::size_t k = 0; k < spans.size(); ++k) {
            if (auto const like = seen.find({ spans[k].kind, spans.header(k).text_hash }); like != seen.end())
                count_again(k, ++like->second);
        }
    } else {
        std::vector<std::uint64_t> seen(shared.size(), 0);
        for (std::size_t k = 0; k < spans.size(); ++k) {
            auto const like
                = std::find(shared.begin(), shared.end(), Like { spans[k].kind, spans.header(k).text_hash });
            if (like != shared.end())
                count_again(k, ++seen[static_cast<std::size_t>(like - shared.begin())]);
        }
    }
    return true;
}

bool folds_moved(FoldSpans& spans, EditedLines const& edit)
{
    // In each run: no span is headed on the edited lines, the spans above
    // that reach into the edit hold it whole and take its line count in
    // their ends, and those below move as one. Nothing changes until every
    // span is known to move.
    struct NewEnd {
        FoldRun* run;
        std::size_t at;
        std::size_t end;
    };
    std::vector<NewEnd> ends;
    std::array<FoldRun*, 2> const runs { &spans.callouts(), &spans.others() };
    std::array<std::size_t, 2> below {};
    for (std::size_t r = 0; r < runs.size(); ++r) {
        FoldRun& run = *runs[r];
        std::size_t const low = run.first_headed_from(edit.first);
        below[r] = run.first_headed_from(edit.old_end);
        // Equal places mean that no header lies on the lines that were edited away or changed.
        if (below[r] != low)
            return false;
        bool cut = false;
        run.each_reaching(low, edit.first + 1, [&](std::size_t k) {
            FoldSpan const span = run[k];
            std::size_t start = span.start;
            std::size_t end = span.end;
            // A span whose start would move, or that the edit cuts through, changes in more than
            // its end, so moving is not enough.
            if (!carry::range(start, end, edit) || start != span.start)
                cut = true;
            else if (end != span.end)
                ends.push_back({ &run, k, end });
        });
        if (cut)
            return false;
    }
    // Reached once both runs have passed, so a refusal by the second does not leave the first half
    // changed.
    for (NewEnd const& e : ends)
        e.run->set_end(e.at, e.end);
    if (edit.new_end != edit.old_end) {
        for (std::size_t r = 0; r < runs.size(); ++r)
            runs[r]->shift_from(below[r], edit.new_end - edit.old_end);
    }
    return true;
}

bool says_nothing_of_blocks(EditedLines const& edit, rope::Rope const& old_text, rope::Rope const& new_text,
    md::RecordsView new_lines, std::size_t line_count)
{
    for (std::size_t i = edit.first; i < edit.old_end && i < old_text.len_lines(); ++i) {
        if (!quiet_text(old_text.line_text(i)))
            return false;
    }
    std::size_t const from = edit.first > 0 ? edit.first - 1 : 0;
    std::size_t const to = std::min(edit.new_end + 1, line_count);
    for (std::size_t i = from; i < to; ++i) {
        // A line without a record or text cannot be vouched for, so the answer is no.
        if (i >= new_lines.size() || i >= new_text.len_lines())
            return false;
        if (!new_line_quiet(new_lines[i], new_text.line_text(i)))
            return false;
    }
    return true;
}

// Both the lines that went and those that came must be blank or plain and without a footnote mark.
bool footnotes_unchanged_by(EditedLines const& edit, rope::Rope const& old_text, rope::Rope const& new_text)
{
    auto mentions = [](std::string_view line) { return line.find("[^") != std::string_view::npos; };
    auto edited_lines_quiet = [&](rope::Rope const& text, std::size_t end) {
        for (std::size_t i = edit.first; i < end && i < text.len_lines(); ++i) {
            std::string const line = text.line_text(i);
            if (mentions(line) || !(blank_line(line) || plain_text(line)))
                return false;
        }
        return true;
    };
    if (!edited_lines_quiet(old_text, edit.old_end) || !edited_lines_quiet(new_text, edit.new_end))
        return false;
    // A definition right below or above the edit may have joined or left a
    // paragraph or an indented block.
    if (edit.first > 0 && mentions(new_text.line_text(edit.first - 1)))
        return false;
    // The neighbours lie outside the edit, so their new text speaks for the old as well. At the
    // end of the note there is no line below to ask.
    return edit.new_end >= new_text.len_lines() || !mentions(new_text.line_text(edit.new_end));
}

// Gives a footnote's text and its line, in line order. Repeated names stay in the list as they
// are.
std::vector<std::pair<std::string, std::size_t>> footnotes(md::RecordsView lines, rope::Rope const& text)
{
    std::vector<std::pair<std::string, std::size_t>> out;
    std::size_t const count = std::min(lines.size(), text.len_lines());
    for (std::size_t i = 0; i < count; ++i) {
        for (md::Span const& span : lines[i].spans) {
            std::uint32_t const bits = span.style.bits();
            // A footnote span that is also a link is passed over, and the search goes on along the
            // line.
            if ((bits & md::Style::FOOTNOTE) == 0 || (bits & md::Style::LINK) != 0)
                continue;
            std::string const line = text.line_text(i);
            // A span that reaches past the line's text is dropped rather than cut short.
            if (span.end <= line.size())
                out.emplace_back(line.substr(span.start, span.end - span.start), i);
            // One entry per line: the first fitting span settles it, even if it was dropped.
            break;
        }
    }
    return out;
}

// Exact equality is tried first, which spares the lowering; otherwise "Note" and "note" are the
// same footnote.
bool same_footnote(std::string_view a, std::string_view b)
{
    return a == b || wendle_shared::unicode::to_lower(a) == wendle_shared::unicode::to_lower(b);
}

FrontMatterSummary front_matter_summary(rope::Rope const& text, md::RecordsView lines)
{
    FrontMatterSummary out;
    std::size_t count = 0;
    while (count < lines.size()
        && (lines[count].role.tag == md::RoleTag::FrontMatter || lines[count].role.tag == md::RoleTag::FrontMatterItem))
        ++count;
    // If the front matter runs to the last record, or past the text, the summary stays empty and
    // its line count keeps its default.
    if (count == lines.size() || count > text.len_lines())
        return out;
    out.lines = count;
    std::string const head = text.slice(0, text.line_start(count));
    for (md::properties::Property const& p : md::properties::FrontMatter::parse(head).properties) {
        // Entries without a key are left out, so there may be fewer entries than parsed
        // properties.
        if (!p.key.empty())
            out.entries.emplace_back(p.key, p.value);
    }
    return out;
}

std::string note_macros(std::string_view note_text)
{
    md::properties::FrontMatter const fm = md::properties::FrontMatter::parse(note_text);
    for (md::properties::Property const& p : fm.properties) {
        // The first property with this key decides; a later one is not looked at, even if the
        // first has a value of another type and gives an empty result.
        if (p.key != "math-macros")
            continue;
        // A single text is wrapped as a list of one, so both forms go through the same call.
        if (auto const* one = std::get_if<md::properties::Text>(&p.value))
            return wendle_ui::math::macros(std::vector<std::string> { *one });
        if (auto const* list = std::get_if<md::properties::List>(&p.value))
            return wendle_ui::math::macros(*list);
        return {};
    }
    return {};
}

std::vector<std::size_t> details_openers(FoldSpans const& folds, std::size_t count)
{
    std::vector<std::size_t> out;
    for (FoldSpan const& span : folds) {
        if (span.kind == 3 && span.header > 0 && span.header < count)
            out.push_back(span.header - 1);
    }
    return out;
}

} // namespace wendle_editor
