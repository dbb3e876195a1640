// Editing a table cell by cell: tables and cells under the caret, writes
// back, the one-row quick path, typing, the keys, cut and paste, and a seeded
// run against a plain grid. Notes are written with "^" at the caret and "~"
// at a selection's anchor.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "wendle_core/markdown/table.hpp"
#include "wendle_core/motion.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/editor_support.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_editor {
namespace table_editing_tests {

    namespace md = wendle_core::markdown;
    using gui::Key;
    using wendle_core::document::EditKind;
    using wendle_core::document::Selection;
    using wendle_shared::utf8::count_chars;

    // Already in the padded form the editor writes, with three dashes as the narrowest separator.
    constexpr char const* GRID = "| ab  | cd  |\n| --- | --- |\n| e   | fgh |";

    gui::Modifiers mods(bool shift, bool alt = false, bool command = false)
    {
        gui::Modifiers m;
        m.shift = shift;
        m.alt = alt;
        // Ctrl, as Linux reports it: the command key too.
        m.ctrl = command;
        m.command = command;
        return m;
    }
    gui::Modifiers shift()
    {
        return mods(true);
    }
    gui::Modifiers alt()
    {
        return mods(false, true);
    }
    gui::Modifiers command()
    {
        return mods(false, false, true);
    }

    gui::input::KeyEvent press(Key k, gui::Modifiers m = {})
    {
        return gui::input::KeyEvent { k, true, false, m };
    }

    /// A note without its marks, and the selection they stood for.
    std::pair<std::string, Selection> unmark(std::string_view marked)
    {
        std::string text;
        // Stays empty when the note has no "~", which then means a plain caret at the head.
        std::optional<std::size_t> anchor;
        std::size_t head = 0;
        for (char c : marked) {
            // The offset is the number of chars kept so far, so the marks take no room: "a~bc^d"
            // gives "abcd" with the anchor at 1 and the head at 3. Going byte by byte is fine
            // because neither mark can occur inside a multi-byte char. A note in these tests
            // cannot hold either sign as text.
            if (c == '^')
                head = count_chars(text);
            else if (c == '~')
                anchor = count_chars(text);
            else
                text.push_back(c);
        }
        return { text, Selection::range(anchor.value_or(head), head) };
    }

    /// The editor's note with its primary selection marked.
    std::string marked(Editor const& e)
    {
        rope::Rope const& text = e.document.text();
        Selection const s = e.document.selections()[e.document.primary()];
        std::string out;
        // Runs one step past the last char so that a mark at the note's end is written too.
        for (std::size_t i = 0; i <= text.len_chars(); ++i) {
            // The anchor is left out for a caret, which makes the result the exact reverse of
            // `unmark`; the tests compare such strings directly.
            if (i == s.anchor && !s.is_caret())
                out.push_back('~');
            if (i == s.head)
                out.push_back('^');
            if (i < text.len_chars())
                out += text.slice(i, i + 1);
        }
        return out;
    }

    // Holds what an editor needs to handle events without a window. `open` makes a parsed editor
    // from a marked note, `send` feeds it events, and `marked` or `text` reads the result.
    struct TableEditing : ::testing::Test {
        layout::testing::Frame frame;
        // Made from `frame`, so it has to be declared after it; members are initialised in the
        // order they are declared.
        layout::Layouter lay = frame.layouter(1.0f, 600.0f);
        wendle_ui::commands::CommandRegistry registry = wendle_ui::commands::CommandRegistry::builtin();
        wendle_ui::keymap::Keymap keymap;
        // Read by both `open` and `env`. A test that changes it must do so before it calls `open`,
        // which copies it into the editor.
        bool live_preview = true;

        EditorEnv env()
        {
            // Built for each event, so it carries the current `live_preview`. It points to the
            // fixture's own `keymap` and `registry`.
            return EditorEnv { .theme = frame.theme,
                .fonts = frame.fonts,
                .images = frame.images,
                .live_preview = live_preview,
                .keymap = &keymap,
                .commands = &registry };
        }

        /// An editor on a marked note, parsed.
        Editor open(std::string_view note)
        {
            auto [text, selection] = unmark(note);
            Editor e(wendle_core::document::Document(text), 0x7AB);
            e.live_preview = live_preview;
            e.document.set_selection(selection);
            // Parses once, so `tables` is filled before the test looks up a cell or sends a key.
            e.refresh_blocks(nullptr);
            return e;
        }

        /// As if the editor had just written the table starting at `first`.
        static void written(Editor& e, std::size_t first)
        {
            // The table's first line goes together with the document's edit count. The mark holds
            // for that count alone, so call this after the last change made by hand; another edit
            // makes it out of date.
            e.written_table = std::pair<std::uint64_t, std::uint64_t> { first, e.document.edits() };
        }

        void send(Editor& e, std::vector<gui::Event> const& events)
        {
            for (gui::Event const& event : events) {
                // Parsing comes before each event and not after it, so the state after the last
                // event is what the edit itself left behind.
                e.refresh_blocks(nullptr);
                e.handle_event(lay, frame.ctx, event, 1.0, env());
            }
        }

        static std::string text(Editor const& e) { return e.document.text().to_string(); }
    };

    std::string text_of(Editor const& e)
    {
        return e.document.text().to_string();
    }

