// Keys, cut and paste with the caret in a table cell: the caret moves from
// cell to cell, Enter and Tab grow the table, Backspace never joins cells,
// and pasted tab-separated lines fill the grid.

#include <algorithm>

#include "rope/rope.hpp"
#include "wendle_core/motion.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_editor {

namespace md = wendle_core::markdown;
namespace text_motion = wendle_core::motion;
namespace utf8 = wendle_shared::utf8;
using gui::Key;
using wendle_core::document::EditKind;
using wendle_core::document::Selection;

namespace {

    // A row without any cells counts as blank too, since all_of holds for an empty span.
    bool blank(std::span<std::string const> cells)
    {
        return std::all_of(cells.begin(), cells.end(), [](std::string const& c) { return utf8::trim(c).empty(); });
    }

    /// `offset` stepped over the hidden tags it stands at the edge of, in
    /// the direction of the coming move; each jump looks again from the first tag.
    std::size_t past_tags(std::span<table::CharRange const> hidden, std::size_t offset, bool forward)
    {
        // With hidden ranges 0-3 and 3-6, a forward move from 0 jumps to 3 and then to 6, and a
        // backward move from 6 returns to 0. Each jump goes strictly one way, which is what ends
        // the loop.
        for (bool jumped = true; jumped;) {
            jumped = false;
            for (table::CharRange const& r : hidden) {
                // An empty range would match its own offset without moving it, and the loop would
                // not end.
                if (r.start == r.end)
                    continue;
                if (forward && offset == r.start) {
                    offset = r.end;
                    jumped = true;
                    break;
                }
                if (!forward && offset == r.end) {
                    offset = r.start;
                    jumped = true;
                    break;
                }
            }
        }
        return offset;
    }

    /// Everything the keys read of the caret's cell, row and column clamped to the table.
    struct Here {
        LineRange lines;
        std::size_t rows = 0;
        std::size_t columns = 0;
        std::size_t row = 0;
        std::size_t col = 0;
        /// The cell's text and its length in chars.
        std::string cell;
        std::size_t len = 0;
        // The caret's offset in the cell, in chars, held to `len`; `unclamped` is the same offset
        // before that, so it is larger when the caret stands in the padding after the text.
        std::size_t offset = 0;
        std::size_t unclamped = 0;
        // Ranges of the cell's text that the caret steps over, in chars from the start of the
        // cell.
        std::vector<table::CharRange> hidden;
    };

    // Handles one key press against a snapshot of the caret's cell. The snapshot is not refreshed,
    // so a method that changes the document does so as its last step and reads nothing from `m_h`
    // afterwards.
    class CellKeys {
    public:
        CellKeys(Editor& e, Here here, Selection selection)
            : m_e(e)
            , m_h(std::move(here))
            , m_s(selection)
        {
        }

        // True means the key is used up, even when nothing moved, such as Shift+Tab in the first
        // cell; false leaves it to the caller.
        bool key(gui::input::KeyEvent const& k);

    private:
        // Reads the row from the document, because the snapshot holds the text of the caret's own
        // cell alone. A row with fewer cells than the table has columns gives 0.
        std::size_t length(std::size_t row, std::size_t col) const
        {
            std::vector<std::string> const cells = m_e.row_cells(m_h.lines.first, row);
            return col < cells.size() ? utf8::count_chars(cells[col]) : 0;
        }
        // Extending keeps the anchor of the selection the key started with and moves the head;
        // otherwise the selection collapses to a caret.
        void place(std::size_t at, bool extend)
        {
            m_e.document.set_selection(extend ? Selection::range(m_s.anchor, at) : Selection::caret(at));
        }
        void to_cell(std::size_t row, std::size_t col, std::size_t offset, bool extend)
        {
            place(table::cell_pos(m_e.document.text(), { m_h.lines.first, row, col }, offset), extend);
        }
        void to_end(std::size_t row, std::size_t col, bool extend) { to_cell(row, col, length(row, col), extend); }
        bool vertical(bool up, gui::Modifiers const& m);
        void horizontal(bool forward, gui::Modifiers const& m);
        bool tab(gui::Modifiers const& m);
        bool backspace(gui::Modifiers const& m);
        bool del(gui::Modifiers const& m);
        bool enter();
        void remove(std::size_t lower, std::size_t upper);

        Editor& m_e;
        Here m_h;
        Selection m_s;
    };

