/*
 * Wraps selections in an inline marker such as "**" or takes the marker off, and tells whether
 * they are wrapped now. mark_parts cuts a selection into one Part per line or table cell,
 * all_wrapped decides one direction for all of them, Part::toggle turns a part into an edit, and
 * joined merges the edits into one change. is_wrapped asks the same all_wrapped question and can
 * answer from a cache. A part's positions are chars within its line; an edit's `from` and `to` are
 * chars in the whole text, and its selection offsets count from the start of its new text.
 */
#include "wendle_core/document/toggles.hpp"

#include "wendle_core/document/color_markup.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/document/line_offsets.hpp"
#include "wendle_core/document/shape.hpp"
#include "wendle_core/markdown/line.hpp"
#include "wendle_core/markdown/table.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <array>

namespace wendle_core::document {

namespace {

    using wendle_shared::utf8::is_white_space;

    std::u32string decode(std::string_view text)
    {
        std::u32string out;
        out.reserve(text.size());
        for (size_t at = 0; at < text.size();) {
            auto const decoded = wendle_shared::utf8::decode(text, at);
            out.push_back(decoded.code_point);
            at += decoded.length;
        }
        return out;
    }

    std::string encode(std::u32string_view chars)
    {
        std::string out;
        out.reserve(chars.size());
        for (char32_t c : chars)
            wendle_shared::utf8::append(out, c);
        return out;
    }

    bool is_marker_char(char32_t c)
    {
        return c == U'*' || c == U'_' || c == U'~' || c == U'=' || c == U'`';
    }

    // The apostrophe and the underscore belong to words, so wrapping at a caret inside "don't"
    // takes the whole of it.
    bool is_word_char(char32_t c)
    {
        return c == U'_' || c == U'\'' || wendle_shared::unicode::is_alphanumeric(c);
    }

    bool all_stars(std::string_view marker)
    {
        return !marker.empty() && std::all_of(marker.begin(), marker.end(), [](char c) { return c == '*'; });
    }

    size_t run_length(marks::Run const& run)
    {
        return run.close_end - run.open_start;
    }

    size_t stars_before(std::u32string_view chars, size_t at)
    {
        size_t k = 0;
        while (k < at && chars[at - 1 - k] == U'*')
            ++k;
        return k;
    }

    size_t stars_after(std::u32string_view chars, size_t at)
    {
        size_t k = 0;
        while (at + k < chars.size() && chars[at + k] == U'*')
            ++k;
        return k;
    }

    bool only_marker_chars(std::u32string_view chars)
    {
        return std::all_of(chars.begin(), chars.end(), is_marker_char);
    }

    std::u32string_view trim_end(std::u32string_view chars)
    {
        while (!chars.empty() && is_white_space(chars.back()))
            chars.remove_suffix(1);
        return chars;
    }

    std::u32string_view trim_start(std::u32string_view chars)
    {
        while (!chars.empty() && is_white_space(chars.front()))
            chars.remove_prefix(1);
        return chars;
    }

    /// The piece of a part's span left after trimming white space off both
    /// ends, or the span itself when it holds nothing else.
    std::pair<size_t, size_t> trimmed(std::u32string_view chars, size_t from, size_t to)
    {
        size_t s = from;
        size_t e = to;
        while (s < e && is_white_space(chars[s]))
            ++s;
        while (e > s && is_white_space(chars[e - 1]))
            --e;
        if (s == e)
            return { from, to };
        return { s, e };
    }

    /// Unwrapping only the selected stretch of a run: what precedes and
    /// follows it inside the run keeps its own markers.
    PartEdit split_run(Part const& part, std::u32string_view chars, marks::Run const& run, size_t s, size_t e)
    {
        std::u32string_view const open = chars.substr(run.open_start, run.inner_start - run.open_start);
        std::u32string_view const close = chars.substr(run.inner_end, run.close_end - run.inner_end);
        std::u32string_view const before = chars.substr(run.inner_start, s - run.inner_start);
        std::u32string_view const after = chars.substr(e, run.inner_end - e);
        std::u32string out;
        // White space next to the selection moves outside the markers, since markdown does not
        // close emphasis after a space; a side with nothing but white space gets no markers at
        // all. With "two" (6..9) selected in "**one two three**", the result is "**one** two
        // **three**" and the selection offsets are 8 and 11.
        std::u32string_view const kept_before = trim_end(before);
        if (!kept_before.empty())
            out.append(open).append(kept_before).append(close);
        out.append(before.substr(kept_before.size()));
        size_t const select_start = out.size();
        out.append(chars.substr(s, e - s));
        size_t const select_end = out.size();
        std::u32string_view const kept_after = trim_start(after);
        out.append(after.substr(0, after.size() - kept_after.size()));
        if (!kept_after.empty())
            out.append(open).append(kept_after).append(close);
        return PartEdit { part.line_start + run.open_start, part.line_start + run.close_end, encode(out), select_start,
            select_end };
    }

