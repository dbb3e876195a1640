// Caret steps and deletions over hidden colour tags, word targets, what the
// kept parse answers (bare addresses, tags, find ranges), visual-row motion
// corners, scroll distances over folds, table write-back corners and the find
// bar's tooltips.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "wendle_core/markdown/table.hpp"
#include "wendle_core/markdown/tags.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/editor_support.hpp"
#include "wendle_editor/find.hpp"
#include "wendle_editor/motion.hpp"

namespace wendle_editor {
namespace edit_motion_tests {

    namespace md = wendle_core::markdown;
    using testing::editor_on;
    using wendle_core::document::EditKind;
    using wendle_core::document::Selection;
    using Key = gui::Key;

    // 25 chars long. The tag names its own colour, so a search of a note for "red" finds the
    // opening tag as well as the word inside the run.
    std::string const OPEN = "<span style=\"color: red\">";
    std::string const CLOSE = "</span>";
    // "a " then the run: the opening tag starts at 2.
    std::string const RED = "a " + OPEN + "red" + CLOSE;
    // INNER is the offset of the "r" after the opening tag, 2 + 25 = 27. AFTER lies just past the
    // closing tag, 27 + 3 + 7 = 37, which is also the length of RED. The text is ASCII, so the
    // same numbers serve as byte offsets in ranges and as char positions in selections.
    std::size_t const INNER = 2 + OPEN.size();
    std::size_t const AFTER = INNER + 3 + CLOSE.size();

    // Members are initialised in the order they are declared, so `frame` must stay above `lay`,
    // whose initialiser calls into it. GoogleTest builds a new fixture for every test, so nothing
    // laid out in one test carries over to the next.
    struct EditMotion : ::testing::Test {
        layout::testing::Frame frame;
        layout::Layouter lay = frame.layouter(1.0f, 600.0f);

        // Sets live preview before it parses, then leaves the editor with a current parse although
        // no frame has run. The tests read `lines`, tags and addresses from that parse, so a test
        // that edits the text has to call `refresh_blocks` again before it relies on them.
        static Editor parsed(std::string_view text, std::size_t caret = 0, bool live = true)
        {
            Editor e = editor_on(text, caret);
            e.live_preview = live;
            e.refresh_blocks(nullptr);
            return e;
        }
        // Sets just the theme, fonts, images and live preview; the other members keep the defaults
        // of `EditorEnv`. Designated initialisers must follow the order in which the struct
        // declares its members.
        EditorEnv env(bool live)
        {
            return EditorEnv {
                .theme = frame.theme, .fonts = frame.fonts, .images = frame.images, .live_preview = live
            };
        }
        // Hands one key press straight to `handle_event`, without a frame around it. The parse is
        // refreshed first because an earlier edit may have left it out of date, and `env` gets the
        // editor's own live preview setting so that the two cannot disagree.
        void press(Editor& e, Key k, gui::Modifiers m = {})
        {
            e.refresh_blocks(nullptr);
            e.handle_event(lay, frame.ctx, gui::input::KeyEvent { k, true, false, m }, 1.0, env(e.live_preview));
        }
        // The primary selection need not be the one at index 0, so its index is asked for.
        static std::size_t head(Editor const& e) { return e.document.selections()[e.document.primary()].head; }
        static std::string text(Editor const& e) { return e.document.text().to_string(); }
    };

    gui::Modifiers alt()
    {
        gui::Modifiers m;
        m.alt = true;
        return m;
    }

