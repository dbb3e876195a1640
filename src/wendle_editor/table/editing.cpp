// Finding tables and cells under the caret and writing tables back. The note
// holds every table in one canonical form; typing in a cell rewrites only its
// row line while the column widths hold, and `finish_edits` pads the whole
// table once typing pauses.

#include <algorithm>

#include "wendle_core/motion.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_editor {

namespace md = wendle_core::markdown;
namespace text_motion = wendle_core::motion;
namespace utf8 = wendle_shared::utf8;
using wendle_core::document::EditKind;
using wendle_core::document::Selection;

namespace {

    // The header is row 0, and the separator below it is not a row, so row 1 is on `first + 2`.
    std::size_t row_line_of(std::size_t first, std::size_t row)
    {
        return row == 0 ? first : first + row + 1;
    }

    // A view into `line`, which must stay alive and unchanged while the result is used.
    std::string_view content_of(std::string_view line, md::table::CellSpan const& span)
    {
        return line.substr(span.content.start, span.content.end - span.content.start);
    }

    std::string_view leading_space(std::string_view line)
    {
        std::size_t n = 0;
        while (n < line.size() && (line[n] == ' ' || line[n] == '\t'))
            ++n;
        return line.substr(0, n);
    }

    /// The chars of the table's lines in the note, the last line's break left out.
    std::pair<std::size_t, std::size_t> char_range(rope::Rope const& text, LineRange lines)
    {
        return { text_motion::line_start(text, lines.first), text_motion::line_end(text, lines.last) };
    }

} // namespace

std::size_t table::out_of_escape(std::string_view cell, std::size_t offset, bool forward)
{
    std::size_t const at = table::byte_of(cell, offset);
    // At either end of the text no escape can be split, and an offset beyond the text is left for
    // the caller to pad up to.
    if (at == 0 || at >= cell.size() || utf8::count_chars(cell.substr(0, at)) != offset)
        return offset;
    // An odd run of backslashes before the offset means the last one escapes the char after it. In
    // `a\|b`, offset 2 has one backslash before it and moves to 1, or to 3 with `forward`; in
    // `a\\|`, offset 3 has two and stays.
    std::size_t slashes = 0;
    while (slashes < at && cell[at - 1 - slashes] == '\\')
        ++slashes;
    if (slashes % 2 == 0)
        return offset;
    return forward ? offset + 1 : offset - 1;
}

std::vector<std::string> table::row_cells(std::string_view row_line)
{
    std::vector<std::string> out;
    for (md::table::CellSpan const& span : md::table::cell_spans(row_line))
        out.emplace_back(row_line.substr(span.whole.start, span.whole.end - span.whole.start));
    return out;
}

std::optional<LineRange> Editor::table_at(std::size_t line) const
{
    if (!live_preview)
        return std::nullopt;
    auto const it = std::find_if(tables.begin(), tables.end(), [&](LineRange const& t) { return t.holds(line); });
    if (it == tables.end())
        return std::nullopt;
    rope::Rope const& text = document.text();
    // The stored range is checked against the present text before use: it needs a second line,
    // must end inside the note, and its second line must still read as a separator.
    if (it->last == it->first || it->last >= text.len_lines())
        return std::nullopt;
    if (!md::table::is_separator(text_motion::line_text(text, it->first + 1)))
        return std::nullopt;
    return *it;
}

std::optional<table::TableRead> Editor::read_table(std::size_t line) const
{
    std::optional<LineRange> const lines = table_at(line);
    if (!lines)
        return std::nullopt;
    rope::Rope const& text = document.text();
    std::vector<std::string> texts;
    texts.reserve(lines->last - lines->first + 1);
    for (std::size_t l = lines->first; l <= lines->last; ++l)
        texts.push_back(text_motion::line_text(text, l));
    // The views point into `texts`, so that vector must not change until the parse is done.
    std::vector<std::string_view> const views(texts.begin(), texts.end());
    std::optional<md::table::Table> parsed = md::table::Table::parse(views);
    if (!parsed)
        return std::nullopt;
    return table::TableRead { lines->first, lines->last, std::move(*parsed) };
}