    // Gives nothing when the part is neither in a run nor a caret in an empty pair. A caret frees
    // its whole run; a selection does so only if nothing but marker chars remains beside it, and
    // otherwise split_run keeps the rest wrapped.
    std::optional<PartEdit> unwrap(Part const& part, std::string_view marker, std::u32string_view chars)
    {
        size_t const m = rope::chars_in(marker);
        if (part.empty_pair(marker)) {
            // With "**" and the caret in the middle of six stars, d is 2 and one "*" is left on
            // either side.
            size_t const d = marker == "*" || marker == "**" ? std::min(stars_before(chars, part.from), m) : m;
            return PartEdit { part.line_start + part.from - d, part.line_start + part.from + d, {}, 0, 0 };
        }
        auto const run = part.covered(marker);
        if (!run)
            return std::nullopt;
        std::string const inner = encode(chars.substr(run->inner_start, run->inner_end - run->inner_start));
        size_t const from = part.line_start + run->open_start;
        size_t const to = part.line_start + run->close_end;
        if (part.is_caret()) {
            size_t const caret = std::min(part.from, run->inner_end);
            size_t const offset = caret > run->inner_start ? caret - run->inner_start : 0;
            return PartEdit { from, to, inner, offset, offset };
        }
        // A selection may take in the run's own markers, so it is cut back to the inner text
        // before offsets are computed from it.
        size_t const s = std::max(part.from, run->inner_start);
        size_t const e = std::min(part.to, run->inner_end);
        // With "a" selected in "**_a_**", only "_" remains on each side, so the text becomes "_a_"
        // with selection 1..2; a split would wrap the bare underscores. An empty side passes the
        // test too.
        if (only_marker_chars(chars.substr(run->inner_start, s - run->inner_start))
            && only_marker_chars(chars.substr(e, run->inner_end - e)))
            return PartEdit { from, to, inner, s - run->inner_start, e - run->inner_start };
        return split_run(part, chars, *run, s, e);
    }

    std::optional<PartEdit> wrap(Part const& part, std::string_view marker, std::u32string_view chars)
    {
        if (part.covered(marker))
            return std::nullopt;
        size_t const m = rope::chars_in(marker);
        size_t start = part.from;
        size_t end = part.to;
        if (part.is_caret()) {
            size_t before = 0;
            while (before < part.from && is_word_char(chars[part.from - 1 - before]))
                ++before;
            size_t after = 0;
            while (part.from + after < chars.size() && is_word_char(chars[part.from + after]))
                ++after;
            // Only a caret with word chars on both sides wraps the word; at a word's edge or
            // between spaces it gets an empty pair and lands in its middle, m chars in.
            if (before == 0 || after == 0) {
                std::string pair(marker);
                pair.append(marker);
                return PartEdit { part.line_start + part.from, part.line_start + part.from, std::move(pair), m, m };
            }
            start = part.from - before;
            end = part.from + after;
        }
        // Runs of the same marker that the target touches become part of it,
        // their own markers dropped, so wrapping never nests a marker in itself.
        std::vector<marks::Run> merged;
        // Both comparisons are strict, so a run that merely borders on the target is not merged.
        // They use the target as it stood before the next loop widens it.
        for (marks::Run const& run : marks::runs(part.line, marker)) {
            if (run.open_start < end && start < run.close_end)
                merged.push_back(run);
        }
        for (marks::Run const& run : merged) {
            start = std::min(start, run.open_start);
            end = std::max(end, run.close_end);
        }
        auto const in_marker = [&merged](size_t at) {
            return std::any_of(merged.begin(), merged.end(), [at](marks::Run const& run) {
                return (run.open_start <= at && at < run.inner_start) || (run.inner_end <= at && at < run.close_end);
            });
        };
        // For "a **b** c" selected whole with "**", the loop drops the chars 2, 3, 5 and 6, and
        // the text becomes "**a b c**" with selection 2..7.
        std::u32string inner;
        size_t kept_before_caret = 0;
        for (size_t at = start; at < end; ++at) {
            if (in_marker(at))
                continue;
            inner.push_back(chars[at]);
            if (at < part.from)
                ++kept_before_caret;
        }
        std::string text(marker);
        text += encode(inner);
        text.append(marker);
        // Dropped marker chars are not counted, so the caret stays between the same letters: at 2
        // in "word" with "**" it goes to 4.
        size_t const select_start = m + (part.is_caret() ? kept_before_caret : 0);
        size_t const select_end = part.is_caret() ? select_start : m + inner.size();
        return PartEdit { part.line_start + start, part.line_start + end, std::move(text), select_start, select_end };
    }