    // A tag shows when a selection covers part of it or a caret stands strictly between its ends;
    // touching an end does not count. Carets at 2, 27 and 37 leave both tags hidden, a caret at 4
    // shows the tag over 2 to 27, and a selection from 27 to 37 touches the opening tag but covers
    // the closing one.
    TEST_F(EditMotion, ColourTagsHideUnlessASelectionReachesIntoThem)
    {
        md::ByteRange const open { 2, INNER };
        md::ByteRange const close { INNER + 3, AFTER };
        std::string const empty = "a " + OPEN + CLOSE;
        md::ByteRange const empty_open { 2, INNER };
        // With nothing between the tags, the closing one starts at 27, where the opening one ends.
        // A caret there touches both and is inside neither.
        md::ByteRange const empty_close { INNER, INNER + CLOSE.size() };
        struct Case {
            char const* name;
            std::string note;
            std::size_t line;
            std::vector<Selection> selections;
            std::vector<md::ByteRange> hidden;
        };
        std::vector<Case> const cases = {
            { "away from the tags both hide", RED, 0, { Selection::caret(0) }, { open, close } },
            { "a caret strictly inside the opening tag shows it alone", RED, 0, { Selection::caret(4) }, { close } },
            { "a selection over the word and the closing tag shows that tag", RED, 0,
                { Selection::range(INNER, AFTER) }, { open } },
            { "a caret at a tag's start keeps it hidden", RED, 0, { Selection::caret(2) }, { open, close } },
            { "a caret at a tag's end keeps it hidden", RED, 0, { Selection::caret(INNER) }, { open, close } },
            { "a caret after the closing tag keeps it hidden", RED, 0, { Selection::caret(AFTER) }, { open, close } },
            { "an empty run hides whole", empty, 0, { Selection::caret(0) }, { empty_open, empty_close } },
            { "a caret between an empty run's tags keeps both hidden", empty, 0, { Selection::caret(INNER) },
                { empty_open, empty_close } },
            { "an empty run on a code line shows", "```\n" + empty + "\n```", 1, { Selection::caret(0) }, {} },
            { "an empty run in front matter shows", "---\nk: " + OPEN + CLOSE + "\n---\nbody", 1,
                { Selection::caret(0) }, {} },
            { "a selection on another line reveals nothing", RED + "\nnext", 0,
                { Selection::range(AFTER + 1, AFTER + 3) }, { open, close } },
        };
        for (Case const& c : cases) {
            Editor e = parsed(c.note);
            e.document.set_selections(c.selections);
            rope::Rope const& t = e.document.text();
            // `lines` is indexed just below; a note that parsed into fewer lines than the case
            // expects ends the test here instead of reading past the end.
            ASSERT_LT(c.line, e.lines.size()) << c.name;
            std::vector<md::ByteRange> const got
                = e.color_tags_hidden(t.line_text(c.line), t.line_start(c.line), e.lines[c.line]);
            EXPECT_EQ(got, c.hidden) << c.name;
        }
        // Source mode lays every tag out.
        Editor source = parsed(RED, 0, false);
        EXPECT_EQ(source.line_layout(lay, 0).text->char_count(), RED.size());
        Editor live = parsed(RED, 0);
        // The 37 chars of RED less the 25 and 7 of its tags leave the 5 of "a red".
        EXPECT_EQ(live.line_layout(lay, 0).text->char_count(), 5u);
    }

    // One key press never lands inside a hidden tag or deletes part of one.
    TEST_F(EditMotion, StepsAndDeletionsHopHiddenTags)
    {
        // The runs touch, so 32 hidden chars lie between "a" and "b". With `a_at` at 26 and `b_at`
        // at 26 + 1 + 7 + 25 = 59, ArrowRight from 27 has to cross both tags and then "b", ending
        // at 60.
        std::string const two = "x" + OPEN + "a" + CLOSE + OPEN + "b" + CLOSE;
        std::size_t const a_at = 1 + OPEN.size();
        std::size_t const b_at = a_at + 1 + CLOSE.size() + OPEN.size();
        struct Case {
            char const* name;
            std::string note;
            bool live;
            Selection before;
            Key key;
            gui::Modifiers mods;
            std::string after_text;
            Selection after;
        };
        // Crossing a tag does not use up the key: one visible char is still passed or deleted.
        // ArrowRight from 30 crosses the closing tag to 37 and then "z", to 38. Backspace from 37
        // goes back over the tag to 30 and deletes the "d" at 29. In source mode the tag is plain
        // text, so ArrowRight takes 30 to 31.
        std::vector<Case> const cases = {
            { "Right before the closing tag ends one past it", RED + "z", true, Selection::caret(INNER + 3),
                Key::ArrowRight, {}, RED + "z", Selection::caret(AFTER + 1) },
            { "Backspace after the closing tag deletes the last coloured char", RED, true, Selection::caret(AFTER),
                Key::Backspace, {}, "a " + OPEN + "re" + CLOSE, Selection::caret(INNER + 2) },
            { "Delete before the opening tag deletes the first coloured char", RED, true, Selection::caret(2),
                Key::Delete, {}, "a " + OPEN + "ed" + CLOSE, Selection::caret(INNER) },
            { "a selection hops its head only", RED + "z", true, Selection::range(0, INNER + 3), Key::ArrowRight,
                gui::Modifiers { .shift = true }, RED + "z", Selection::range(0, AFTER + 1) },
            { "touching tags hop in one go", two, true, Selection::caret(a_at + 1), Key::ArrowRight, {}, two,
                Selection::caret(b_at + 1) },
            { "source mode steps into the tag", RED, false, Selection::caret(INNER + 3), Key::ArrowRight, {}, RED,
                Selection::caret(INNER + 4) },
            { "source mode deletes the tag's last char", RED, false, Selection::caret(AFTER), Key::Backspace, {},
                RED.substr(0, RED.size() - 1), Selection::caret(AFTER - 1) },
        };
        for (Case const& c : cases) {
            Editor e = parsed(c.note, 0, c.live);
            e.document.set_selection(c.before);
            press(e, c.key, c.mods);
            EXPECT_EQ(text(e), c.after_text) << c.name;
            EXPECT_TRUE(e.document.selections()[0].same_ends(c.after)) << c.name;
        }
    }