    bool CellKeys::key(gui::input::KeyEvent const& k)
    {
        gui::Modifiers const& m = k.modifiers;
        bool const caret = m_s.is_caret();
        switch (k.key) {
        case Key::ArrowDown:
        case Key::ArrowUp:
            return vertical(k.key == Key::ArrowUp, m);
        case Key::ArrowLeft:
        case Key::ArrowRight:
            // Without Shift, an arrow on a selection is not handled here, so `horizontal` runs for
            // a plain caret or to extend.
            if (!caret && !m.shift)
                return false;
            horizontal(k.key == Key::ArrowRight, m);
            return true;
        case Key::Escape: {
            if (!m.is_none() || !caret)
                return false;
            // The table is read afresh because `leave_table` takes the parsed table as well as its
            // lines.
            std::optional<table::TableRead> read = m_e.read_table(m_h.lines.first);
            if (!read)
                return false;
            m_e.leave_table({ read->first, read->last }, read->table);
            return true;
        }
        case Key::Tab:
            return tab(m);
        case Key::Backspace:
            // With a selection, Backspace and Delete both type an empty string over it, and the
            // result of `table_type` tells whether that worked.
            return caret ? backspace(m) : m_e.table_type("");
        case Key::Delete:
            return caret ? del(m) : m_e.table_type("");
        case Key::Enter:
            // A table row is a single line of the note, so a break inside a cell is written as a
            // tag instead of a newline.
            if (m.shift && !m.alt && !m.ctrl && !m.command && !m.mac_cmd)
                return m_e.table_type("<br>");
            return m.is_none() && enter();
        case Key::Home:
        case Key::End:
            if (m.command || m.mac_cmd)
                return false;
            // End goes to the end of the cell's text, not into the padding after it, and Shift
            // extends the selection.
            to_cell(m_h.row, m_h.col, k.key == Key::End ? m_h.len : 0, m.shift);
            return true;
        default:
            return false;
        }
    }

    bool CellKeys::vertical(bool up, gui::Modifiers const& m)
    {
        if (m.alt || m.command || m.mac_cmd)
            return false;
        if (!m_s.is_caret() && !m.shift)
            return false;
        // Up from the header and Down from the last row are left to the caller, which is how the
        // caret can get out of the table.
        if (up ? m_h.row == 0 : m_h.row + 1 >= m_h.rows)
            return false;
        std::size_t const row = up ? m_h.row - 1 : m_h.row + 1;
        // The offset is cut to the target cell: from offset 7 into a cell of 4 chars the caret
        // lands at 4. That shorter offset is where the next move starts, as the old one is not
        // remembered.
        to_cell(row, m_h.col, std::min(length(row, m_h.col), m_h.offset), m.shift);
        return true;
    }

    void CellKeys::horizontal(bool forward, gui::Modifiers const& m)
    {
        // Hidden tags at the caret are passed first, so that the step below covers a visible
        // character and a cell ending in a tag counts as being at its end.
        std::size_t const offset = past_tags(m_h.hidden, m_h.offset, forward);
        bool const extend = m.shift;
        if (m.command || m.mac_cmd) {
            to_cell(m_h.row, m_h.col, forward ? m_h.len : 0, extend);
            return;
        }
        rope::Rope const cell(m_h.cell);
        table::Direction const way = forward ? table::Direction::Forward : table::Direction::Back;
        // While there is text left in this direction the caret stays in the cell; at the edge it
        // falls through to the neighbouring cell, with Alt as well.
        if (forward ? offset < m_h.len : offset > 0) {
            std::size_t const next = m.alt ? table::word_past_tags(cell, m_h.hidden, offset, way)
                : forward                  ? text_motion::next_grapheme(cell, offset)
                                           : text_motion::prev_grapheme(cell, offset);
            // The new offset goes through `out_of_escape` with the direction of travel, as the
            // bounds in `remove` do, so that moving and deleting stop at the same places.
            to_cell(m_h.row, m_h.col, table::out_of_escape(m_h.cell, next, forward), extend);
            return;
        }
        rope::Rope const& text = m_e.document.text();
        // Going back wraps to the end of the last cell in the row above, so from row 2, column 0
        // of a three-column table to row 1, column 2. From the first cell it goes to the end of
        // the line before the table, and stays put if the table starts the note.
        if (!forward) {
            if (m_h.col > 0)
                to_end(m_h.row, m_h.col - 1, extend);
            else if (m_h.row > 0)
                to_end(m_h.row - 1, m_h.columns - 1, extend);
            else if (m_h.lines.first > 0)
                place(text_motion::line_end(text, m_h.lines.first - 1), extend);
            return;
        }
        // Going forward mirrors this: next cell, then the first cell of the next row, then the
        // start of the line after the table, if there is one.
        if (m_h.col + 1 < m_h.columns)
            to_cell(m_h.row, m_h.col + 1, 0, extend);
        else if (m_h.row + 1 < m_h.rows)
            to_cell(m_h.row + 1, 0, 0, extend);
        else if (m_h.lines.last + 1 < text.len_lines())
            place(text_motion::line_start(text, m_h.lines.last + 1), extend);
    }