    markdown::LineInfo const* entry(markdown::RecordsView parse, size_t line)
    {
        return line < parse.size() ? &parse[line] : nullptr;
    }

} // namespace

// A caret counts as inside at both inner edges. A selection may reach over the run's markers but
// must share at least one char with the inner text, so selecting just the "**" is not covered. Of
// several fitting runs the shortest wins, and the first found among equals.
std::optional<marks::Run> Part::covered(std::string_view marker) const
{
    std::optional<marks::Run> best;
    for (marks::Run const& run : marks::runs(line, marker)) {
        bool const covers = is_caret() ? run.inner_start <= from && from <= run.inner_end
                                       : run.open_start <= from && run.close_end >= to
                && std::max(from, run.inner_start) < std::min(to, run.inner_end);
        if (covers && (!best || run_length(run) < run_length(*best)))
            best = run;
    }
    return best;
}

// Stars are counted because a row of them is ambiguous: one on each side is an empty "*" pair, two
// are an empty "**" pair, and three are both at once. Unequal counts are refused, as are four or
// more. Other markers need an exact copy directly on either side of the caret.
bool Part::empty_pair(std::string_view marker) const
{
    if (!is_caret() || marker.empty())
        return false;
    std::u32string const chars = decode(line);
    size_t const caret = std::min(from, chars.size());
    if (all_stars(marker)) {
        size_t const k = stars_before(chars, caret);
        if (k != stars_after(chars, caret))
            return false;
        if (marker.size() == 1)
            return k == 1 || k == 3;
        if (marker.size() == 2)
            return k == 2 || k == 3;
        return marker.size() <= k && k < 4;
    }
    std::u32string const pair = decode(marker);
    size_t const m = pair.size();
    if (caret < m || caret + m > chars.size())
        return false;
    std::u32string_view const view = chars;
    return view.substr(caret - m, m) == pair && view.substr(caret, m) == pair;
}

std::optional<PartEdit> Part::toggle(std::string_view marker, bool wrap_it) const
{
    if (marker.empty())
        return std::nullopt;
    std::u32string const chars = decode(line);
    return wrap_it ? wrap(*this, marker, chars) : unwrap(*this, marker, chars);
}

// Yields parts in text order. Skipped lines give none, nor do stretches that lie wholly in the
// markdown prefix, so a list marker or quote mark is not wrapped. A caret gives at most one part.
std::vector<Part> mark_parts(rope::Rope const& text, markdown::RecordsView parse, size_t anchor, size_t head)
{
    size_t const low = std::min(anchor, head);
    size_t const high = std::max(anchor, head);
    size_t const first = text.line_of(low);
    size_t const high_line = text.line_of(high);
    size_t last = high_line;
    if (last > first && high == text.line_start(last))
        --last;
    std::vector<Part> parts;
    // Each line is cut out between two line starts, which spares the rope
    // the lookups of its line end.
    size_t next_start = text.line_start(first);
    for (size_t line = first; line <= last; ++line) {
        size_t const start = next_start;
        next_start = text.line_start(line + 1);
        std::string content = text.slice(start, next_start);
        while (!content.empty() && (content.back() == '\n' || content.back() == '\r'))
            content.pop_back();
        ColorScope const scope = colored_as(entry(parse, line), content);
        if (scope == ColorScope::Skip)
            continue;
        std::u32string const chars = decode(content);
        size_t const n = chars.size();
        size_t const prefix = line_prefix(content);
        // A start within the prefix moves up to its end: a caret at 0 in "- ab" becomes 2. Lines
        // before the one that holds `high` run to their full length.
        size_t const piece_start = line == first ? std::max(low - start, prefix) : prefix;
        size_t const piece_end = line == high_line ? std::min(high - start, n) : n;
        if (anchor == head) {
            parts.push_back(Part { std::move(content), start, piece_start, piece_start });
            return parts;
        }
        std::vector<std::pair<size_t, size_t>> spans;
        // Each cell becomes a part of its own, so a marker pair does not reach across a bar.
        if (scope == ColorScope::TableRow) {
            for (auto const& cell : markdown::table::cell_spans(content))
                spans.emplace_back(chars_before(content, cell.content.start), chars_before(content, cell.content.end));
        } else {
            spans.emplace_back(0, n);
        }
        for (auto const& [span_start, span_end] : spans) {
            size_t const s = std::max(span_start, piece_start);
            size_t const e = std::min(span_end, piece_end);
            if (s >= e)
                continue;
            auto const [from, to] = trimmed(chars, s, e);
            parts.push_back(Part { content, start, from, to });
        }
    }
    return parts;
}

namespace {

