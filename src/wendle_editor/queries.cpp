// Folding, footnote jumps and the small questions the frame and the
// application ask about positions and blocks of the note.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "rope/rope.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/markdown/tags.hpp"
#include "wendle_editor/blocks.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/paint.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_editor {

namespace md = wendle_core::markdown;
using wendle_core::document::Selection;

namespace {

    /// Chars among the line's first `bytes` bytes.
    std::size_t chars_in(std::string_view line, std::size_t bytes)
    {
        // A count past the line's end is cut to its length, so it gives all of the line's chars.
        return wendle_shared::utf8::count_chars(line.substr(0, std::min(bytes, line.size())));
    }

    // Parse spans count bytes from the line's start while positions count chars of the whole note,
    // so a position is converted here before it meets a span. With a line starting at char 10 and
    // opening with a two-byte letter, position 11 gives 2.
    std::size_t byte_in_line(rope::Rope const& text, std::size_t line, std::size_t position)
    {
        return text.char_to_byte(position) - text.char_to_byte(text.line_start(line));
    }

} // namespace

// Does nothing when no fold has this header. Closing a fold may also move the caret, since a head
// inside the body would sit on a line that is no longer shown.
void Editor::toggle_fold(std::size_t header)
{
    auto const it = std::find_if(folds.begin(), folds.end(), [&](FoldSpan const& s) { return s.header == header; });
    if (it == folds.end())
        return;
    FoldSpan const span = *it;
    // The set holds the keys of folds that differ from their default, not of the closed ones, so
    // one flip works both ways: a fold closed by default is open while its key is in the set.
    if (!folded_keys.erase(span.key))
        folded_keys.insert(span.key);
    ++folds_version;
    // The changed key set no longer equals the one the closed list was made from, so the whole
    // list is made again.
    rebuild_closed();
    bool const now_folded = span.folded_by_default != folded_keys.contains(span.key);
    if (!now_folded)
        return;
    rope::Rope const& text = document.text();
    std::vector<Selection> const& selections = document.selections();
    // Only heads are looked at, and the header line is not part of the body: a caret on it stays
    // where it is.
    bool const hidden_caret = std::any_of(selections.begin(), selections.end(), [&](Selection const& s) {
        std::size_t const line = text.line_of(s.head);
        return span.start <= line && line < span.end;
    });
    if (!hidden_caret)
        return;
    std::size_t const to = span.end < line_count() ? text.line_start(span.end) : text.line_end(span.header);
    document.set_selection(Selection::caret(to));
}

// The header of the innermost fold around the primary caret, none without such a caret or fold.
std::optional<std::size_t> Editor::fold_at_caret() const
{
    std::optional<std::pair<std::size_t, std::size_t>> const caret = primary_caret();
    if (!caret)
        return std::nullopt;
    std::size_t const line = caret->first;
    std::optional<std::size_t> best;
    for (FoldSpan const& span : folds) {
        bool const holds = span.header == line || (span.start <= line && line < span.end);
        if (holds && (!best || span.header > *best))
            best = span.header;
    }
    return best;
}

// The label under the position, with true for a reference and false for a definition;
// `footnote_jump` picks its direction by that flag. A span's end is exclusive here.
std::optional<std::pair<std::string, bool>> Editor::footnote_at(std::size_t position) const
{
    rope::Rope const& text = document.text();
    std::size_t const line = text.line_of(position);
    // There may be fewer records than lines, as when only the note's top has been parsed so far.
    if (line >= lines.size())
        return std::nullopt;
    std::size_t const offset = byte_in_line(text, line, position);
    for (md::Span const& span : lines[line].spans) {
        std::uint32_t const bits = span.style.bits();
        if ((bits & md::Style::FOOTNOTE) == 0 || offset < span.start || offset >= span.end)
            continue;
        std::string const source = text.line_text(line);
        // The records can be older than the text, so a span is checked against the line before it
        // is cut out.
        if (span.end > source.size())
            return std::nullopt;
        return std::pair { source.substr(span.start, span.end - span.start), (bits & md::Style::LINK) != 0 };
    }
    return std::nullopt;
}