    bool CellKeys::tab(gui::Modifiers const& m)
    {
        if (m.ctrl || m.alt || m.command || m.mac_cmd)
            return false;
        // Shift+Tab in the header's first cell moves nothing but still uses up the key.
        if (m.shift) {
            if (m_h.col > 0)
                to_end(m_h.row, m_h.col - 1, false);
            else if (m_h.row > 0)
                to_end(m_h.row - 1, m_h.columns - 1, false);
            return true;
        }
        if (m_h.col + 1 < m_h.columns) {
            // Tab puts the caret at the end of the next cell's text, where Right goes to its
            // start.
            to_end(m_h.row, m_h.col + 1, false);
            return true;
        }
        if (m_h.row + 1 < m_h.rows) {
            to_end(m_h.row + 1, 0, false);
            return true;
        }
        // Past the last cell Tab adds a row. With 3 rows, `insert_row(3)` makes 4, and the caret
        // goes to row 3, column 0.
        std::optional<table::TableRead> read = m_e.read_table(m_h.lines.first);
        if (!read)
            return false;
        read->table.insert_row(read->table.rows.size());
        m_e.write_cell({ read->first, read->last }, read->table, read->table.rows.size() - 1, 0, 0, EditKind::Other);
        return true;
    }

    bool CellKeys::backspace(gui::Modifiers const& m)
    {
        // The caret in the spaces after the content only walks back over them.
        if (m_h.unclamped > m_h.len) {
            // One char at a time: with 4 chars of text and the caret at 6, it goes to 5 and
            // nothing is deleted.
            to_cell(m_h.row, m_h.col, m_h.unclamped - 1, false);
            return true;
        }
        std::size_t const offset = past_tags(m_h.hidden, m_h.offset, false);
        // At the start of a cell there is nothing to delete in it. A blank row below the header is
        // removed whole, whichever column the caret is in; otherwise the caret goes to the end of
        // the cell on the left, and in column 0 it stays.
        if (offset == 0) {
            std::vector<std::string> const cells = m_e.row_cells(m_h.lines.first, m_h.row);
            if (m_h.row > 0 && blank(cells)) {
                std::optional<table::TableRead> read = m_e.read_table(m_h.lines.first);
                if (!read)
                    return false;
                md::table::Table& t = read->table;
                // A refused removal uses up the key and writes nothing.
                if (!t.remove_row(std::min(m_h.row, t.rows.size() - 1)))
                    return true;
                // Both limits are taken after the removal. Removing row 2 of 3 leaves 2 rows, and
                // the caret goes to row 1, at the end of its last cell.
                std::size_t const row = std::min(m_h.row - 1, t.rows.size() - 1);
                std::size_t const col = t.column_count() - 1;
                m_e.write_cell(
                    { read->first, read->last }, t, row, col, utf8::count_chars(t.rows[row][col]), EditKind::Delete);
            } else if (m_h.col > 0)
                to_end(m_h.row, m_h.col - 1, false);
            return true;
        }
        rope::Rope const cell(m_h.cell);
        // The range to delete ends at `offset`, which already lies before any hidden tags at the
        // caret, so those tags stay in the cell.
        std::size_t const lower = (m.command || m.mac_cmd) ? 0
            : m.alt ? table::word_past_tags(cell, m_h.hidden, offset, table::Direction::Back)
                    : text_motion::prev_grapheme(cell, offset);
        remove(lower, offset);
        return true;
    }