    // `drop_color_left_empty` gets the selections and the edit count from before the carets moved
    // and sets them against the document as it is now. A run goes when a caret stood between its
    // tags and none does any more; a caret within the text of a tag, as at 4, does not count as
    // having been in the run.
    TEST_F(EditMotion, EmptyRunsGoOnlyWhenACaretLeavesThemUntyped)
    {
        std::string const empty = OPEN + CLOSE;
        std::string const note = "a " + empty + " b " + empty + " c";
        // The first run is entered at 2 + 25 = 27. The second one starts after 2 + 32 + 3 = 37
        // chars, so `second` is 37 + 25 = 62.
        std::size_t const first = 2 + OPEN.size();
        std::size_t const second = 2 + empty.size() + 3 + OPEN.size();
        struct Case {
            char const* name;
            bool live;
            std::vector<Selection> before;
            std::vector<Selection> after;
            std::string expected;
        };
        std::vector<Case> const cases = {
            { "two runs left by two carets", true, { Selection::caret(first), Selection::caret(second) },
                { Selection::caret(0) }, "a  b  c" },
            { "a caret still inside keeps its run", true, { Selection::caret(first), Selection::caret(second) },
                { Selection::caret(0), Selection::caret(second) }, "a  b " + empty + " c" },
            { "a caret that was reading a tag's text leaves the run", true, { Selection::caret(4) },
                { Selection::caret(0) }, note },
            { "source mode removes nothing", false, { Selection::caret(first) }, { Selection::caret(0) }, note },
        };
        for (Case const& c : cases) {
            Editor e = parsed(note, 0, c.live);
            e.document.set_selections(c.before);
            // Read back from the document instead of reusing `c.before`, so that the call gets the
            // selections in the form the document holds them.
            std::vector<Selection> const before = e.document.selections();
            std::uint64_t const edits = e.document.edits();
            e.document.set_selections(c.after);
            e.drop_color_left_empty(before, edits);
            EXPECT_EQ(text(e), c.expected) << c.name;
            // In the case with two carets both removals have to share one undo step, or a single
            // undo would bring back one run and not the other.
            if (c.expected != note) {
                EXPECT_EQ(e.document.undo_entries().size(), 1u) << c.name << ": one undo step";
                ASSERT_TRUE(e.document.undo());
                EXPECT_EQ(text(e), note) << c.name;
            }
        }
    }