    TEST_F(TableEditing, TablesAndCellsUnderAPosition)
    {
        struct TableCase {
            char const* name;
            char const* note;
            // When set, this replaces the parsed `tables`, so a case can give the editor a block
            // that does not match the note.
            std::optional<std::vector<LineRange>> blocks;
            bool live;
            std::size_t line;
            std::optional<LineRange> found;
        };
        // The last three cases show that `table_at` checks a block against the note: it must have
        // at least two lines, end within the note and have a separator as its second line.
        TableCase const tables[] = {
            { "a table", GRID, std::nullopt, true, 2, LineRange { 0, 2 } },
            { "live preview off", GRID, std::nullopt, false, 0, std::nullopt },
            { "a line outside", "x\n| a |\n| - |", std::nullopt, true, 0, std::nullopt },
            { "a block of one line", "| a |\n| - |", std::vector<LineRange> { { 0, 0 } }, true, 0, std::nullopt },
            { "a block past the note's end", "| a |\n| - |", std::vector<LineRange> { { 0, 2 } }, true, 0,
                std::nullopt },
            { "a second line that is no separator", "| a |\n| b |", std::vector<LineRange> { { 0, 1 } }, true, 0,
                std::nullopt },
        };
        for (TableCase const& c : tables) {
            // Set before `open`, which copies it into the editor.
            live_preview = c.live;
            Editor e = open(c.note);
            if (c.blocks)
                e.tables = *c.blocks;
            EXPECT_EQ(e.table_at(c.line), c.found) << c.name;
        }
        // The cell cases below need live preview on again.
        live_preview = true;

        struct CellCase {
            char const* name;
            char const* note;
            std::optional<table::CellAt> cell;
        };
        CellCase const cells[] = {
            { "inside the content", "| a^b  | cd  |\n| --- | --- |", table::CellAt { { 0, 0, 0 }, 1 } },
            { "on the leading bar", "^| ab  | cd  |\n| --- | --- |", table::CellAt { { 0, 0, 0 }, 0 } },
            { "in the spaces after the content", "| ab ^ | cd  |\n| --- | --- |", table::CellAt { { 0, 0, 0 }, 3 } },
            { "on the bar ending a cell", "| ab  ^| cd  |\n| --- | --- |", table::CellAt { { 0, 0, 0 }, 4 } },
            { "past the last bar", "| ab  | cd  |^\n| --- | --- |", table::CellAt { { 0, 0, 1 }, 4 } },
            { "a body row", "x\n| ab  | cd  |\n| --- | --- |\n| e   | f^gh |", table::CellAt { { 1, 1, 1 }, 1 } },
            { "chars, not bytes", "| \u00e9^\u00e9  |\n| --- |", table::CellAt { { 0, 0, 0 }, 1 } },
            { "the separator holds none", "| ab  | cd  |\n| -^-- | --- |", std::nullopt },
            { "outside the table", "| ab  |\n| --- |\n\nt^ail", std::nullopt },
        };
        for (CellCase const& c : cells) {
            Editor e = open(c.note);
            EXPECT_EQ(e.cell_at(e.document.selections().front().head), c.cell) << c.name;
        }
    }