    /// Every part's edit of one selection joined into one change, or nothing
    /// when there is no edit or two of them overlap.
    std::optional<SelectionEdit> joined(rope::Rope const& text, std::vector<PartEdit> edits)
    {
        if (edits.empty())
            return std::nullopt;
        std::stable_sort(
            edits.begin(), edits.end(), [](PartEdit const& a, PartEdit const& b) { return a.from < b.from; });
        // Edits that meet end to start are fine. One overlap drops the whole selection's change,
        // because the splice below copies the text between edits and needs them in order and
        // apart.
        for (size_t i = 1; i < edits.size(); ++i) {
            if (edits[i].from < edits[i - 1].to)
                return std::nullopt;
        }
        std::string out;
        size_t previous = edits.front().from;
        size_t before_last = 0;
        for (PartEdit const& edit : edits) {
            out += text.slice(previous, edit.from);
            before_last = rope::chars_in(out);
            out += edit.text;
            previous = edit.to;
        }
        // The selection runs from the first edit's start offset to the last one's end. Wrapping
        // "ab\ncd" with "**" gives offsets 2 and 4 in each edit, and 7 chars precede the last
        // one's text, so the result is 2..11.
        size_t const a = edits.front().select_start;
        size_t const b = edits.back().select_end + before_last;
        return SelectionEdit { edits.front().from, edits.back().to, std::move(out),
            std::pair { std::min(a, b), std::max(a, b) } };
    }

    bool wrapped_in(Part const& part, std::string_view marker)
    {
        return part.covered(marker) || part.empty_pair(marker);
    }

    // all_of is true for an empty list, so the emptiness test keeps a selection without parts from
    // counting as wrapped.
    bool all_wrapped(std::vector<Part> const& parts, std::string_view marker)
    {
        return !parts.empty()
            && std::all_of(parts.begin(), parts.end(), [&](Part const& part) { return wrapped_in(part, marker); });
    }

    // The markers whose answers is_wrapped caches; others are worked out anew on each call, so the
    // cache holds at most six answers.
    constexpr std::array<std::string_view, 6> KNOWN_MARKERS = { "**", "*", "~~", "==", "`", "_" };

} // namespace

void Document::toggle_wrap(std::string_view marker)
{
    if (marker.empty())
        return;
    ParseResult owned;
    markdown::RecordsView const lines = line_kinds(owned);
    committed(edit_each(EditKind::Other, [&](Document const& doc, Selection const& selection) {
        std::vector<Part> const parts = mark_parts(doc.text(), lines, selection.anchor, selection.head);
        if (parts.empty())
            return std::optional<SelectionEdit>();
        // One unwrapped part is enough to make the whole selection wrap: with "**a**" and "b" on
        // two lines, the first yields no edit and the second becomes "**b**".
        bool const wrap_them = !all_wrapped(parts, marker);
        std::vector<PartEdit> edits;
        for (Part const& part : parts) {
            if (auto edit = part.toggle(marker, wrap_them))
                edits.push_back(std::move(*edit));
        }
        return joined(doc.text(), std::move(edits));
    }));
}

bool Document::wrapped_now(std::string_view marker) const
{
    // One-line selections are judged by their line's text alone, which
    // spares the frame a parse of the whole note.
    bool const across_lines = std::any_of(m_selections.begin(), m_selections.end(), [&](Selection const& selection) {
        return m_text.line_of(selection.start()) != m_text.line_of(selection.end());
    });
    ParseResult owned;
    // Stays empty when no selection crosses lines; entry then returns null, and colored_as gets
    // just the line's text to go by.
    markdown::RecordsView lines;
    if (across_lines)
        lines = line_kinds(owned);
    return std::all_of(m_selections.begin(), m_selections.end(), [&](Selection const& selection) {
        return all_wrapped(mark_parts(m_text, lines, selection.anchor, selection.head), marker);
    });
}

bool Document::is_wrapped(std::string_view marker) const
{
    if (std::find(KNOWN_MARKERS.begin(), KNOWN_MARKERS.end(), marker) == KNOWN_MARKERS.end())
        return wrapped_now(marker);
    // The cache is written from a const method. Its answers hold for one value of m_edits and one
    // set of selections, and they rely on m_edits changing whenever the text does. A marker not
    // stored yet falls through the loop and is added below.
    WrapCache& cache = m_wrap_cache;
    if (cache.edits == m_edits && cache.selections == m_selections) {
        for (auto const& [known, answer] : cache.wrapped) {
            if (known == marker)
                return answer;
        }
    } else {
        cache.edits = m_edits;
        cache.selections = m_selections;
        cache.wrapped.clear();
    }
    bool const answer = wrapped_now(marker);
    cache.wrapped.emplace_back(std::string(marker), answer);
    return answer;
}

} // namespace wendle_core::document