    // `word_target` gives a position just where hidden tags matter to word motion. Without a value
    // the caller goes by ordinary word boundaries, as the Option+Delete part below shows.
    TEST_F(EditMotion, WordTargetsSkipHiddenTags)
    {
        std::string const note = "say " + OPEN + "red" + CLOSE + " word";
        // `inner` is 4 + 25 = 29 and the closing tag ends at 39. Forward from 3 the target is 32,
        // still inside the run, so a char typed there is coloured too. Backward from 40, the "w"
        // of "word", it is 29, past the opening tag and not in front of it.
        std::size_t const inner = 4 + OPEN.size();
        std::string const fenced = "```\n" + note + "\n```";
        struct Case {
            char const* name;
            std::string note;
            bool live;
            std::size_t at;
            bool forward;
            std::optional<std::size_t> target;
        };
        std::vector<Case> const cases = {
            { "right onto a coloured word lands before its closing tag", note, true, 3, true, inner + 3 },
            { "left onto a coloured word lands on its first char", note, true, inner + 3 + CLOSE.size() + 1, false,
                inner },
            { "left from inside the word", note, true, inner + 2, false, inner },
            { "at the visible text's end there is none", note, true, note.size(), true, std::nullopt },
            { "a line without runs has none", "plain words", true, 0, true, std::nullopt },
            { "source mode has none", note, false, 3, true, std::nullopt },
            { "a code line has none", fenced, true, 4 + 3, true, std::nullopt },
        };
        for (Case const& c : cases) {
            Editor e = parsed(c.note, 0, c.live);
            EXPECT_EQ(e.word_target(c.at, c.forward), c.target) << c.name;
        }

        // Option+Delete: a caret without a target deletes to the next word
        // boundary while another caret uses its target.
        std::string const two = "one two\n" + note;
        Editor e = parsed(two, 0);
        std::size_t const line1 = 8;
        // The caret at 0 is on a line without runs and has no target; the one at 8 + 4 = 12 stands
        // right before the opening tag.
        e.document.set_selections({ Selection::caret(0), Selection::caret(line1 + 4) });
        press(e, Key::Delete, alt());
        std::string const after = text(e);
        EXPECT_EQ(after.substr(0, 9), " two\nsay ") << after;
        // The opening tag spells out its colour, so this passes only if that tag went along with
        // the word.
        EXPECT_EQ(after.find("red"), std::string::npos) << after;
        EXPECT_EQ(e.document.undo_entries().size(), 1u);
    }

    TEST_F(EditMotion, TheKeptParseAnswersAddressesTagsAndFindRanges)
    {
        // "é" is two bytes: positions count chars.
        Editor e = parsed("é https://a.example/x and [https://a.example/x](https://a.example/x) <https://b.example>\n"
                          "next https://c.example.");
        // The address starts at char 2, which is byte 3. A link's label and target and an address
        // in angle brackets do not count as bare, so the line gives one entry for its four
        // addresses.
        std::vector<std::pair<std::size_t, std::string>> const first = e.bare_urls_on(0);
        EXPECT_EQ(first, (std::vector<std::pair<std::size_t, std::string>> { { 2, "https://a.example/x" } }));
        std::size_t const line1 = e.document.text().line_start(1);
        std::vector<std::pair<std::size_t, std::string>> const all = e.bare_urls();
        // Positions count from the start of the note, hence `line1` + 5 for the second entry. The
        // full stop that closes the sentence is left out of the address.
        EXPECT_EQ(all,
            (std::vector<std::pair<std::size_t, std::string>> {
                { 2, "https://a.example/x" }, { line1 + 5, "https://c.example" } }));
        // The note has two lines; asking for one past the end gives an empty list.
        EXPECT_TRUE(e.bare_urls_on(7).empty());
        // Once the text changes, the parse no longer answers.
        e.document.insert("z");
        EXPECT_TRUE(e.bare_urls_on(0).empty());
        EXPECT_TRUE(e.bare_urls().empty());

        // Tags: front matter first, one per spelling whatever its case; all "#" go.
        Editor tagged = parsed("---\ntags: [idea]\n---\nA #Idea and #more\n");
        // "idea" from the front matter comes first and keeps its spelling; "#Idea" in the body is
        // the same tag and adds no entry.
        EXPECT_EQ(tagged.tags(), (std::vector<std::string> { "idea", "more" }));
        std::string const flat = tagged.document.text().to_string();
        // The free function, given the same text and line records, has to agree with the editor's
        // own answer.
        EXPECT_EQ(md::tags_from_lines(flat, tagged.lines), tagged.tags());
        // A tag span written with several "#" loses them all; lines without
        // a tag are never read.
        std::vector<md::LineInfo> records(2);
        records[1].spans.push_back(md::Span { 2, 5, md::Style(md::Style::TAG) });
        std::vector<std::size_t> read;
        // Returns the same text for any line, so the tag found proves nothing about which line was
        // fetched; the list in `read` does.
        auto source = [&](std::size_t line) {
            read.push_back(line);
            return std::string("a ##x");
        };
        EXPECT_EQ(md::tags_from_lines("", records, 2, source), (std::vector<std::string> { "x" }));
        EXPECT_EQ(read, (std::vector<std::size_t> { 1 }));

        // A match over one multi-byte char is one char long.
        Editor found = parsed("aé b é");
        (void)found.open_find();
        // Assigning `query` by itself tells the editor nothing, so `changed_search` has to follow
        // it, and `refresh_find` then brings `matches` up to date.
        found.find->query = "é";
        found.find->changed_search();
        found.refresh_find();
        // In bytes the second "é" would be 6 to 8; as chars it is 5 to 6.
        EXPECT_EQ(found.find->matches, (std::vector<std::pair<std::size_t, std::size_t>> { { 1, 2 }, { 5, 6 } }));
    }