    // The keys of a caret in a cell: where it goes, what the note becomes,
    // and which keys go on to the general handling untouched.
    TEST_F(TableEditing, KeysInACell)
    {
        // A null `after` means that the note and the selection stay as they were. It goes with
        // `handled` false, where the key is left to the general handling; a key that is taken but
        // changes nothing spells its note out instead.
        struct Case {
            char const* name;
            char const* before;
            gui::input::KeyEvent key;
            char const* after;
            bool handled;
        };
        // Moving up or down keeps the char offset but stops at the content's end: from offset 3 in
        // "fgh" the caret lands at 2 in "cd". Keys that change a cell also pad the table again, so
        // Shift+Enter turns "ab" into the six chars "a<br>b" and the separator grows to six
        // dashes. Enter in a blank last row removes that row and leaves the table, using a blank
        // line that is already there or adding one.
        Case const cases[] = {
            { "Down keeps the offset, shortened to the cell", "| a^b  | cd  |\n| --- | --- |\n| e   | fgh |",
                press(Key::ArrowDown), "| ab  | cd  |\n| --- | --- |\n| e^   | fgh |", true },
            { "Shift+Down extends", "| a^b  | cd  |\n| --- | --- |\n| e   | fgh |", press(Key::ArrowDown, shift()),
                "| a~b  | cd  |\n| --- | --- |\n| e^   | fgh |", true },
            { "Down from the last row", "| ab  | cd  |\n| --- | --- |\n| e^   | fgh |", press(Key::ArrowDown), nullptr,
                false },
            { "Down with Alt", "| a^b  | cd  |\n| --- | --- |\n| e   | fgh |", press(Key::ArrowDown, alt()), nullptr,
                false },
            { "Up with Command", "| ab  | cd  |\n| --- | --- |\n| e^   | fgh |", press(Key::ArrowUp, command()),
                nullptr, false },
            { "Up into the header", "| ab  | cd  |\n| --- | --- |\n| e   | fgh^ |", press(Key::ArrowUp),
                "| ab  | cd^  |\n| --- | --- |\n| e   | fgh |", true },
            { "Up from the header", "| a^b  | cd  |\n| --- | --- |", press(Key::ArrowUp), nullptr, false },
            { "Right a grapheme", "| ^ab  | cd  |\n| --- | --- |", press(Key::ArrowRight),
                "| a^b  | cd  |\n| --- | --- |", true },
            { "Right into the next cell", "| ab^  | cd  |\n| --- | --- |", press(Key::ArrowRight),
                "| ab  | ^cd  |\n| --- | --- |", true },
            { "Right into the next row", "| ab  | cd^  |\n| --- | --- |\n| e   | fgh |", press(Key::ArrowRight),
                "| ab  | cd  |\n| --- | --- |\n| ^e   | fgh |", true },
            { "Right out of the table", "| ab  |\n| --- |\n| e^   |\n\ntail", press(Key::ArrowRight),
                "| ab  |\n| --- |\n| e   |\n^\ntail", true },
            { "Right at the note's end stays", "| ab  |\n| --- |\n| e^   |", press(Key::ArrowRight),
                "| ab  |\n| --- |\n| e^   |", true },
            { "Right with Command to the cell's end", "| ^ab  | cd  |\n| --- | --- |",
                press(Key::ArrowRight, command()), "| ab^  | cd  |\n| --- | --- |", true },
            { "Left with Alt a word", "| ab cd^ | x   |\n| ----- | --- |", press(Key::ArrowLeft, alt()),
                "| ab ^cd | x   |\n| ----- | --- |", true },
            { "Left to the previous row's end", "| ab  | cd  |\n| --- | --- |\n| ^e   | fgh |", press(Key::ArrowLeft),
                "| ab  | cd^  |\n| --- | --- |\n| e   | fgh |", true },
            { "Left out to the line above", "x\n| ^ab  |\n| --- |", press(Key::ArrowLeft), "x^\n| ab  |\n| --- |",
                true },
            { "Left at the note's start stays", "| ^ab  |\n| --- |", press(Key::ArrowLeft), "| ^ab  |\n| --- |", true },
            { "Left over a selection without Shift", "| ~a^b  |\n| --- |", press(Key::ArrowLeft), nullptr, false },
            { "Shift+Left across cells", "| ab  | ^cd  |\n| --- | --- |", press(Key::ArrowLeft, shift()),
                "| ab^  | ~cd  |\n| --- | --- |", true },
            { "Right steps over a hidden tag, then a grapheme",
                "| ^<span style=\"color:red\">x</span> |\n| -------------------------------- |", press(Key::ArrowRight),
                "| <span style=\"color:red\">x^</span> |\n| -------------------------------- |", true },
            { "Left steps back over the closing tag",
                "| <span style=\"color:red\">x</span>^ |\n| -------------------------------- |", press(Key::ArrowLeft),
                "| <span style=\"color:red\">^x</span> |\n| -------------------------------- |", true },
            { "Tab to the next cell's end", "| ^ab  | cd  |\n| --- | --- |", press(Key::Tab),
                "| ab  | cd^  |\n| --- | --- |", true },
            { "Tab to the next row", "| ab  | cd^  |\n| --- | --- |\n| e   | fgh |", press(Key::Tab),
                "| ab  | cd  |\n| --- | --- |\n| e^   | fgh |", true },
            { "Tab in the last cell adds a row", "| ab  | cd  |\n| --- | --- |\n| e   | f^gh |", press(Key::Tab),
                "| ab  | cd  |\n| --- | --- |\n| e   | fgh |\n| ^    |     |", true },
            { "Shift+Tab to the previous row", "| ab  | cd  |\n| --- | --- |\n| ^e   | fgh |", press(Key::Tab, shift()),
                "| ab  | cd^  |\n| --- | --- |\n| e   | fgh |", true },
            { "Shift+Tab in the header's first cell", "| a^b  | cd  |\n| --- | --- |", press(Key::Tab, shift()),
                "| a^b  | cd  |\n| --- | --- |", true },
            { "Ctrl+Tab", "| a^b  |\n| --- |", press(Key::Tab, command()), nullptr, false },
            { "Escape leaves for the next line", "| a^b  |\n| --- |\n\ntail", press(Key::Escape),
                "| ab  |\n| --- |\n^\ntail", true },
            { "Escape at the note's end adds a blank line", "| a^b  |\n| --- |", press(Key::Escape),
                "| ab  |\n| --- |\n\n^", true },
            { "Escape with Shift", "| a^b  |\n| --- |", press(Key::Escape, shift()), nullptr, false },
            { "Escape over a selection", "| ~a^b  |\n| --- |", press(Key::Escape), nullptr, false },
            { "Enter adds a row below", "| a^b  | cd  |\n| --- | --- |\n| e   | fgh |", press(Key::Enter),
                "| ab  | cd  |\n| --- | --- |\n| ^    |     |\n| e   | fgh |", true },
            { "Enter keeps the column", "| ab  | c^d  |\n| --- | --- |", press(Key::Enter),
                "| ab  | cd  |\n| --- | --- |\n|     | ^    |", true },
            { "Enter in a blank last row leaves", "| ab  | cd  |\n| --- | --- |\n| ^    |     |", press(Key::Enter),
                "| ab  | cd  |\n| --- | --- |\n\n^", true },
            { "Enter in a blank last row before a line", "| ab  |\n| --- |\n| ^    |\n\ntail", press(Key::Enter),
                "| ab  |\n| --- |\n^\ntail", true },
            { "Shift+Enter types a break", "| a^b  | cd  |\n| --- | --- |", press(Key::Enter, shift()),
                "| a<br>^b | cd  |\n| ------ | --- |", true },
            { "Ctrl+Enter", "| a^b  |\n| --- |", press(Key::Enter, command()), nullptr, false },
            { "Backspace in the spaces after the content only moves", "| ab ^ | cd  |\n| --- | --- |",
                press(Key::Backspace), "| ab^  | cd  |\n| --- | --- |", true },
            { "Backspace at a cell's start goes to the previous end", "| ab  | ^cd  |\n| --- | --- |",
                press(Key::Backspace), "| ab^  | cd  |\n| --- | --- |", true },
            { "Backspace at the first cell's start does nothing", "| ^ab  | cd  |\n| --- | --- |",
                press(Key::Backspace), "| ^ab  | cd  |\n| --- | --- |", true },
            { "Backspace removes a blank body row", "| ab  | cd  |\n| --- | --- |\n| ^    |     |\n| e   | fgh |",
                press(Key::Backspace), "| ab  | cd^  |\n| --- | --- |\n| e   | fgh |", true },
            { "Backspace deletes a grapheme", "| ab^  | cd  |\n| --- | --- |", press(Key::Backspace),
                "| a^   | cd  |\n| --- | --- |", true },
            { "Backspace with Command to the cell's start", "| ab^  | cd  |\n| --- | --- |",
                press(Key::Backspace, command()), "| ^    | cd  |\n| --- | --- |", true },
            { "Delete at a cell's end does nothing", "| ab^  | cd  |\n| --- | --- |", press(Key::Delete),
                "| ab^  | cd  |\n| --- | --- |", true },
            { "Delete a grapheme", "| ^ab  | cd  |\n| --- | --- |", press(Key::Delete), "| ^b   | cd  |\n| --- | --- |",
                true },
            { "Delete over a selection across cells", "| a~b  | c^d  |\n| --- | --- |", press(Key::Delete),
                "| a^   | d   |\n| --- | --- |", true },
            { "End", "| a^b  |\n| --- |", press(Key::End), "| ab^  |\n| --- |", true },
            { "Shift+Home", "| a^b  |\n| --- |", press(Key::Home, shift()), "| ^a~b  |\n| --- |", true },
            { "Ctrl+End", "| a^b  |\n| --- |", press(Key::End, command()), nullptr, false },
            { "Space", "| a^b  |\n| --- |", press(Key::Space), nullptr, false },
        };
        for (Case const& c : cases) {
            Editor e = open(c.before);
            std::string const before = marked(e);
            // `table_key` is called directly, so a refused key goes no further here and the note
            // must be untouched.
            EXPECT_EQ(e.table_key(c.key), c.handled) << c.name;
            EXPECT_EQ(marked(e), c.after ? std::string(c.after) : before) << c.name;
        }
    }