// Where the definition's own words begin, as a char position in the note. The first definition
// with a matching label wins.
std::optional<std::size_t> Editor::footnote_said_at(std::string_view label) const
{
    auto const def = std::find_if(
        footnote_defs.begin(), footnote_defs.end(), [&](auto const& d) { return same_footnote(d.first, label); });
    if (def == footnote_defs.end() || def->second >= line_count())
        return std::nullopt;
    rope::Rope const& text = document.text();
    std::string const source = text.line_text(def->second);
    std::size_t const colon = source.find("]:");
    // In "[^a]:  Text" the mark is found at byte 3, so the search starts at 5 and the blanks take
    // it to 7. Without the mark it starts at the line's first byte.
    std::size_t at = colon == std::string::npos ? 0 : colon + 2;
    while (at < source.size() && (source[at] == ' ' || source[at] == '\t'))
        ++at;
    return text.line_start(def->second) + chars_in(source, at);
}

// From a reference it goes to the definition, and from a definition to the first matching
// reference in the note.
std::optional<std::size_t> Editor::footnote_jump(std::size_t position) const
{
    std::optional<std::pair<std::string, bool>> const at = footnote_at(position);
    if (!at)
        return std::nullopt;
    if (at->second)
        return footnote_said_at(at->first);
    rope::Rope const& text = document.text();
    for (std::size_t line = 0; line < lines.size() && line < line_count(); ++line) {
        for (md::Span const& span : lines[line].spans) {
            std::uint32_t const bits = span.style.bits();
            if ((bits & md::Style::FOOTNOTE) == 0 || (bits & md::Style::LINK) == 0)
                continue;
            std::string const source = text.line_text(line);
            // A span that does not fit only rules itself out; a later reference may still match.
            if (span.end > source.size())
                continue;
            if (same_footnote(std::string_view(source).substr(span.start, span.end - span.start), at->first))
                return text.line_start(line) + chars_in(source, span.end) + 1;
        }
    }
    return std::nullopt;
}

std::optional<md::Target> Editor::link_at_pos(std::size_t position) const
{
    rope::Rope const& text = document.text();
    std::size_t const line = text.line_of(position);
    if (line >= lines.size())
        return std::nullopt;
    return layout::link_at(text.line_text(line), lines[line], byte_in_line(text, line, position));
}

// Addresses written outside any link, each with its char position in the note. The list is empty
// when the parse is not of the current text, so empty does not prove that the line has none.
std::vector<std::pair<std::size_t, std::string>> Editor::bare_urls_on(std::size_t line) const
{
    std::vector<std::pair<std::size_t, std::string>> out;
    if (parsed_edit != document.edits() || line >= lines.size() || line >= line_count())
        return out;
    md::LineInfo const& info = lines[line];
    std::string source;
    for (md::Span const& span : info.spans) {
        if ((span.style.bits() & md::Style::URL) == 0)
            continue;
        bool const in_link = std::any_of(info.links.begin(), info.links.end(),
            [&](md::LinkSpan const& link) { return link.start <= span.start && span.end <= link.end; });
        if (in_link)
            continue;
        // The line's text is fetched only once a bare address turns up, which spares most lines
        // the copy.
        if (source.empty())
            source = document.text().line_text(line);
        // A parse result that does not fit the line's characters names no address.
        if (span.start > span.end || span.end > source.size()
            || !wendle_shared::utf8::is_char_boundary(source, span.start)
            || !wendle_shared::utf8::is_char_boundary(source, span.end))
            continue;
        out.emplace_back(document.text().line_start(line) + chars_in(source, span.start),
            source.substr(span.start, span.end - span.start));
    }
    return out;
}

// Stricter than `bare_urls_on`: while the whole parse is still being made the records cover only
// the top, and a partial list would pass for the full one.
std::vector<std::pair<std::size_t, std::string>> Editor::bare_urls() const
{
    std::vector<std::pair<std::size_t, std::string>> out;
    if (parsed_edit != document.edits() || m_behind)
        return out;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        std::vector<std::pair<std::size_t, std::string>> on = bare_urls_on(line);
        std::move(on.begin(), on.end(), std::back_inserter(out));
    }
    return out;
}

std::vector<std::string> Editor::tags() const
{
    rope::Rope const& text = document.text();
    std::optional<std::string> const front = front_matter();
    // None means the records are of another text, so the note is read afresh. An empty string is a
    // real answer, no front matter, and goes on to the records.
    if (!front)
        return md::note_tags(text.to_string());
    std::size_t const count = std::min(lines.size(), line_count());
    return md::tags_from_lines(*front, lines, count, [&](std::size_t line) { return text.line_text(line); });
}