    TEST_F(EditMotion, RowEdgesPagesAndWholeLines)
    {
        // A row of nothing but blanks: End stops one char in.
        std::string const blanks(400, ' ');
        Editor spaces = parsed(blanks + "x");
        layout::LineLayout const l = spaces.line_layout(lay, 0);
        // Were everything on one row, the "x" would be on it too and the row would no longer be
        // all blanks.
        ASSERT_GE(l.text->rows.size(), 2u) << "the blanks must wrap";
        EXPECT_EQ(spaces.row_edge(lay, 0, true), 1u);

        // Page rows: max(floor(h / 1.65 s) - 2, 1), anything not a number as 0.
        struct Page {
            float height;
            float size;
            std::size_t rows;
        };
        // 330 / 16.5 is 20 rows, less 2 gives 18. 49 / 16.5 floors to 2, less 2 leaves 0, which is
        // raised to 1 so that a page key still moves. A size of 0 makes the quotient infinite, and
        // that has to end at 1 as well, not at a count too large to convert.
        Page const pages[] = {
            { 330.0f, 10.0f, 18 },
            { 49.0f, 10.0f, 1 },
            { 0.0f, 10.0f, 1 },
            { -100.0f, 10.0f, 1 },
            { std::numeric_limits<float>::quiet_NaN(), 10.0f, 1 },
            { 330.0f, 0.0f, 1 },
        };
        for (Page const& p : pages)
            EXPECT_EQ(motion::page_rows(p.height, p.size), p.rows) << p.height << " / " << p.size;

        // Zero rows: the head stays; a remembered x stays, else 0 is recorded.
        Editor still = parsed("abc\ndef", 2);
        still.move_vertical(lay, false, false, 0);
        EXPECT_EQ(still.document.selections()[0], (Selection { 0.0f, 2, 2 }));
        still.document.set_selections({ Selection { 7.5f, 1, 1 } });
        still.move_vertical(lay, true, false, 0);
        EXPECT_EQ(still.document.selections()[0], (Selection { 7.5f, 1, 1 }));

        // Whole lines grow by a line per call and stop at the text's end.
        Editor lines = parsed("one\ntwo\nthree", 1);
        // From the caret at 1 the first call takes "one" with its line break, 0 to 4; the second
        // adds "two", to 8; the third adds "three", to 13. The fourth has nothing left to add and
        // must give the same range again.
        std::vector<Selection> grown;
        for (int i = 0; i < 4; ++i) {
            lines.select_full_lines();
            grown.push_back(lines.document.selections()[0]);
        }
        EXPECT_EQ(grown,
            (std::vector {
                Selection::range(0, 4), Selection::range(0, 8), Selection::range(0, 13), Selection::range(0, 13) }));
    }