    TEST_F(TableEditing, WithLivePreviewOffKeysTextAndPastesAreOrdinary)
    {
        live_preview = false;
        Editor e = open("| a^b  | cd  |\n| --- | --- |");
        // The tab, the bar and the tabbed paste would each be handled by cell rules in live
        // preview. Here they go into the text as they are, with no escape and no padding.
        send(e, { press(Key::Tab), gui::input::TextEvent { "|" }, gui::input::PasteEvent { "x\ty" } });
        EXPECT_EQ(marked(e), "| a\t|x\ty^b  | cd  |\n| --- | --- |");
        EXPECT_FALSE(e.written_table);
    }

    // Writes keep `tables` and the marks current until the next parse.
    TEST_F(TableEditing, WritesKeepTheBookkeeping)
    {
        Editor e = open("| a^b  |\n| --- |\n\n| x   |\n| --- |\n| y   |");
        // A mark set by hand, to see that writing the whole table clears it.
        e.stale_table = 0;
        ASSERT_EQ(e.tables, (std::vector<LineRange> { { 0, 1 }, { 3, 5 } }));
        // Nothing parses the note after this event, so the line ranges checked below can come from
        // the write alone.
        e.handle_event(lay, frame.ctx, press(Key::Enter), 1.0, env());
        EXPECT_EQ(text(e), "| ab  |\n| --- |\n|     |\n\n| x   |\n| --- |\n| y   |");
        EXPECT_EQ(e.written_table, (std::pair<std::uint64_t, std::uint64_t> { 0, e.document.edits() }));
        EXPECT_FALSE(e.stale_table);
        EXPECT_TRUE(e.reveal_caret);
        // The new row is one more line: the first table grows from 0..1 to 0..2 and the one below
        // moves from 3..5 to 4..6.
        EXPECT_EQ(e.tables, (std::vector<LineRange> { { 0, 2 }, { 4, 6 } })) << "moved before any parse";
        // A cell of the table below is found at once.
        std::size_t const y = e.document.text().line_start(6) + 2;
        EXPECT_EQ(e.cell_at(y), (table::CellAt { { 4, 1, 0 }, 0 }));
    }

    // Typing into a table the editor just wrote rewrites one row line while
    // the columns hold; the table is marked when its widths may have moved,
    // and `finish_edits` pads it again with the caret kept in its cell.
    TEST_F(TableEditing, TheQuickPathRewritesOneRow)
    {
        // The first column's separator is five dashes and its widest cell five chars.
        constexpr char const* NOTE = "| ab    | cd  |\n| ----- | --- |\n| abcde | x   |\n| e     | fgh |";
        // `before` is one row of the note with the caret marked, `row` is that line right after
        // the event, and `stale` tells whether the other lines may now have the wrong padding.
        struct Case {
            char const* name;
            char const* before;
            gui::Event event;
            char const* row;
            std::size_t line;
            bool stale;
        };
        // The widths decide. "ez" still fits five chars, so the padding takes it up. "fghi"
        // outgrows three dashes, and cutting "abcde" to "abcd" may let its column shrink, so both
        // mark the table. A typed bar is stored as two chars, which makes "e" three chars long and
        // still fits.
        Case const cases[] = {
            { "a letter in a narrower cell", "| e^     | fgh |", gui::input::TextEvent { "z" }, "| ez    | fgh |", 3,
                false },
            { "a cell outgrowing its column", "| e     | fgh^ |", gui::input::TextEvent { "i" }, "| e     | fghi |", 3,
                true },
            { "deleting in the widest cell of its column", "| abcde^ | x   |", press(Key::Backspace), "| abcd  | x   |",
                2, true },
            { "deleting in a narrower cell", "| e^     | fgh |", press(Key::Backspace), "|       | fgh |", 3, false },
            { "a pipe typed is stored escaped", "| e^     | fgh |", gui::input::TextEvent { "|" }, "| e\\|   | fgh |",
                3, false },
        };
        for (Case const& c : cases) {
            std::string note = NOTE;
            std::string const row_before = unmark(c.before).first;
            // The plain row is looked up in the note and replaced by its marked form, which puts
            // the caret there without writing the note out for each case.
            note.replace(note.find(row_before), row_before.size(), c.before);
            Editor e = open(note);
            // Without this mark the quick path would refuse and the whole table would be
            // rewritten.
            written(e, 0);
            std::optional<table::CellAt> const cell = e.cell_at(e.document.selections().front().head);
            std::size_t const undo_before = e.document.undo_entries().size();
            send(e, { c.event });

            std::string expected = NOTE;
            expected.replace(expected.find(row_before), row_before.size(), c.row);
            EXPECT_EQ(text(e), expected) << c.name << ": only the row line changes";
            ASSERT_EQ(e.document.undo_entries().size(), undo_before + 1) << c.name;
            wendle_core::document::HistoryEntry const step = e.document.undo_entries().back();
            for (auto const& txn : step.txns) {
                // A rewrite of the whole table would carry line breaks in its text, so their
                // absence shows that a single row was replaced.
                for (auto const& change : txn.changes)
                    EXPECT_EQ(change.text.find('\n'), std::string::npos) << c.name << ": one line in the undo entry";
            }
            EXPECT_EQ(e.stale_table.has_value(), c.stale) << c.name;
            EXPECT_EQ(e.written_table, (std::pair<std::uint64_t, std::uint64_t> { 0, e.document.edits() })) << c.name;

            std::optional<table::CellAt> const typed = e.cell_at(e.document.selections().front().head);
            // The keystroke may have set this, so it is cleared first; if it is true afterwards,
            // `finish_edits` set it.
            e.reveal_caret = false;
            e.finish_edits();
            EXPECT_FALSE(e.stale_table) << c.name;
            EXPECT_FALSE(e.reveal_caret) << c.name << ": the pause never scrolls";
            std::string const now = text(e);
            std::vector<std::string> lines;
            for (std::size_t l = 0; l < e.document.text().len_lines(); ++l)
                lines.push_back(wendle_core::motion::line_text(e.document.text(), l));
            // The views point into `lines`, which must therefore be complete before they are made
            // and stay unchanged while they are in use.
            std::vector<std::string_view> const views(lines.begin(), lines.end());
            // Parsing the result and writing it out again must give the same text, which holds
            // just when the padding is already right.
            EXPECT_EQ(now, md::table::Table::parse(views)->text()) << c.name << ": canonical after the pause";
            EXPECT_EQ(e.cell_at(e.document.selections().front().head), typed) << c.name << ": the caret stays put";
            // Two empty results would compare equal below, so the caret must have been in a cell
            // to begin with.
            ASSERT_TRUE(cell) << c.name;
            // The padding is undone with the keystroke it followed.
            ASSERT_TRUE(e.document.undo()) << c.name;
            EXPECT_EQ(text(e), unmark(note).first) << c.name;
            EXPECT_EQ(e.cell_at(e.document.selections().front().head), cell) << c.name;
        }
    }

