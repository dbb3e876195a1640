/*
 * Sets or clears the colour of each selection by editing colour tags in the markdown source, and
 * reads back the colour at the primary selection. set_text_color turns a selection into one
 * SelectionEdit: one_line handles a stretch within a line, many_lines handles several lines or
 * several table cells. Positions in the text count chars, but tags, cells and coloured pieces use
 * byte offsets within one line, so chars_before and bytes_of_chars convert at each crossing. An
 * absent colour means removal throughout.
 */
#include "wendle_core/document/document.hpp"

#include "wendle_core/document/color_markup.hpp"
#include "wendle_core/document/colors.hpp"
#include "wendle_core/document/line_offsets.hpp"
#include "wendle_core/markdown/html_tags.hpp"
#include "wendle_core/markdown/line.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_core/markdown/table.hpp"

#include <algorithm>

namespace wendle_core::document {

namespace {

    using Color = std::optional<std::string_view>;

    markdown::LineInfo const* record_at(markdown::RecordsView parse, size_t line)
    {
        return line < parse.size() ? &parse[line] : nullptr;
    }

    /// A table row with every cell that overlaps a..b (bytes) coloured on its
    /// own; the bars and the padding between cells stay as they are.
    std::string color_cells(std::string_view row, size_t a, size_t b, Color color)
    {
        std::string out;
        size_t previous = 0;
        for (auto const& cell : markdown::table::cell_spans(row)) {
            size_t const start = cell.content.start;
            size_t const end = cell.content.end;
            out.append(row.substr(previous, start - previous));
            std::string_view const text = row.substr(start, end - start);
            // color_part gets offsets within the cell: for a cell at 2..5 and a selection 3..9
            // these are 1 and 3. A cell that is merely touched has an empty overlap and is copied
            // as it is.
            if (std::max(a, start) < std::min(b, end))
                out += color_part(text, std::max(a, start) - start, std::min(b, end) - start, color).text;
            else
                out.append(text);
            previous = end;
        }
        out.append(row.substr(previous));
        return out;
    }

    // Testing the boundary in `a` alone is enough for valid UTF-8: both strings share the bytes
    // before n, and those settle whether a char is complete.
    size_t common_prefix(std::string_view a, std::string_view b, size_t limit)
    {
        size_t n = 0;
        while (n < limit && n < a.size() && n < b.size() && a[n] == b[n])
            ++n;
        while (n > 0 && !wendle_shared::utf8::is_char_boundary(a, n))
            --n;
        return n;
    }

    size_t common_suffix(std::string_view a, std::string_view b, size_t limit)
    {
        size_t n = 0;
        while (n < limit && n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n])
            ++n;
        while (n > 0 && !wendle_shared::utf8::is_char_boundary(a, a.size() - n))
            --n;
        return n;
    }

    // Borrows the rope, the records and the colour's text, so it must not outlive the
    // set_text_color call that builds it.
    struct ColorRequest {
        rope::Rope const& text;
        markdown::RecordsView parse;
        Color color;
    };

    // Rewrites the lines first..last in full as one edit and selects the whole result, even the
    // parts of the end lines that were not selected. The offsets s and e only limit where colour
    // is applied.
    SelectionEdit many_lines(ColorRequest const& request, size_t s, size_t e, size_t first, size_t last)
    {
        rope::Rope const& text = request.text;
        std::string out;
        size_t to = 0;
        for (size_t line = first; line <= last; ++line) {
            size_t const start = text.line_start(line);
            std::string const content = text.line_text(line);
            size_t const a = line == first ? bytes_of_chars(content, s - start) : 0;
            size_t const b = line == last ? bytes_of_chars(content, e - start) : content.size();
            switch (colored_as(record_at(request.parse, line), content)) {
            case ColorScope::Skip:
                out += content;
                break;
            case ColorScope::Text:
                out += color_part(content, a, b, request.color).text;
                break;
            case ColorScope::TableRow:
                out += color_cells(content, a, b, request.color);
                break;
            }
            // Breaks are copied from the text, so a line keeps its own kind of ending; the edit
            // stops before the break of the last line.
            if (line < last)
                out += text.slice(text.line_end(line), text.line_start(line + 1));
            else
                to = start + rope::chars_in(content);
        }
        size_t const chars = rope::chars_in(out);
        return SelectionEdit { text.line_start(first), to, std::move(out), std::pair<size_t, size_t> { 0, chars } };
    }