    bool CellKeys::del(gui::Modifiers const& m)
    {
        std::size_t const offset = past_tags(m_h.hidden, m_h.offset, true);
        // At the end of the text Delete does nothing, but the key is used up; passed on, it could
        // delete the separator between two cells.
        if (offset >= m_h.len)
            return true;
        rope::Rope const cell(m_h.cell);
        std::size_t const upper = (m.command || m.mac_cmd) ? m_h.len
            : m.alt ? table::word_past_tags(cell, m_h.hidden, offset, table::Direction::Forward)
                    : text_motion::next_grapheme(cell, offset);
        remove(offset, upper);
        return true;
    }

    void CellKeys::remove(std::size_t lower, std::size_t upper)
    {
        // Each bound is adjusted outwards, the lower one back and the upper one forward, so a
        // deletion does not leave half of an escape behind.
        lower = table::out_of_escape(m_h.cell, lower, false);
        upper = table::out_of_escape(m_h.cell, upper, true);
        table::CellPos const at { m_h.lines.first, m_h.row, m_h.col };
        // The edit within the row is tried first; if it is refused, the whole table is parsed,
        // changed and written again.
        if (m_e.edit_cell_in_row(at, lower, upper, "", EditKind::Delete))
            return;
        std::optional<table::TableRead> read = m_e.read_table(m_h.lines.first);
        if (!read)
            return;
        md::table::Table& t = read->table;
        // The indexes came from the lines and the separator, so they are held to the size of the
        // table as parsed before they are used on it.
        std::size_t const row = std::min(m_h.row, t.rows.size() - 1);
        std::size_t const col = std::min(m_h.col, t.column_count() - 1);
        table::Fitted edited = table::edit_text(t.rows[row][col], lower, upper, "");
        t.rows[row][col] = std::move(edited.text);
        m_e.write_cell({ read->first, read->last }, t, row, col, edited.caret, EditKind::Delete);
    }

    // Adds a row below the caret's and keeps the column: from row 1, column 2 the caret goes to
    // the start of row 2, column 2. In the header the new row becomes the first one under it.
    bool CellKeys::enter()
    {
        std::optional<table::TableRead> read = m_e.read_table(m_h.lines.first);
        if (!read)
            return false;
        md::table::Table& t = read->table;
        LineRange const lines { read->first, read->last };
        std::size_t const row = std::min(m_h.row, t.rows.size() - 1);
        std::size_t const col = std::min(m_h.col, t.column_count() - 1);
        // An empty last row followed by Enter ends the table.
        if (row > 0 && row + 1 == t.rows.size() && blank(t.rows[row])) {
            t.remove_row(row);
            m_e.leave_table(lines, t);
            return true;
        }
        t.insert_row(row + 1);
        m_e.write_cell(lines, t, row + 1, col, 0, EditKind::Other);
        return true;
    }

    // Copied text often ends in a line break. Without this "abc\r\n" would be taken for a grid,
    // and "a\tb\n" would bring an extra empty row. Tabs at the end stay, as they mark empty cells.
    std::string without_final_breaks(std::string_view text)
    {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
        return std::string(text);
    }

} // namespace

// Takes the snapshot for `CellKeys` from the head of a single selection; with several selections,
// or a head outside a table, the key is not handled.
bool Editor::table_key(gui::input::KeyEvent const& key)
{
    if (!key.pressed || document.selections().size() != 1)
        return false;
    Selection const s = document.selections().front();
    std::optional<table::CellAt> const at = cell_at(s.head);
    if (!at)
        return false;
    std::optional<LineRange> const lines = table_at(at->cell.line);
    if (!lines)
        return false;
    Here here;
    here.lines = *lines;
    // The separator line makes this the number of rows including the header. At least two lines
    // are needed, or `here.rows - 1` below would wrap around.
    here.rows = lines->last - lines->first;
    std::string const separator = text_motion::line_text(document.text(), lines->first + 1);
    // The separator gives the column count, as a row may have fewer cells. The minimum of 1 keeps
    // `here.columns - 1` from wrapping.
    here.columns = std::max<std::size_t>(md::table::cell_spans(separator).size(), 1);
    here.row = std::min<std::size_t>(at->cell.row, here.rows - 1);
    here.col = std::min<std::size_t>(at->cell.col, here.columns - 1);
    std::vector<std::string> cells = row_cells(lines->first, here.row);
    // A missing cell is treated as empty, with length 0.
    if (here.col < cells.size())
        here.cell = std::move(cells[here.col]);
    here.len = utf8::count_chars(here.cell);
    // Kept before the clamp below, since Backspace needs to know how far into the padding the
    // caret is.
    here.unclamped = at->offset;
    here.offset = std::min(at->offset, here.len);
    here.hidden = table::hidden_tags(here.cell);
    return CellKeys(*this, std::move(here), s).key(key);
}