    TEST_F(TableEditing, CodeTypedAKeyAtATimeStaysCodeAndTheRowKeepsItsCells)
    {
        Editor e = open("| ab  | cd  |\n| --- | --- |\n| e^   | fgh |");
        // One event per key: the first backquote has nothing to pair with and is stored escaped,
        // the bar is escaped as well, and the last backquote turns the stretch into code and frees
        // the first from its backslash.
        for (char const* typed : { " ", "`", "x", "|", "y", "`" })
            send(e, { gui::input::TextEvent { typed } });
        e.finish_edits();
        // The cell is now eight chars long, so `finish_edits` widens the separator to eight dashes
        // and pads the header to match.
        EXPECT_EQ(marked(e), "| ab       | cd  |\n| -------- | --- |\n| e `x\\|y`^ | fgh |");
        std::string const row = wendle_core::motion::line_text(e.document.text(), 2);
        ASSERT_EQ(md::table::cell_spans(row).size(), 2u) << row;
        // Half the pair deleted: the other half waits escaped, the row whole.
        send(e, { press(Key::Backspace) });
        // Backspace took the closing backquote. The opening one gets its backslash back, or it
        // could pair with a backquote further along the row.
        std::string const after = wendle_core::motion::line_text(e.document.text(), 2);
        EXPECT_EQ(md::table::cell_spans(after).size(), 2u) << after;
        EXPECT_NE(after.find("e \\`x\\|y"), std::string::npos) << after;
    }

    // The pause's reformat: nothing to do leaves the history alone, and a
    // caret outside any cell keeps its line and column.
    TEST_F(TableEditing, TheReformatWritesOnlyAStaleTable)
    {
        struct Case {
            char const* name;
            char const* before;
            // A line number that marks a table as needing new padding. It may be a line inside the
            // table, as the separator case uses 2, and a number that falls on no table is dropped
            // without a write.
            std::optional<std::uint64_t> stale;
            std::vector<Selection> more;
            char const* after;
        };
        // For a caret outside a cell the column is kept by count: it stays two dashes into the
        // second separator while that grows from three dashes to five.
        Case const cases[] = {
            { "nothing stale", "| ab  | cd  |\n| --- | --- |\n| e   | fghij^ |", std::nullopt, {},
                "| ab  | cd  |\n| --- | --- |\n| e   | fghij^ |" },
            { "a canonical table", "| ab^  | cd  |\n| --- | --- |", 0, {}, "| ab^  | cd  |\n| --- | --- |" },
            { "a mark on no table", "| ab  | cd  |\n| --- | --- |\n| e   | fghij |\n\nte^xt", 4, {},
                "| ab  | cd  |\n| --- | --- |\n| e   | fghij |\n\nte^xt" },
            { "a caret on the separator keeps its column", "| ab  | cd  |\n| --- | --^- |\n| e   | fghij |\n\ntext", 2,
                {}, "| ab  | cd    |\n| --- | --^--- |\n| e   | fghij |\n\ntext" },
            { "several selections keep the primary's place", "| ab  | cd  |\n| --- | --- |\n| e   | fghij |\n\nt^ext",
                0, { Selection::caret(1) }, "| ab  | cd    |\n| --- | ----- |\n| e   | fghij |\n\nt^ext" },
        };
        for (Case const& c : cases) {
            Editor e = open(c.before);
            // The last selection added is the primary one.
            Selection const primary = e.document.selections().front();
            for (Selection const& s : c.more)
                e.document.set_selection(s);
            if (!c.more.empty())
                e.document.add_selection(primary);
            e.stale_table = c.stale;
            std::size_t const undo = e.document.undo_entries().size();
            e.finish_edits();
            EXPECT_FALSE(e.stale_table) << c.name;
            EXPECT_EQ(marked(e), c.after) << c.name;
            // Compared without the marks, so a moved caret does not count as a write. The history
            // grows by one step when the text changed and not at all otherwise.
            bool const wrote = unmark(c.after).first != unmark(c.before).first;
            EXPECT_EQ(e.document.undo_entries().size(), undo + (wrote ? 1 : 0)) << c.name;
            if (wrote) {
                // Writing the table leaves one selection, the primary; when nothing is written the
                // others are not checked.
                EXPECT_EQ(e.document.selections().size(), 1u) << c.name;
            }
        }
    }

