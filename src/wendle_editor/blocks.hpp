#pragma once
// The lists an editor derives from its note's line parse (fold spans,
// footnote definitions, front matter, macros) and what tells whether an edit
// can have changed them, so that a keystroke moves them instead of finding
// them again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_core/markdown/line.hpp"
#include "wendle_core/markdown/partial.hpp"
#include "wendle_core/markdown/properties.hpp"
#include "wendle_editor/fold_spans.hpp"

namespace rope {
class Rope;
} // namespace rope

namespace wendle_editor {

using wendle_core::markdown::partial::EditedLines;

/// The note's lines as views into one copy of its text, split at line feeds
/// (a carriage return before one is left out), for passes over every line.
class LineTexts {
public:
    explicit LineTexts(rope::Rope const& text);
    std::size_t size() const { return m_starts.size(); }
    std::string_view operator[](std::size_t line) const;

private:
    std::string m_text;
    std::vector<std::size_t> m_starts;
};

/// Whether the line is empty or holds only white space.
bool blank_line(std::string_view line);

/// The spans found before an edit, with their headers, which the spans
/// found after it take their keys from where the header's line is one the
/// edit left alone: a long note's keys are not all hashed again.
struct FoldsBefore {
    FoldSpans const& spans;
    EditedLines edit;
};

/// The note's fold spans: callouts first, then headings, list items and
/// details blocks in header order; keys made by `fold_key` in that order.
std::vector<FoldSpan> find_folds(wendle_core::markdown::RecordsView lines, LineTexts const& texts);

/// The same, with each span's header, in span order, for `fold_keys_moved`;
/// keys and headers are taken from `before` where they hold.
std::vector<FoldSpan> find_folds(wendle_core::markdown::RecordsView lines, LineTexts const& texts,
    std::vector<FoldHeader>& headers, FoldsBefore const* before = nullptr);

/// Brings the spans and their header hashes up to date after a re-parse that
/// left the line count alone and every re-parsed line as the fold walk reads
/// it (blank or not, indent, heading level, list item, quote), so that the
/// spans keep their lines: only the keys of retitled headers change, and
/// those of spans that share a retitled header's old or new text. False,
/// with the spans as they were, when the spans may have moved.
bool fold_keys_moved(FoldSpans& spans, wendle_core::markdown::partial::Replaced const& replaced,
    rope::Rope const& old_text, rope::Rope const& new_text, wendle_core::markdown::RecordsView new_lines);

/// Brings the spans and their header hashes up to date after a re-parse in
/// part whose changed lines (text or record) are `changed`'s, walking only
/// from just above them to where the walk reads as it did before; the spans
/// above are kept and those below moved. The spans and headers must be those
/// of the text before, its lines and the fold walk's alike. False, with both
/// as they were, when a whole walk is needed (a details block, or the walk
/// would read differently than it did). The spans below are moved by the
/// line count without being visited.
bool folds_spliced(FoldSpans& spans, EditedLines const& changed, rope::Rope const& new_text,
    wendle_core::markdown::RecordsView new_lines);

/// The key of a fold of `kind` whose header reads `text`, the `n`th (from 1)
/// with that kind and text.
std::uint64_t fold_key(std::uint8_t kind, std::string_view text, std::uint64_t n);

/// Moves every span across an edit that left the block structure alone:
/// those around it take its line count in their ends, and those below move
/// without being visited. False, with `spans` as they were, when the edit
/// cuts into one or touches its header.
bool folds_moved(FoldSpans& spans, EditedLines const& edit);

/// Whether an edit leaves the block structure as it was: every edited line
/// is blank or unindented plain text outside quotes and headings, and so are the new
/// text's lines just around it.
bool says_nothing_of_blocks(EditedLines const& edit, rope::Rope const& old_text, rope::Rope const& new_text,
    wendle_core::markdown::RecordsView new_lines, std::size_t line_count);

/// Whether an edit leaves the footnote definitions where they were, but for
/// the shift of the lines after it: no edited line or line next to the edit
/// mentions a footnote, and no edited line can open or close a block.
bool footnotes_unchanged_by(EditedLines const& edit, rope::Rope const& old_text, rope::Rope const& new_text);

/// The note's footnote definitions as (label, line), in line order.
std::vector<std::pair<std::string, std::size_t>> footnotes(
    wendle_core::markdown::RecordsView lines, rope::Rope const& text);

/// Whether two labels name one footnote: equal, or equal once lower-cased
/// with the full Unicode mapping.
bool same_footnote(std::string_view a, std::string_view b);

/// How many lines the note's front matter takes and the properties its
/// folded summary line lists.
struct FrontMatterSummary {
    /// 0 without front matter, and for a note that is nothing but front
    /// matter, which has no line to fold it into.
    std::size_t lines = 0;
    /// Those with a name, as (name, value) in written order.
    std::vector<std::pair<std::string, wendle_core::markdown::properties::Value>> entries;
};

/// The front matter of a note read from its line parse.
FrontMatterSummary front_matter_summary(rope::Rope const& text, wendle_core::markdown::RecordsView lines);

/// The note's math macros from its front matter's "math-macros" property
/// (one text or a list of them); empty without one.
std::string note_macros(std::string_view note_text);

/// The line just above the header of every details block whose header is
/// not the note's first line and lies before line `count`, in fold order.
std::vector<std::size_t> details_openers(FoldSpans const& folds, std::size_t count);

} // namespace wendle_editor