// Both ends count, so a caret just after the last character still finds the address: one of 10
// chars at 20 answers for 20 to 30.
std::optional<std::pair<std::size_t, std::string>> Editor::bare_url_at(std::size_t position) const
{
    for (auto& url : bare_urls_on(document.text().line_of(position))) {
        std::size_t const length = wendle_shared::utf8::count_chars(url.second);
        if (url.first <= position && position <= url.first + length)
            return std::move(url);
    }
    return std::nullopt;
}

// None for a stale parse, an empty string for a note without front matter, else its lines with
// their line breaks.
std::optional<std::string> Editor::front_matter() const
{
    if (parsed_edit != document.edits())
        return std::nullopt;
    if (front_matter_lines == 0)
        return std::string {};
    rope::Rope const& text = document.text();
    return text.slice(0, text.line_start(std::min(front_matter_lines, line_count())));
}

// The lines whose records changed since the parse at `edits`. None means it cannot be told, and
// the caller has to take every line as changed; an empty range means nothing changed.
std::optional<md::partial::EditedLines> Editor::records_since(std::uint64_t edits) const
{
    if (!parsed_edit || *parsed_edit != document.edits() || m_behind)
        return std::nullopt;
    if (*parsed_edit == edits)
        return md::partial::EditedLines {};
    // Only the latest refresh is remembered. If it went from edit 7 to 9, asking about 9 gives an
    // empty range, 7 gives its records and 6 gives none.
    if (last_refresh.from_edit != edits)
        return std::nullopt;
    // This can itself be none, as after a whole parse.
    return last_refresh.records;
}

std::pair<std::vector<std::string>, std::size_t> Editor::image_list(std::size_t line) const
{
    std::pair<std::vector<std::string>, std::size_t> out { {}, 0 };
    rope::Rope const& text = document.text();
    for (std::size_t i = 0; i < lines.size() && i < line_count(); ++i) {
        // The role keeps out image syntax that is only text inside a code listing.
        if (lines[i].role.tag != md::RoleTag::Body)
            continue;
        std::optional<md::ImageRef> const ref = md::image_ref(text.line_text(i));
        if (!ref || md::is_drawing_path(ref->target))
            continue;
        // Taken before the push, so it is the image's own place in the list. It stays 0 when
        // `line` holds no listed image, the same as for the first one.
        if (i == line)
            out.second = out.first.size();
        out.first.push_back(ref->target);
    }
    return out;
}

std::pair<std::vector<wendle_ui::lightbox::DiagramShown>, std::size_t> Editor::diagrams_shown(
    wendle_ui::lightbox::DiagramShown const& shown, std::size_t line) const
{
    std::vector<wendle_ui::lightbox::DiagramShown> list;
    std::optional<std::size_t> index;
    for (layout::DiagramBlock const& block : *diagrams) {
        // Display math is drawn in place only; it is never paged through.
        if (wendle_shared::ascii::equals_ignoring_case(*block.lang, "math"))
            continue;
        if (block.first == line && !index)
            index = list.size();
        // Every diagram is shown the way the clicked one was rendered.
        wendle_ui::lightbox::DiagramShown entry = shown;
        entry.lang = block.lang;
        entry.source = block.source;
        list.push_back(std::move(entry));
    }
    // The list changed since the click: the clicked diagram alone.
    if (!index)
        return { { shown }, 0 };
    return { std::move(list), *index };
}

std::vector<std::pair<std::size_t, std::uint8_t>> Editor::headings() const
{
    // A line belongs to a table by its own kind or by a recorded range. It indexes `lines`
    // unchecked, so the loop below tests `i > 0` before asking about the line above.
    auto in_table = [&](std::size_t line) {
        return lines[line].kind == md::LineKind::Table
            || std::any_of(tables.begin(), tables.end(), [&](LineRange const& t) { return t.holds(line); });
    };
    std::vector<std::pair<std::size_t, std::uint8_t>> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != md::LineKind::Heading)
            continue;
        // A row under a table's first one is a row, whatever its text looks like.
        if (i > 0 && in_table(i) && in_table(i - 1))
            continue;
        out.emplace_back(i, lines[i].level);
    }
    return out;
}

} // namespace wendle_editor