    TEST_F(TableEditing, TheQuickPathRefusesWhatItDidNotWrite)
    {
        constexpr char const* NOTE = "| ab  | cd  |\n| --- | --- |\n| e   | fgh |\n| e | f |\n| e   | f   | g |\n\n"
                                     "| x   |\n| --- |";
        struct Case {
            char const* name;
            std::optional<std::pair<std::uint64_t, std::uint64_t>> written;
            std::optional<std::uint64_t> stale;
            table::CellPos cell;
        };
        // Opened just to read the edit count of a fresh note. The editors opened below go through
        // the same steps, so the count fits them too.
        Editor probe = open(NOTE);
        std::uint64_t const now = probe.document.edits();
        Case const cases[] = {
            { "written before the last edit", std::pair<std::uint64_t, std::uint64_t> { 0, now + 1 }, std::nullopt,
                { 0, 1, 0 } },
            { "another table written", std::pair<std::uint64_t, std::uint64_t> { 6, now }, std::nullopt, { 0, 1, 0 } },
            { "another table stale", std::pair<std::uint64_t, std::uint64_t> { 0, now }, 6, { 0, 1, 0 } },
            { "a row that is not canonical", std::pair<std::uint64_t, std::uint64_t> { 0, now }, std::nullopt,
                { 0, 2, 0 } },
            { "a row with more cells than the separator", std::pair<std::uint64_t, std::uint64_t> { 0, now },
                std::nullopt, { 0, 3, 0 } },
        };
        for (Case const& c : cases) {
            Editor e = open(NOTE);
            e.written_table = c.written;
            e.stale_table = c.stale;
            // A refusal must come before the document is touched, so that the caller can still
            // write the whole table instead.
            EXPECT_FALSE(e.edit_cell_in_row(c.cell, 0, 0, "z", EditKind::Insert)) << c.name;
            EXPECT_EQ(text(e), NOTE) << c.name;
        }
        // The same row written by the editor takes the edit.
        Editor e = open(NOTE);
        // The same cell and text as in the refused cases, now with a fitting mark, which shows
        // that the marks and not the edit were the reason.
        written(e, 0);
        EXPECT_TRUE(e.edit_cell_in_row({ 0, 1, 0 }, 0, 0, "z", EditKind::Insert));
        EXPECT_EQ(e.row_cells(0, 1), (std::vector<std::string> { "ze", "fgh" }));
    }

    TEST_F(TableEditing, TypingOverSelections)
    {
        struct Case {
            char const* name;
            char const* before;
            char const* typed;
            char const* after;
        };
        // The typed text goes where the selection starts in the note, whichever way it was drawn.
        // In the second case the anchor is in the lower row, yet the "X" lands after the "c" in
        // the header; "efg" keeps just its "g", and no row is removed.
        Case const cases[] = {
            { "over two cells of a row", "| a~b  | cd  | e^f  |\n| --- | --- | --- |", "X",
                "| aX^  |     | f   |\n| --- | --- | --- |" },
            { "backwards over rows", "| ab  | c^d  |\n| --- | --- |\n| ef~g | h   |", "X",
                "| ab  | cX^  |\n| --- | --- |\n| g   | h   |" },
            { "inside one cell", "| a~bc^d |\n| ---- |", "|", "| a\\|^d |\n| ---- |" },
        };
        for (Case const& c : cases) {
            Editor e = open(c.before);
            send(e, { gui::input::TextEvent { c.typed } });
            EXPECT_EQ(marked(e), c.after) << c.name;
        }
        // Into another table the selection is no cell edit.
        Editor e = open("| a~b  |\n| --- |\n\n| c^d  |\n| --- |");
        // A selection that ends in a second table is refused without changing either, which leaves
        // the typing to the general handling.
        EXPECT_FALSE(e.table_type("X"));
        EXPECT_EQ(text(e), "| ab  |\n| --- |\n\n| cd  |\n| --- |");
    }

    TEST_F(TableEditing, CutAndPaste)
    {
        struct Case {
            char const* name;
            char const* before;
            // Empty for a cut; otherwise the text to paste.
            std::optional<std::string> pasted;
            char const* copied;
            char const* after;
        };
        // Tabs split a paste into columns and line breaks into rows, and a final line break adds
        // no row. Such pieces replace whole cells, so "ab" becomes "p\\|q", and the table grows to
        // take pieces beyond its edge. A single line without tabs is typed at the caret instead:
        // "xy" inside "ab" gives "axyb".
        Case const cases[] = {
            { "cut of a selection", "| ~ab^  | cd  |\n| --- | --- |", std::nullopt, "ab",
                "| ^    | cd  |\n| --- | --- |" },
            { "cut at a caret takes the body row", "| ab  | cd  |\n| --- | --- |\n| e^   | fgh |\n\ntail", std::nullopt,
                "| e   | fgh |\n", "| ab^  | cd  |\n| --- | --- |\n\ntail" },
            { "cut at a caret in the header does nothing", "| a^b  |\n| --- |\n| e   |", std::nullopt, "",
                "| a^b  |\n| --- |\n| e   |" },
            { "two pieces into the last column add a column", "| ab  | cd^  |\n| --- | --- |\n| e   | fgh |",
                std::string("x\ty\n"), "", "| ab  | x   | y^   |\n| --- | --- | --- |\n| e   | fgh |     |" },
            { "lines add rows", "| ab  | cd  |\n| --- | --- |\n| e^   | fgh |", std::string("1\r\n2\r\n"), "",
                "| ab  | cd  |\n| --- | --- |\n| 1   | fgh |\n| 2^   |     |" },
            { "pieces are trimmed and escaped", "| a^b  | cd  |\n| --- | --- |", std::string(" p|q \t r "), "",
                "| p\\|q | r^   |\n| ---- | --- |" },
            { "one line goes into the cell", "| a^b  |\n| --- |", std::string("xy\n"), "", "| axy^b |\n| ---- |" },
            { "no cell under the caret", "| ab  |\n| --- |\n\nt^", std::string("x\ty\n"), "",
                "| ab  |\n| --- |\n\ntx\ty\n^" },
        };
        for (Case const& c : cases) {
            Editor e = open(c.before);
            std::string const first = text(e);
            if (c.pasted) {
                send(e, { gui::input::PasteEvent { *c.pasted } });
            } else {
                std::string copied;
                // True even in the header, where nothing is cut and the copied text stays empty:
                // the key counts as handled.
                ASSERT_TRUE(e.table_cut(copied)) << c.name;
                EXPECT_EQ(copied, c.copied) << c.name;
            }
            EXPECT_EQ(marked(e), c.after) << c.name;
            // The cut in the header changes nothing, so there would be no step to undo.
            if (first != text(e)) {
                EXPECT_TRUE(e.document.undo()) << c.name;
                EXPECT_EQ(text(e), first) << c.name << ": one undo step";
            }
        }
        // Several carets paste as usual.
        Editor e = open("| a^b  |\n| --- |\nx");
        // With a second caret the tab goes into the cell as plain text, and the table is not
        // padded again.
        e.document.add_selection(Selection::caret(e.document.len_chars()));
        send(e, { gui::input::PasteEvent { "1\t2" } });
        EXPECT_EQ(text(e), "| a1\t2b  |\n| --- |\nx1\t2");
    }

