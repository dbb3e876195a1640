/*
 * Holds the records of a parse against the text they came from, taking them line by line in step
 * with the ranges of line_ranges. Offsets in a record count bytes from the start of its own line.
 * The line counts are compared first, because one index then serves both lists; a failed check
 * returns at once, so later checks are not reached.
 */
#pragma once

// What every parse result must satisfy, whatever the note: shared by the
// whole-note tests and the parse fuzzer.

#include "wendle_core/markdown/line.hpp"
#include "wendle_core/markdown/parse.hpp"

#include "wendle_shared/utf8.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::markdown::testing {

/// The first broken invariant, described, or nothing when all hold.
inline std::optional<std::string> broken_invariant(std::string_view text, std::vector<LineInfo> const& records)
{
    auto lines = parse::line_ranges(text);
    if (records.size() != lines.size())
        return "records " + std::to_string(records.size()) + " for " + std::to_string(lines.size()) + " lines";
    for (size_t i = 0; i < records.size(); ++i) {
        LineInfo const& r = records[i];
        std::string_view line = text.substr(lines[i].start, lines[i].end - lines[i].start);
        std::string where = "line " + std::to_string(i) + ": ";
        // An offset equal to the line's length is allowed, since ends are exclusive. The size is
        // tested first, so the boundary check is asked only about offsets within the line.
        auto inside = [&](size_t offset) {
            return offset <= line.size() && wendle_shared::utf8::is_char_boundary(line, offset);
        };
        // Where the next span has to start. Spans 0 to 3 and 4 to 6 fail because of the gap at 3,
        // and an empty line passes only without spans.
        size_t at = 0;
        for (size_t s = 0; s < r.spans.size(); ++s) {
            Span const& span = r.spans[s];
            if (span.start != at || span.start >= span.end)
                return where + "spans do not partition the line";
            // Equal neighbours have to be merged into one span.
            if (s > 0 && r.spans[s - 1].style.bits() == span.style.bits())
                return where + "neighbouring spans share a style";
            if ((span.style.bits() & ~Style::ALL) != 0)
                return where + "style bits 18 to 31 set";
            if (!inside(span.start) || !inside(span.end))
                return where + "span off a character boundary";
            at = span.end;
        }
        if (at != line.size())
            return where + "spans end at " + std::to_string(at) + " of " + std::to_string(line.size());
        // Works both ways: a heading with level 0 fails, and so does a plain line with level 2.
        if ((r.kind == LineKind::Heading) != (r.level >= 1 && r.level <= 6))
            return where + "level " + std::to_string(r.level) + " for kind " + std::to_string(int(r.kind));
        // Role codes run to 17 with 12 left unused.
        if (static_cast<int>(r.kind) > 9 || static_cast<int>(r.role.tag) > 17 || static_cast<int>(r.role.tag) == 12)
            return where + "unknown kind or role";
        for (LinkSpan const& link : r.links) {
            if (link.start > link.end || !inside(link.start) || !inside(link.end))
                return where + "link offsets";
        }
        for (MathSpan const& m : r.math) {
            if (!(m.start <= m.inner_start && m.inner_start <= m.inner_end && m.inner_end <= m.end) || !inside(m.start)
                || !inside(m.end) || !inside(m.inner_start) || !inside(m.inner_end))
                return where + "math offsets";
        }
        for (size_t k = 0; k < r.marks.size(); ++k) {
            syntax::Mark const& m = r.marks[k];
            if (!(m.start <= m.inner_start && m.inner_start <= m.inner_end && m.inner_end <= m.end) || !inside(m.start)
                || !inside(m.end) || !inside(m.inner_start) || !inside(m.inner_end))
                return where + "mark offsets";
            // Marks may share a start; only a step backwards fails.
            if (k > 0 && r.marks[k - 1].start > m.start)
                return where + "marks out of order";
            if (!m.id || !m.look)
                return where + "mark without id or look";
        }
        if (r.quote.fold > Fold::Fixed || static_cast<int>(r.align) > 3)
            return where + "unknown fold or alignment";
    }
    return std::nullopt;
}

} // namespace wendle_core::markdown::testing