    TEST_F(EditMotion, ClosedFoldsAddNothingToTheScrolledDistance)
    {
        std::string note = "# Head\n";
        for (int i = 0; i < 40; ++i)
            note += "folded " + std::to_string(i) + "\n";
        note += "after\nmore\n";
        Editor e = parsed(note);
        e.view_height = 4000.0f;
        // Measured with the layouter that `scroll_by` gets below, so the distance scrolled matches
        // the header's height exactly.
        float const h0 = e.line_layout(lay, 0).height();
        e.folds = { FoldSpan { .start = 1, .end = 41, .header = 0 } };
        e.closed = { 0 };
        ASSERT_EQ(e.next_shown(1), 41u);
        e.top_line = 0;
        e.top_offset = 0.0f;
        e.view_height = 10.0f;
        e.scroll_by(lay, h0);
        EXPECT_EQ(e.top_line, 41u) << "the next shown line follows the header";
        EXPECT_FLOAT_EQ(e.top_offset, 0.0f);
    }

    TEST_F(EditMotion, TableWriteBackCorners)
    {
        std::string const table = "| a   | b   |\n| --- | --- |\n| cc  | d   |";
        // With live preview off no table is known: the mark goes, nothing is written.
        Editor off = parsed("| a | b |\n| - | - |\n| cc | d |", 0, false);
        // `stale_table` holds the line on which the table starts. Setting it by hand puts the
        // editor in the state that typing in a table leaves behind.
        off.stale_table = 0;
        off.finish_edits();
        EXPECT_FALSE(off.stale_table);
        EXPECT_EQ(text(off), "| a | b |\n| - | - |\n| cc | d |");
        EXPECT_TRUE(off.document.undo_entries().empty());

        // A canonical table keeps every selection.
        Editor canonical = parsed(table, 2);
        canonical.document.set_selections({ Selection::caret(2), Selection::range(16, 18) });
        canonical.stale_table = 0;
        std::vector<Selection> const kept = canonical.document.selections();
        canonical.finish_edits();
        EXPECT_EQ(canonical.document.selections(), kept);
        EXPECT_TRUE(canonical.document.undo_entries().empty());

        // `write_cell` clamps its row and column.
        Editor clamped = parsed("| a | b |\n| - | - |\n| cc | d |", 0);
        std::optional<table::TableRead> read = clamped.read_table(0);
        ASSERT_TRUE(read);
        // Row 9 and column 9 become row 1 and column 1, the "d": the separator does not count as a
        // row. The write covers the whole table, so the cells that were not addressed come out
        // padded to three chars too.
        clamped.write_cell({ read->first, read->last }, read->table, 9, 9, 1, EditKind::Other);
        EXPECT_EQ(text(clamped), table);
        EXPECT_EQ(clamped.cell_at(head(clamped)), (table::CellAt { { 0, 1, 1 }, 1 }));

        // Leaving a table that ends the note adds two line breaks.
        Editor leaving = parsed(table, 2);
        read = leaving.read_table(0);
        ASSERT_TRUE(read);
        // A single break would put the caret directly under the table, where Markdown reads typed
        // text as one more row. The second break leaves an empty line between them.
        leaving.leave_table({ read->first, read->last }, read->table);
        EXPECT_EQ(text(leaving), table + "\n\n");
        EXPECT_EQ(head(leaving), leaving.document.len_chars());

        // In-place widths: a separator cell of ":-:" and the row cells around one char.
        struct Width {
            char const* separator;
            char const* row;
            char const* typed;
        };
        // Under ":-:" (width 3) the row's own width is its cell less 2, at
        // least 3; a row out of canonical form goes to the whole-table write.
        Width const widths[] = {
            { "| :-: |", "|  a  |", "| ab  |" },
            { "| :-: |", "|   a   |", "|  ab   |" },
            { "| :-: |", "|  a |", nullptr },
        };
        for (Width const& w : widths) {
            std::string const note = std::string("| h |\n") + w.separator + "\n" + w.row;
            Editor e = parsed(note, 0);
            // Pairs the table's first line with the present edit count, the state after a write of
            // that table with no edit since.
            e.written_table = std::pair<std::uint64_t, std::uint64_t> { 0, e.document.edits() };
            bool const wrote = e.edit_cell_in_row({ 0, 1, 0 }, 1, 1, "b", EditKind::Insert);
            EXPECT_EQ(wrote, w.typed != nullptr) << w.row;
            if (wrote) {
                EXPECT_EQ(e.document.text().line_text(2), w.typed) << w.row;
            }
        }
    }