    // A plain grid of cells follows every step: typing, deleting, pasting
    // tab-separated text and cutting in the table must leave exactly the
    // grid's cells, the pause must leave the canonical table, and undoing
    // everything the first note.
    TEST_F(TableEditing, AgreesWithAPlainGrid)
    {
        using Grid = std::vector<std::vector<std::string>>;
        // Splits a cell into whole chars, so an index into the result is the same as a caret
        // offset even for multi-byte letters.
        auto chars = [](std::string const& s) {
            std::vector<std::string> out;
            for (std::size_t b = 0; b < s.size();) {
                std::size_t const n = wendle_shared::utf8::decode(s, b).length;
                out.push_back(s.substr(b, n));
                b += n;
            }
            return out;
        };
        auto join = [](std::vector<std::string> const& cs) {
            std::string out;
            for (std::string const& c : cs)
                out += c;
            return out;
        };
        // Includes chars of two and three bytes. None is a backquote, a backslash or a space, so
        // the grid needs one storage rule: a bar is kept as backslash and bar.
        std::vector<std::string> const letters = { "a", "b", "Z", "7", "\u754c", "\u00e9", "|" };

        for (unsigned seed = 1; seed <= 12; ++seed) {
            std::mt19937 rng(seed);
            // Gives 0 to n - 1, so n must not be 0; the callers below see to that.
            auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
            std::size_t const columns = 1 + pick(6);
            md::table::Table start;
            start.aligns.assign(columns, md::table::Align::None);
            // The grid holds cells as they are stored, escapes included: a header row and two
            // blank body rows.
            Grid grid(3, std::vector<std::string>(columns));
            for (std::size_t c = 0; c < columns; ++c)
                grid[0][c] = "h" + std::to_string(c);
            start.rows = grid;
            std::string const first = "intro\n" + start.text() + "\n\nafter";
            Editor e = open(first);
            // Lets the first keystrokes take the quick path instead of rewriting the whole table.
            written(e, 1);

            for (int step = 0; step < 400; ++step) {
                e.refresh_blocks(nullptr);
                std::size_t const r = pick(grid.size());
                // `columns` is not raised when a paste widens the grid. Columns are not removed,
                // so the index stays valid; the added ones are reached through pastes alone.
                std::size_t const c = pick(columns);
                std::vector<std::string> cell = chars(grid[r][c]);
                // One more than the length, so the caret can also stand after the last char.
                std::size_t const at = pick(cell.size() + 1);
                auto pos = [&](std::size_t row, std::size_t col, std::size_t offset) {
                    // Looked up in the document as it is now, because the padding around a cell
                    // changes from step to step.
                    return table::cell_pos(e.document.text(), { 1, row, col }, offset);
                };
                e.document.set_selection(Selection::caret(pos(r, c, at)));
                switch (pick(6)) {
                case 0:
                case 1: {
                    std::string const letter = letters[pick(letters.size())];
                    send(e, { gui::input::TextEvent { letter } });
                    // The caret may fall between a backslash and its bar. The editor first steps
                    // out to the front of the escape, and the grid has to do the same.
                    std::size_t const into = table::out_of_escape(grid[r][c], at, false);
                    cell.insert(cell.begin() + static_cast<std::ptrdiff_t>(into), letter == "|" ? "\\|" : letter);
                    grid[r][c] = join(cell);
                    break;
                }
                case 2:
                    send(e, { press(Key::Backspace) });
                    if (at > 0) {
                        // An escape goes whole.
                        std::size_t const from = table::out_of_escape(grid[r][c], at - 1, false);
                        // Both ends are moved out of an escape, one to its front and one to its
                        // back. With the caret in the middle of a stored bar, or after it,
                        // Backspace removes both of its chars.
                        cell.erase(cell.begin() + static_cast<std::ptrdiff_t>(from),
                            cell.begin() + static_cast<std::ptrdiff_t>(table::out_of_escape(grid[r][c], at, true)));
                        grid[r][c] = join(cell);
                    } else if (r > 0
                        && std::all_of(grid[r].begin(), grid[r].end(), [](auto const& x) { return x.empty(); })) {
                        // At a cell's start the key moves the caret and changes no text, except in
                        // a wholly blank body row, which it removes. The header is kept, so the
                        // grid cannot become empty.
                        grid.erase(grid.begin() + static_cast<std::ptrdiff_t>(r));
                    }
                    break;
                case 3:
                    send(e, { press(Key::Delete) });
                    if (at < cell.size()) {
                        std::size_t const from = table::out_of_escape(grid[r][c], at, false);
                        cell.erase(cell.begin() + static_cast<std::ptrdiff_t>(from),
                            cell.begin() + static_cast<std::ptrdiff_t>(table::out_of_escape(grid[r][c], at + 1, true)));
                        // At a cell's end Delete does nothing, so the grid is changed just when a
                        // char follows the caret.
                        grid[r][c] = join(cell);
                    }
                    break;
                case 4: {
                    std::size_t const lines = 1 + pick(2);
                    // A single line gets two pieces, since one piece without a tab would be typed
                    // into the cell at the caret and not replace it.
                    std::size_t const pieces = lines == 1 ? 2 : 1 + pick(2);
                    std::string pasted;
                    for (std::size_t l = 0; l < lines; ++l) {
                        if (r + l >= grid.size())
                            grid.emplace_back(grid.front().size());
                        for (std::size_t p = 0; p < pieces; ++p) {
                            std::string const piece = "p" + std::to_string(pick(100));
                            pasted += (p ? "\t" : "") + piece;
                            if (c + p >= grid.front().size()) {
                                // Widens all rows together, as a table's rows share their columns.
                                // Pieces come left to right, so one new column at a time is
                                // enough.
                                for (auto& row : grid)
                                    row.emplace_back();
                            }
                            grid[r + l][c + p] = piece;
                        }
                        pasted += "\n";
                    }
                    send(e, { gui::input::PasteEvent { pasted } });
                    break;
                }
                default:
                    // With just a caret, a cut takes the whole body row. The grid needs more than
                    // one body row for this branch; otherwise part of a cell is selected and cut.
                    if (r > 0 && grid.size() > 2) {
                        send(e, { gui::input::CutEvent {} });
                        grid.erase(grid.begin() + static_cast<std::ptrdiff_t>(r));
                    } else if (!cell.empty()) {
                        std::size_t const a = pick(cell.size());
                        // Lies between a + 1 and the length, so the selection is not empty. With 4
                        // chars and a = 1 it is 2, 3 or 4.
                        std::size_t const b = a + 1 + pick(cell.size() - a);
                        e.document.set_selection(Selection::range(pos(r, c, a), pos(r, c, b)));
                        send(e, { gui::input::CutEvent {} });
                        // A selection end inside an escape is widened to take in both chars, so no
                        // lone backslash or bare bar is left.
                        cell.erase(
                            cell.begin() + static_cast<std::ptrdiff_t>(table::out_of_escape(grid[r][c], a, false)),
                            cell.begin() + static_cast<std::ptrdiff_t>(table::out_of_escape(grid[r][c], b, true)));
                        grid[r][c] = join(cell);
                    }
                    break;
                }
                e.refresh_blocks(nullptr);
                std::optional<table::TableRead> const read = e.read_table(1);
                ASSERT_TRUE(read) << "seed " << seed << " step " << step << "\n" << text(e);
                // Cells are compared and not the text, because a stale table may have uneven
                // padding until the next pause.
                ASSERT_EQ(read->table.rows, grid) << "seed " << seed << " step " << step << "\n" << text(e);
                if (pick(10) == 0) {
                    e.finish_edits();
                    std::string const now = text(e);
                    // Read before the pause, so the comparison also shows that padding changed no
                    // cell.
                    md::table::Table canonical = read->table;
                    EXPECT_EQ(now, "intro\n" + canonical.text() + "\n\nafter") << "seed " << seed << " step " << step;
                }
            }
            // `undo` returns false once no step is left. The padding written by pauses must come
            // undone along with the edits.
            while (e.document.undo()) { }
            EXPECT_EQ(text(e), first) << "seed " << seed;
        }
    }