std::optional<table::CellAt> Editor::cell_at(std::size_t position) const
{
    rope::Rope const& text = document.text();
    if (position > text.len_chars())
        return std::nullopt;
    std::size_t const line = text_motion::line_of(text, position);
    std::optional<LineRange> const lines = table_at(line);
    // The separator line belongs to no cell, so a caret there yields nothing.
    if (!lines || line == lines->first + 1)
        return std::nullopt;
    std::size_t const row = line == lines->first ? 0 : line - lines->first - 1;
    std::string const row_text = text_motion::line_text(text, line);
    std::vector<md::table::CellSpan> const spans = md::table::cell_spans(row_text);
    if (spans.empty())
        return std::nullopt;
    std::size_t const b = table::byte_of(row_text, position - text_motion::line_start(text, line));
    // The first cell ending at or after the caret's byte: a caret just before a bar belongs to the
    // cell on its left, one before the row's first bar to column 0, and one past every cell to the
    // last.
    auto const it = std::find_if(spans.begin(), spans.end(), [&](auto const& s) { return s.whole.end >= b; });
    std::size_t const column = it == spans.end() ? spans.size() - 1 : static_cast<std::size_t>(it - spans.begin());
    md::table::CellSpan const& cell = spans[column];
    std::size_t const t0 = cell.content.start;
    std::size_t const until = std::min(b, cell.whole.end);
    // Counts on through the spaces after the content, and gives 0 left of it. In `| ab  |`, byte 6
    // gives offset 4 and byte 1 gives 0.
    std::size_t const offset = until > t0 ? utf8::count_chars(std::string_view(row_text).substr(t0, until - t0)) : 0;
    return table::CellAt { { lines->first, row, column }, offset };
}

// The trimmed cell texts of one row, read straight from its line without parsing the table; empty
// when that line is past the note's end.
std::vector<std::string> Editor::row_cells(std::size_t first, std::size_t row) const
{
    rope::Rope const& text = document.text();
    std::size_t const line = row_line_of(first, row);
    if (line >= text.len_lines())
        return {};
    std::string const row_text = text_motion::line_text(text, line);
    std::vector<std::string> out;
    for (md::table::CellSpan const& span : md::table::cell_spans(row_text))
        out.emplace_back(content_of(row_text, span));
    return out;
}

void Editor::table_written(std::size_t first, std::size_t old_last, std::size_t rows)
{
    // Ties the table to the edit count right after the write. Any further edit changes the count,
    // which makes `edit_cell_in_row` decline until the table is written again.
    written_table = std::pair<std::uint64_t, std::uint64_t> { first, document.edits() };
    if (stale_table == first)
        stale_table.reset();
    std::size_t const new_last = first + rows;
    for (LineRange& t : tables) {
        if (t.first == first)
            t.last = new_last;
        else if (t.first > first) {
            // Tables below move by as many lines as this one grew or shrank; adding before
            // subtracting keeps the unsigned values from wrapping.
            t.first = t.first + new_last - old_last;
            t.last = t.last + new_last - old_last;
        }
    }
    reveal_caret = true;
}

void Editor::write_table(LineRange lines, md::table::Table const& table, std::string_view suffix,
    wendle_core::document::Document::Placer const& place)
{
    auto const [from, to] = char_range(document.text(), lines);
    std::string text = table.text();
    text.append(suffix);
    // A rewrite that did not happen must leave the table ranges and the write record as they were.
    if (!document.rewrite(from, to, text, place, EditKind::Other))
        return;
    table_written(lines.first, lines.last, table.rows.size());
}

void Editor::write_cell(LineRange lines, md::table::Table const& table, std::size_t row, std::size_t column,
    std::size_t offset, EditKind kind)
{
    // Needs at least one row, since `size() - 1` would wrap at zero; the column clamp below copes
    // with zero columns itself.
    row = std::min(row, table.rows.size() - 1);
    column = std::min(column, std::max<std::size_t>(table.column_count(), 1) - 1);
    table::CellPos const cell { lines.first, row, column };
    auto const [from, to] = char_range(document.text(), lines);
    // The caret is carried as a cell and an offset and looked up in the rope handed in, because
    // new padding can move the cell. The captures are copies, so the closure does not depend on
    // this call's locals.
    auto const place
        = [cell, offset](rope::Rope const& text) { return Selection::caret(table::cell_pos(text, cell, offset)); };
    if (!document.rewrite(from, to, table.text(), place, kind))
        return;
    table_written(lines.first, lines.last, table.rows.size());
}

void Editor::leave_table(LineRange lines, md::table::Table const& table)
{
    bool const ends_note = lines.last + 1 >= document.text().len_lines();
    std::size_t const after = lines.first + table.rows.size() + (ends_note ? 2 : 1);
    write_table(lines, table, ends_note ? "\n\n" : "", [after](rope::Rope const& text) {
        return Selection::caret(text_motion::line_start(text, std::min(after, text.len_lines() - 1)));
    });
}