    TEST_F(EditMotion, RowCellsKeepTheirPadding)
    {
        // An escaped pipe stays inside its cell, backslash included, and the outer pipes add no
        // empty cells at either end.
        EXPECT_EQ(table::row_cells("| a  |b| c \\| d |"), (std::vector<std::string> { " a  ", "b", " c \\| d " }));
        EXPECT_TRUE(table::row_cells("").empty());
    }

    // `replaced` tells apart two ways of changing nothing. It has no value when nothing matched or
    // the pattern is not valid, but replacing "one" by itself counts 2 matches while the note
    // stays as it was and gains no undo step.
    TEST(ReplaceAll, OneStepOrNothing)
    {
        // The matches stand 5000 chars apart and still have to go in one undo step.
        std::string const far = "cat" + std::string(5000, '.') + "cat";
        struct Case {
            char const* name;
            std::string note;
            char const* query;
            char const* replacement;
            bool regular_expression;
            std::size_t caret;
            std::string after;
            std::size_t steps;
            std::optional<std::size_t> count;
            std::size_t caret_after;
        };
        // The primary caret moves with the text around it: in "aaa bbb" three chars in front of
        // position 7 are deleted, so it ends at 4, the end of " bbb".
        std::vector<Case> const cases = {
            { "no match", "banana", "x", "y", false, 3, "banana", 0, std::nullopt, 3 },
            { "not a pattern", "banana", "(", "y", true, 3, "banana", 0, std::nullopt, 3 },
            { "two far matches", far, "cat", "dog", false, 0, "dog" + std::string(5000, '.') + "dog", 1, 2, 0 },
            { "a shrinking note with the caret at its end", "aaa bbb", "a", "", false, 7, " bbb", 1, 3, 4 },
            { "a word by itself", "one two one", "one", "one", false, 5, "one two one", 0, 2, 5 },
        };
        for (Case const& c : cases) {
            Editor e = editor_on(c.note, c.caret);
            (void)e.open_find();
            e.find->query = c.query;
            e.find->replacement = c.replacement;
            e.find->regular_expression = c.regular_expression;
            e.find->changed_search();
            e.document.add_selection(Selection::caret(1));
            // Index 0 makes the case's own caret the primary one. The second caret at 1 is there
            // to show that a replacement leaves just the primary.
            e.document.set_selections({ Selection::caret(c.caret), Selection::caret(1) }, 0);
            e.replace_all();
            EXPECT_EQ(e.document.text().to_string(), c.after) << c.name;
            EXPECT_EQ(e.document.undo_entries().size(), c.steps) << c.name;
            EXPECT_EQ(e.find->replaced, c.count) << c.name;
            if (c.count) {
                EXPECT_EQ(e.document.selections(), std::vector { Selection::caret(c.caret_after) }) << c.name;
            }
            if (c.steps == 1) {
                ASSERT_TRUE(e.document.undo());
                EXPECT_EQ(e.document.text().to_string(), c.note) << c.name << ": one undo restores every match";
            }
        }
    }

    TEST(FindTips, EachReadsItsWordsAndShortcut)
    {
        // For the two switches the caller passes the modifiers and the tip adds the letter; for
        // the two replace tips it passes the complete shortcut, which is used as it stands.
        EXPECT_EQ(find::tip_text(find::BarTip::MatchCase, "⌥⌘"), "Match case (⌥⌘C)");
        EXPECT_EQ(find::tip_text(find::BarTip::RegularExpression, "⌥⌘"), "Regular expression (⌥⌘R)");
        EXPECT_EQ(find::tip_text(find::BarTip::ReplaceRow, "⌥⌘F"), "Replace (⌥⌘F)");
        EXPECT_EQ(find::tip_text(find::BarTip::ReplaceAll, "⌘Enter"), "Replace all (⌘Enter)");
    }

} // namespace edit_motion_tests
} // namespace wendle_editor