    // Keys only, through the editor's frames: a table typed, filled with Tab,
    // left with Enter twice, then undone step by step.
    TEST(TableEditingFrames, ATableTypedAndUndone)
    {
        testing::Screen s;
        Editor e = testing::editor_on("");
        s.focus(e, { 640, 100 }, 1.0);
        double t = 1.1;
        auto frame = [&](std::vector<gui::Event> events) {
            // Each frame gets a later time than the last, starting after the one used for the
            // focus.
            t += 0.05;
            s.run(e, std::move(events), t);
        };
        auto type = [&](std::string_view text) {
            for (char c : text)
                frame({ gui::input::TextEvent { std::string(1, c) } });
        };
        type("| a | b |");
        frame({ press(Key::Enter) });
        // The separator arrives in one burst; the caret then goes into the header.
        std::vector<gui::Event> burst;
        // Ten events in one frame: the separator is finished within a single run, with no frame
        // between its chars.
        for (char c : std::string_view("| - | - |"))
            burst.push_back(gui::input::TextEvent { std::string(1, c) });
        frame(burst);
        // The table is recognised but still as typed, without padding.
        EXPECT_EQ(marked(e), "| ^a | b |\n| - | - |");
        frame({ press(Key::Tab) });
        // The first Tab goes to the second header cell. This one finds no further cell and adds a
        // body row, writing the table in its padded form.
        frame({ press(Key::Tab) });
        type("1");
        frame({ press(Key::Tab) });
        type("22");
        // Adds a blank row below; the second Enter removes it again and puts the caret two lines
        // below the last row.
        frame({ press(Key::Enter) });
        frame({ press(Key::Enter) });
        EXPECT_EQ(marked(e), "| a   | b   |\n| --- | --- |\n| 1   | 22  |\n\n^");
        EXPECT_FALSE(e.stale_table);

        std::vector<std::string> seen { text_of(e) };
        gui::Modifiers ctrl = command();
        while (true) {
            t += 1.0;
            // One undo per frame, with the frames a second apart. The loop ends at the first one
            // that leaves the text as it was.
            s.run(e, { press(Key::Z, ctrl) }, t);
            if (text_of(e) == seen.back())
                break;
            seen.push_back(text_of(e));
        }
        EXPECT_EQ(seen.back(), "") << "undone to the empty note";
        // The list starts with the finished note, so five texts mean at least four undo steps that
        // changed something.
        EXPECT_GE(seen.size(), 5u) << "step by step";
    }

} // namespace table_editing_tests
} // namespace wendle_editor