// Returns whether the cut was handled. With a mere caret it takes the whole row, as a line cut
// would.
bool Editor::table_cut(std::string& copied)
{
    if (document.selections().size() != 1)
        return false;
    Selection const s = document.selections().front();
    std::optional<table::CellAt> const at = cell_at(s.head);
    if (!at)
        return false;
    if (!s.is_caret()) {
        // The text is copied first, since the lines below delete it.
        copied = document.selected_text();
        // A selection reaching out of the table is cut as ordinary text.
        if (!table_type(""))
            document.delete_backward(wendle_core::document::MotionUnit::Grapheme);
        return true;
    }
    // The header cannot be cut by a caret alone: the call counts as handled, and `copied` is left
    // as it was.
    if (at->cell.row == 0)
        return true;
    rope::Rope const& text = document.text();
    // The row's source line is taken before `delete_table_row`, because `text` refers to the live
    // document.
    copied = text_motion::line_text(text, text_motion::line_of(text, s.head)) + "\n";
    delete_table_row(at->cell);
    return true;
}

void Editor::table_paste(std::string_view pasted)
{
    auto timed = wendle_perf::span("editor: table edit");
    std::string const trimmed = without_final_breaks(pasted);
    // Without a tab or an inner line break this is text for one cell. If `table_type` refuses it,
    // the original text is pasted, with its final breaks.
    if (trimmed.find_first_of("\t\n") == std::string::npos) {
        if (!table_type(trimmed))
            document.paste(pasted);
        return;
    }
    std::optional<table::CellAt> at;
    // With several selections `at` stays empty, and the text goes in as an ordinary paste.
    if (document.selections().size() == 1)
        at = cell_at(document.selections().front().head);
    std::optional<table::TableRead> read = at ? read_table(at->cell.line) : std::nullopt;
    if (!read) {
        document.paste(pasted);
        return;
    }
    md::table::Table& t = read->table;
    std::size_t const row0 = std::min<std::size_t>(at->cell.row, t.rows.size() - 1);
    std::size_t const col0 = std::min<std::size_t>(at->cell.col, t.column_count() - 1);
    std::size_t row = row0;
    std::size_t col = col0;
    std::string_view rest = trimmed;
    // Each pasted line fills one row from the caret's column on. In a table of 2 rows and 2
    // columns, "a\tb\nc" pasted at row 1, column 1 puts a there, b in a new column 2, and c in a
    // new row 2, column 1.
    for (std::size_t r = row0;; ++r) {
        std::size_t const br = rest.find('\n');
        std::string_view line = rest.substr(0, br);
        // Lines may end in "\r\n"; the "\r" would otherwise end up in the last cell.
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // One new row is enough, as `r` goes up by one per line.
        if (r >= t.rows.size())
            t.insert_row(t.rows.size());
        std::size_t c = col0;
        for (std::size_t from = 0;; ++c) {
            std::size_t const tab = line.find('\t', from);
            // The last piece has no tab after it, and a length of npos takes the rest of the line.
            std::string_view const piece = line.substr(from, tab == std::string_view::npos ? tab : tab - from);
            if (c >= t.column_count())
                t.insert_column(t.column_count());
            std::string const text = table::cell_text(utf8::trim(piece));
            // An empty piece is assigned as well, so it replaces the cell's old text instead of
            // skipping the cell.
            t.rows[r][c] = table::fit(text, { 0, utf8::count_chars(text) }, 0).text;
            if (tab == std::string_view::npos)
                break;
            from = tab + 1;
        }
        // After the loop these name the last cell filled, which is where the caret goes.
        row = r;
        col = c;
        if (br == std::string_view::npos)
            break;
        rest.remove_prefix(br + 1);
    }
    table::CellPos const last { read->first, row, col };
    std::size_t const offset = utf8::count_chars(t.rows[row][col]);
    // The caret's place is worked out from the text handed to the callback, since the rewrite can
    // shift every cell. Position and offset are captured by value, so the callback does not depend
    // on this function's locals.
    write_table({ read->first, read->last }, t, "",
        [last, offset](rope::Rope const& text) { return Selection::caret(table::cell_pos(text, last, offset)); });
}

} // namespace wendle_editor