// The quick path for a change inside one cell: it rewrites that row's line without parsing the
// table. False means nothing was written, and `table_type` then goes on to the whole table.
bool Editor::edit_cell_in_row(table::CellPos cell, std::size_t a, std::size_t b, std::string_view text, EditKind kind)
{
    std::uint64_t const edits = document.edits();
    // Only a table whose last write is also the note's last edit may skip the parse.
    if (written_table != std::pair<std::uint64_t, std::uint64_t> { cell.line, edits })
        return false;
    // `stale_table` holds a single table, so marking this one would lose the other's pending
    // padding.
    if (stale_table && *stale_table != cell.line)
        return false;
    rope::Rope const& note = document.text();
    std::size_t const line = row_line_of(cell.line, cell.row);
    if (cell.line + 1 >= note.len_lines() || line >= note.len_lines())
        return false;
    std::string const separator = text_motion::line_text(note, cell.line + 1);
    std::vector<md::table::CellSpan> const marks = md::table::cell_spans(separator);
    std::string const row_text = text_motion::line_text(note, line);
    std::vector<md::table::CellSpan> const spans = md::table::cell_spans(row_text);
    // Widths and alignments are matched to cells by index, so the row must have exactly as many
    // cells as the separator.
    if (spans.size() != marks.size() || cell.col >= spans.size())
        return false;

    std::vector<md::table::Align> const aligns = md::table::aligns_of(separator);
    std::vector<std::size_t> marked(marks.size());
    std::vector<std::size_t> widths(marks.size());
    std::vector<std::string> cells(spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        marked[i] = wendle_shared::unicode::display_width(content_of(separator, marks[i]));
        std::size_t const whole = wendle_shared::unicode::display_width(
            std::string_view(row_text).substr(spans[i].whole.start, spans[i].whole.end - spans[i].whole.start));
        // The padding spaces at both sides are taken off the full width. With the separator `| ---
        // |`, a row `| abcde |` is 7 wide between its bars and gives 5, against 3 in `marked`.
        widths[i] = std::max(marked[i], whole >= 2 ? whole - 2 : 0);
        cells[i] = content_of(row_text, spans[i]);
    }
    std::string_view const indent = leading_space(row_text);
    // Rebuilding the untouched row must give it back exactly; otherwise the rewrite below would
    // also alter parts of the line that were not edited.
    if (md::table::row_line(indent, cells, widths, aligns) != row_text)
        return false;

    std::size_t const col = cell.col;
    std::size_t const old_width = wendle_shared::unicode::display_width(cells[col]);
    table::Fitted edited = table::edit_text(cells[col], a, b, text);
    cells[col] = std::move(edited.text);
    std::size_t const new_width = wendle_shared::unicode::display_width(cells[col]);
    // The column keeps the width its row line has: shrinking it to the
    // separator's would leave this row narrower than the rows around it.
    widths[col] = std::max(widths[col], new_width);
    // A cell that shrank may have been what held its column wide.
    bool const stale = widths != marked || (new_width < old_width && old_width >= marked[col]);

    std::size_t const start = text_motion::line_start(note, line);
    std::size_t const end = text_motion::line_end(note, line);
    std::size_t const offset = edited.caret;
    auto const place
        = [cell, offset](rope::Rope const& t) { return Selection::caret(table::cell_pos(t, cell, offset)); };
    if (!document.rewrite(start, end, md::table::row_line(indent, cells, widths, aligns), place, kind))
        return false;
    // Renewed after the write, whose edit made the old count outdated; without this the next
    // keystroke could not take the quick path.
    written_table = std::pair<std::uint64_t, std::uint64_t> { cell.line, document.edits() };
    // The separator and the other rows still have their old widths, so the padding is left to
    // `finish_edits`. Growing a cell from 3 to 4 under a 3-wide separator sets this.
    if (stale)
        stale_table = cell.line;
    reveal_caret = true;
    return true;
}