    std::optional<SelectionEdit> one_line(ColorRequest const& request, size_t s, size_t e, size_t line)
    {
        rope::Rope const& text = request.text;
        size_t const start = text.line_start(line);
        std::string const content = text.line_text(line);
        size_t const content_end = start + rope::chars_in(content);
        e = std::min(std::max(content_end, s), e);
        if (s > content_end)
            return std::nullopt;

        auto const pairs = markdown::color_tags(content);
        for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
            size_t const inner_start = start + chars_before(content, it->open.end);
            if (inner_start > s || start + chars_before(content, it->close.start) < e)
                continue;
            // The innermost span holding the whole selection takes the colour.
            std::string inner = content.substr(it->open.end, it->close.start - it->open.end);
            // The old tags are replaced together with the text between them. Without a colour
            // `tag` is 0, and the selection offsets then count from the start of the bare inner
            // text.
            std::string replacement = request.color ? color_open_tag(*request.color) : std::string();
            size_t const tag = rope::chars_in(replacement);
            replacement += inner;
            if (request.color)
                replacement.append(COLOR_CLOSE_TAG);
            return SelectionEdit { start + chars_before(content, it->open.start),
                start + chars_before(content, it->close.end), std::move(replacement),
                std::pair { tag + (s - inner_start), tag + (e - inner_start) } };
        }
        // No span encloses the caret, so it gets an empty tag pair to type into, while clearing
        // has nothing to do.
        if (s == e) {
            if (!request.color)
                return std::nullopt;
            std::string const open = color_open_tag(*request.color);
            size_t const between = rope::chars_in(open);
            return SelectionEdit { s, s, open + std::string(COLOR_CLOSE_TAG), std::pair { between, between } };
        }

        ColoredPiece const piece = color_part(
            content, bytes_of_chars(content, s - start), bytes_of_chars(content, e - start), request.color);
        if (piece.text == content)
            return std::nullopt;
        // Only the part that differs is replaced, so the undo step stays small.
        size_t const prefix = common_prefix(content, piece.text, piece.start);
        std::string_view const old_rest = std::string_view(content).substr(prefix);
        std::string_view const new_rest = std::string_view(piece.text).substr(prefix);
        // The suffix is sought only in what follows the prefix, so the two cannot overlap.
        // Limiting them to piece.start and to the bytes after piece.end keeps the new selection
        // inside the replacement, so the subtractions below cannot go under 0: a start of 20 with
        // a prefix of 4 becomes byte 16.
        size_t const suffix = common_suffix(old_rest, new_rest, piece.text.size() - piece.end);
        std::string_view const replacement = new_rest.substr(0, new_rest.size() - suffix);
        return SelectionEdit { start + chars_before(content, prefix),
            start + chars_before(content, content.size() - suffix), std::string(replacement),
            std::pair { chars_before(new_rest, piece.start - prefix), chars_before(new_rest, piece.end - prefix) } };
    }

} // namespace

void Document::set_text_color(std::optional<std::string_view> color)
{
    if (color && !writable_color(*color))
        return;
    // Must live as long as `parse`, which may view records stored in it and is read by the lambda
    // below.
    ParseResult owned;
    markdown::RecordsView const parse = line_kinds(owned);
    ColorRequest const request { m_text, parse, color };
    committed(edit_each(EditKind::Other, [&](Document const& doc, Selection const& selection) {
        rope::Rope const& text = doc.text();
        size_t const s = selection.start();
        size_t const e = selection.end();
        size_t const first = text.line_of(s);
        size_t last = text.line_of(e);
        // A selection ending where a line starts leaves that line alone.
        if (last > first && e == text.line_start(last))
            --last;
        std::string const content = text.line_text(first);
        ColorScope const scope = colored_as(record_at(parse, first), content);
        // A selection holding a bar goes through many_lines even within one row, so that each cell
        // gets its own tags and no pair spans a bar.
        bool const across_cells = scope == ColorScope::TableRow && text.slice(s, e).find('|') != std::string::npos;
        if (last > first || across_cells)
            return std::optional(many_lines(request, s, e, first, last));
        if (scope == ColorScope::Skip)
            return std::optional<SelectionEdit>();
        return one_line(request, s, e, first);
    }));
}

std::optional<std::string> Document::text_color() const
{
    // Needs at least one selection; the min only handles a primary index beyond the last one.
    Selection const& primary = m_selections[std::min(m_primary, m_selections.size() - 1)];
    size_t const s = primary.start();
    size_t const e = primary.end();
    size_t const line = m_text.line_of(s);
    size_t const start = m_text.line_start(line);
    std::string const content = m_text.line_text(line);
    if (!may_color(content))
        return std::nullopt;
    auto const pairs = markdown::color_tags(content);
    // The test matches the one in one_line, edges included, so a caret right after the opening tag
    // counts. A selection that runs on to a later line ends beyond the spans of this one and
    // reports no colour.
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
        if (start + chars_before(content, it->open.end) > s)
            continue;
        if (start + chars_before(content, it->close.start) < e)
            continue;
        auto const reading = markdown::parse::html_color(
            std::string_view(content).substr(it->open.start, it->open.end - it->open.start));
        return reading ? reading->look.color : std::nullopt;
    }
    return std::nullopt;
}

} // namespace wendle_core::document