bool Editor::table_type(std::string_view text)
{
    auto timed = wendle_perf::span("editor: table edit");
    if (document.selections().size() != 1)
        return false;
    Selection const s = document.selections().front();
    // A caret is one cell: the keystroke's quick path looks it up once.
    std::optional<table::CellAt> from = cell_at(s.start());
    // Both ends must lie in cells; a selection that reaches out of a table is turned down with
    // false before any change.
    std::optional<table::CellAt> to = s.is_caret() ? from : cell_at(s.end());
    if (!from || !to)
        return false;
    std::string const typed = table::cell_text(text);
    // Whole escapes only: a half would turn the row's bars around.
    auto text_of = [&](table::CellPos p) {
        std::vector<std::string> const cells = row_cells(p.line, p.row);
        return p.col < cells.size() ? cells[p.col] : std::string();
    };
    std::string const from_text = text_of(from->cell);
    // The start moves back and a selection's end moves forward, so a half-selected escape is taken
    // whole. For a caret both move back and stay equal.
    from->offset = table::out_of_escape(from_text, from->offset, false);
    to->offset
        = table::out_of_escape(to->cell == from->cell ? from_text : text_of(to->cell), to->offset, !s.is_caret());
    EditKind const kind = typed.empty() ? EditKind::Delete : s.is_caret() ? EditKind::Insert : EditKind::Other;
    if (from->cell == to->cell && edit_cell_in_row(from->cell, from->offset, to->offset, typed, kind))
        return true;
    std::optional<table::TableRead> read = read_table(from->cell.line);
    // A selection from one table into another is not handled here.
    if (!read || to->cell.line != from->cell.line)
        return false;
    md::table::Table& t = read->table;
    // A written row can hold more cells than the parsed table has columns, so both places are
    // brought within the table before they index it.
    for (table::CellPos* p : { &from->cell, &to->cell }) {
        p->row = std::min<std::uint64_t>(p->row, t.rows.size() - 1);
        p->col = std::min<std::uint64_t>(p->col, t.column_count() - 1);
    }
    table::clear(t, from->cell, from->offset, to->cell, to->offset);
    std::string& first = t.rows[from->cell.row][from->cell.col];
    // After `clear` the first cell still holds its text up to `from->offset`, so the typed text
    // goes in there. In a selection across cells, the tail kept from the last cell stays in that
    // cell.
    table::Fitted edited = table::edit_text(first, from->offset, from->offset, typed);
    first = std::move(edited.text);
    write_cell({ read->first, read->last }, t, from->cell.row, from->cell.col, edited.caret, kind);
    return true;
}

void Editor::delete_table_row(table::CellPos cell)
{
    std::optional<table::TableRead> read = read_table(cell.line);
    if (!read || cell.row == 0)
        return;
    md::table::Table& t = read->table;
    std::size_t const rows = t.rows.size();
    if (!t.remove_row(cell.row))
        return;
    // `rows` was counted before the removal, so `rows - 2` is the last index now. Of 3 rows,
    // deleting row 1 leaves the caret on the row that moved up to 1, and deleting row 2 also
    // leaves it on 1.
    std::size_t const row = std::min<std::size_t>(cell.row, rows - 2);
    std::size_t const column = std::min<std::size_t>(cell.col, t.column_count() - 1);
    write_cell({ read->first, read->last }, t, row, column, utf8::count_chars(t.rows[row][column]), EditKind::Other);
}

void Editor::finish_edits()
{
    std::optional<std::uint64_t> const marked = stale_table;
    // Cleared before the checks, so a table that is gone or already in form is not tried again.
    stale_table.reset();
    if (!marked)
        return;
    std::optional<table::TableRead> read = read_table(static_cast<std::size_t>(*marked));
    if (!read)
        return;
    LineRange const lines { read->first, read->last };
    rope::Rope const& text = document.text();
    auto const [from, to] = char_range(text, lines);
    std::string const canonical = read->table.text();
    // Nothing to pad: returning here avoids an edit that changes no text.
    if (text.slice(from, to) == canonical)
        return;

    std::optional<table::CellAt> cell;
    // With one selection the caret is kept by cell and offset; otherwise, or outside a cell,
    // `place` falls back to the same line and column, clamped to the new text.
    if (document.selections().size() == 1)
        cell = cell_at(document.selections().front().head);
    std::size_t const head = document.selections()[std::min(document.primary(), document.selections().size() - 1)].head;
    std::size_t const head_line = text_motion::line_of(text, head);
    std::size_t const column = head - text_motion::line_start(text, head_line);
    auto const place = [cell, head_line, column](rope::Rope const& t) {
        if (cell)
            return Selection::caret(table::cell_pos(t, cell->cell, cell->offset));
        std::size_t const line = std::min(head_line, t.len_lines() - 1);
        return Selection::caret(std::min(text_motion::line_start(t, line) + column, text_motion::line_end(t, line)));
    };
    // `table_written` sets `reveal_caret`; the old value is put back afterwards, so padding by
    // itself asks for no reveal.
    bool const reveal = reveal_caret;
    // Undone with the typing it tidies when nothing else came between.
    document.set_join_next(true);
    if (!document.rewrite(from, to, canonical, place, EditKind::Other)) {
        // The join request is withdrawn, so that it does not stay set for a later, unrelated edit.
        document.set_join_next(false);
        return;
    }
    table_written(lines.first, lines.last, read->table.rows.size());
    reveal_caret = reveal;
}

} // namespace wendle_editor
