// The text of single table cells: places, typed text, splices, clearing,
// hidden colour tags and snapping to a column.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rope/rope.hpp"
#include "wendle_core/motion.hpp"
#include "wendle_editor/layout/fixture.hpp"
#include "wendle_editor/table/cell_text.hpp"
#include "wendle_editor/table/editing.hpp"
#include "wendle_shared/utf8.hpp"

namespace cell_text_tests {

using namespace wendle_editor::table;
namespace md = wendle_core::markdown;

TEST(CellText, ByteOfCountsChars)
{
    struct Case {
        std::string text;
        std::size_t n;
        std::size_t byte;
    };
    std::vector<Case> const cases = {
        { "abc", 0, 0 },
        { "abc", 2, 2 },
        { "h\u00e9llo", 2, 3 },
        { "\U0001F600x", 1, 4 },
        { "ab", 5, 2 },
        { "", 3, 0 },
    };
    for (Case const& c : cases)
        EXPECT_EQ(byte_of(c.text, c.n), c.byte) << c.text << " @" << c.n;
}

// A bar is escaped, and tab, carriage return and newline each become one space, which is why
// "\r\n" leaves two. Backquotes and backslashes pass through, as their treatment needs the text
// around them.
TEST(CellText, TypedTextFitsOneCell)
{
    struct Case {
        std::string typed;
        std::string cell;
    };
    std::vector<Case> const cases = {
        { "a|b\tc", "a\\|b c" },
        { "x\r\ny", "x  y" },
        { "plain \u00e9", "plain \u00e9" },
        // What else would break the row depends on the cell (`fit`).
        { "`", "`" },
        { "C:\\dir", "C:\\dir" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(cell_text(c.typed), c.cell) << c.typed;
}

TEST(CellText, EditsKeepTheRowAndPairedBackquotesAsCode)
{
    // Chars `a` to `b` of `cell` are replaced by `typed`; `fitted` holds the resulting text and
    // the caret in chars, counted after escapes were added or removed.
    struct Case {
        std::string cell;
        std::size_t a;
        std::size_t b;
        std::string typed;
        Fitted fitted;
    };
    // In the second case the cell is six chars, backslash included. The new backquote pairs with
    // the escaped one, which loses its backslash, so the text is still six chars long and the
    // caret stays at 6. In the case with the bar, deleting the closing backquote leaves the caret
    // at 4, and the two backslashes added before it move it to 6.
    std::vector<Case> const cases = {
        // A lone backquote waits escaped; the next one typed pairs with it.
        { "", 0, 0, "`", { "\\`", 2 } },
        { "\\`code", 6, 6, "`", { "`code`", 6 } },
        { "\\`a\\`b", 6, 6, "`", { "\\`a`b`", 6 } },
        { "`code`", 6, 6, " x", { "`code` x", 8 } },
        { "x", 1, 1, "`y`", { "x`y`", 4 } },
        { "", 0, 0, "a`b", { "a\\`b", 4 } },
        // Deleting half of a pair escapes the other half.
        { "`code`", 5, 6, "", { "\\`code", 6 } },
        { "`code`", 0, 1, "", { "code\\`", 0 } },
        // A backquote typed inside code leaves the span as it was.
        { "`ab`", 3, 3, "`", { "`ab`\\`", 4 } },
        // A backslash before an escaped bar would free the bar.
        { "a\\", 2, 2, "\\|", { "a\\\\\\|", 5 } },
        // A bar that a code span held is escaped once the span is gone.
        { "`a|b`", 4, 5, "", { "\\`a\\|b", 6 } },
        { "plain", 5, 5, "!", { "plain!", 6 } },
    };
    for (Case const& c : cases) {
        Fitted const fitted = edit_text(c.cell, c.a, c.b, c.typed);
        EXPECT_EQ(fitted.text, c.fitted.text) << c.cell << " + " << c.typed;
        EXPECT_EQ(fitted.caret, c.fitted.caret) << c.cell << " + " << c.typed;
        // The cell is set between two others, so a bar left bare, or a backquote that pairs beyond
        // the cell, would show up as a count other than three.
        EXPECT_EQ(md::table::cell_spans("| x | " + fitted.text + " | y |").size(), 3u) << fitted.text;
    }
}

/// What a row's middle cell shows once laid out as a grid row.
std::string shown_middle(wendle_editor::layout::testing::Frame& frame, std::string const& row)
{
    using namespace wendle_editor::layout::testing;
    Note const note("| a | b | c |\n| - | - | - |\n" + row + "\n");
    auto const lay = frame.layouter();
    std::string const shown = lay.line_hiding(note.rope, note.lines, 2, true, {}).text->job.text;
    // "x " + middle + " " + "y ".
    if (shown.size() < 5 || !shown.starts_with("x ") || !shown.ends_with(" y "))
        return "<" + shown + ">";
    // Two chars go at the front and three at the end: "x ab y " has length 7 and yields 2 chars,
    // "ab". The length check above keeps the subtraction from wrapping. A row of another shape is
    // returned whole in angle brackets, so the comparison fails and shows it.
    return shown.substr(2, shown.size() - 5);
}

TEST(CellText, AnyTypingKeepsTheRowsCellsAndPlainTextShowsAsTyped)
{
    std::vector<std::string> const pieces
        = { "a", "b", " ", "|", "\\", "`", "\t", "\n", "\r", "\u00e9", "\U0001F600", "\u65e5", "\\|", "``" };
    // The fixed seed makes each run type the same sequences, so a failure can be repeated.
    std::mt19937 random(57);
    wendle_editor::layout::testing::Frame frame;
    for (int round = 0; round < 300; ++round) {
        // Typed a piece at a time at the caret, with now and then a
        // Backspace of whole escapes, as the table's keys send them.
        std::string cell;
        std::size_t caret = 0;
        std::string typed;
        bool plain = true;
        std::size_t const n = random() % 9;
        for (std::size_t i = 0; i < n; ++i) {
            if (random() % 5 == 0 && caret > 0) {
                // If the char before the caret is the second half of an escape, the start moves
                // back over the backslash, and both chars go together.
                std::size_t const from = out_of_escape(cell, caret - 1, false);
                Fitted edited = edit_text(cell, from, caret, "");
                cell = std::move(edited.text);
                caret = edited.caret;
                // After a deletion `typed` no longer describes the cell, so this round checks the
                // cell count and the caret but not the shown text.
                plain = false;
            } else {
                std::string const& piece = pieces[random() % pieces.size()];
                caret = out_of_escape(cell, caret, false);
                Fitted edited = edit_text(cell, caret, caret, cell_text(piece));
                cell = std::move(edited.text);
                caret = edited.caret;
                typed += piece;
                // Backslashes and backquotes change what is shown, so they end the comparison too.
                // Bars do not: they are stored escaped but show as typed.
                plain = plain && piece.find_first_of("\\`") == std::string::npos;
            }
            std::string const row = "| x | " + cell + " | y |";
            // Checked after each piece, since a row could break halfway and be whole again at the
            // end.
            ASSERT_EQ(md::table::cell_spans(row).size(), 3u) << "typed \"" << typed << "\" as " << row;
            ASSERT_LE(caret, wendle_shared::utf8::count_chars(cell)) << row;
        }
        if (!plain)
            continue;
        std::string const row = "| x | " + cell + " | y |";
        std::string expected = typed;
        for (char& c : expected)
            if (c == '\t' || c == '\n' || c == '\r')
                c = ' ';
        std::size_t const a = expected.find_first_not_of(' ');
        // Outer spaces cannot be told from the cell's padding, so they are trimmed. A text of
        // nothing but spaces has no first other char and becomes empty.
        expected = a == std::string::npos ? "" : expected.substr(a, expected.find_last_not_of(' ') - a + 1);
        EXPECT_EQ(shown_middle(frame, row), expected) << "typed \"" << typed << "\" as " << row;
    }
    // Code typed a backquote at a time shows as code.
    std::string cell;
    std::size_t caret = 0;
    // The first backquote is stored escaped and the caret moves to 2; the last one pairs with it
    // and removes the backslash.
    for (char c : std::string("`code`")) {
        Fitted edited = edit_text(cell, caret, caret, cell_text(std::string(1, c)));
        cell = std::move(edited.text);
        caret = edited.caret;
    }
    EXPECT_EQ(cell, "`code`");
    EXPECT_EQ(shown_middle(frame, "| x | " + cell + " | y |"), "code");
}

// The ends may come in either order, so 2 and 0 replace the whole of "ab". An end past the text
// stops there, but a start past it pads with spaces: inserting at 4 in "ab" gives two spaces
// before the "x".
TEST(CellText, Splice)
{
    struct Case {
        std::string cell;
        std::size_t a;
        std::size_t b;
        std::string insert;
        std::string out;
    };
    std::vector<Case> const cases = {
        { "ab", 4, 4, "x", "ab  x" },
        { "ab", 2, 0, "Z", "Z" },
        { "ab", 1, 1, "-", "a-b" },
        { "ab", 1, 9, "", "a" },
        { "\u00e9a", 1, 2, "x", "\u00e9x" },
        { "\U0001F600b", 1, 1, "-", "\U0001F600-b" },
        { "\u00e9", 3, 3, "x", "\u00e9  x" },
        { "", 0, 0, "q", "q" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(splice(c.cell, c.a, c.b, c.insert), c.out) << c.cell << " " << c.a << ".." << c.b;
}

// Unlike `splice`, `clear` does nothing when the end lies before the start. Across rows, "def"
// keeps its first two chars, "ghi" loses its first, and cells wholly between the two places are
// emptied but stay in the table. An end row past the table clears up to the last cell.
TEST(CellText, ClearBetweenTwoPlaces)
{
    struct Case {
        char const* name;
        CellPos from;
        std::size_t from_offset;
        CellPos to;
        std::size_t to_offset;
        std::vector<std::vector<std::string>> rows;
    };
    std::vector<Case> const cases = {
        { "across rows", { 0, 1, 1 }, 2, { 0, 2, 0 }, 1, { { "h", "i" }, { "abc", "de" }, { "hi", "jkl" } } },
        { "within one cell", { 0, 1, 0 }, 1, { 0, 1, 0 }, 2, { { "h", "i" }, { "ac", "def" }, { "ghi", "jkl" } } },
        { "whole rows", { 0, 0, 0 }, 0, { 0, 2, 1 }, 3, { { "", "" }, { "", "" }, { "", "" } } },
        { "to a row before from", { 0, 2, 0 }, 0, { 0, 1, 1 }, 1,
            { { "h", "i" }, { "abc", "def" }, { "ghi", "jkl" } } },
        { "to a column before from", { 0, 1, 1 }, 0, { 0, 1, 0 }, 1,
            { { "h", "i" }, { "abc", "def" }, { "ghi", "jkl" } } },
        { "to before from in one cell", { 0, 1, 0 }, 2, { 0, 1, 0 }, 1,
            { { "h", "i" }, { "abc", "def" }, { "ghi", "jkl" } } },
        { "a row past the table", { 0, 2, 1 }, 1, { 0, 9, 0 }, 0, { { "h", "i" }, { "abc", "def" }, { "ghi", "j" } } },
    };
    for (Case const& c : cases) {
        md::table::Table table;
        // Built anew for each case because `clear` edits the table in place.
        table.rows = { { "h", "i" }, { "abc", "def" }, { "ghi", "jkl" } };
        table.aligns = { md::table::Align::None, md::table::Align::None };
        clear(table, c.from, c.from_offset, c.to, c.to_offset);
        EXPECT_EQ(table.rows, c.rows) << c.name;
    }
}

TEST(CellText, HiddenTagsAndWordStepsPastThem)
{
    std::string const cell = "<span style=\"color:red\">abc</span>";
    std::vector<CharRange> const hidden = hidden_tags(cell);
    ASSERT_EQ(hidden, (std::vector<CharRange> { { 0, 24 }, { 27, 34 } }));
    EXPECT_EQ(hidden_tags("\u00e9 " + cell), (std::vector<CharRange> { { 2, 26 }, { 29, 36 } })) << "in chars";
    EXPECT_TRUE(hidden_tags("no tags").empty());

    rope::Rope const tagged(cell);
    EXPECT_EQ(word_past_tags(tagged, hidden, 0, Direction::Forward), 27u) << "after the word's last letter";
    EXPECT_EQ(word_past_tags(tagged, hidden, 34, Direction::Back), 24u) << "before its first letter";
    EXPECT_EQ(word_past_tags(tagged, hidden, 34, Direction::Forward), 34u);
    EXPECT_EQ(word_past_tags(tagged, hidden, 0, Direction::Back), 0u);

    rope::Rope const plain("one two");
    // Without hidden ranges the steps must equal the ordinary word motion, tried at word starts,
    // inside a word, at the space and at both ends.
    for (std::size_t at : { 0u, 2u, 3u, 4u, 7u }) {
        EXPECT_EQ(word_past_tags(plain, {}, at, Direction::Forward), wendle_core::motion::next_word(plain, at));
        EXPECT_EQ(word_past_tags(plain, {}, at, Direction::Back), wendle_core::motion::prev_word(plain, at));
    }

    std::string const only_tags = "<span style=\"color:red\"></span>";
    rope::Rope const empty(only_tags);
    // With no letter to stop at, a step from inside the opening tag runs to the end of the text,
    // or back to its start.
    EXPECT_EQ(word_past_tags(empty, hidden_tags(only_tags), 3, Direction::Forward), empty.len_chars());
    EXPECT_EQ(word_past_tags(empty, hidden_tags(only_tags), 3, Direction::Back), 0u);
}

TEST(CellText, CellPositionsInTheNote)
{
    // Lines start at 0, 10, 20, 32 and 45.
    rope::Rope const note("| a | b |\n"
                          "|---|---|\n"
                          "|   | x y |\n"
                          "| ab   | y |\n"
                          "| \u00e9 | z |");
    struct Case {
        char const* name;
        CellPos pos;
        std::size_t offset;
        std::size_t at;
    };
    std::vector<Case> const cases = {
        { "one letter between spaces", { 0, 0, 0 }, 0, 2 },
        { "three spaces: after the first", { 0, 1, 0 }, 0, 22 },
        { "three spaces, any offset", { 0, 1, 0 }, 3, 22 },
        { "a column past the last: the line's end", { 0, 1, 5 }, 0, 31 },
        { "inside the content", { 0, 1, 1 }, 2, 28 },
        { "two letters, offset 4: two after the second", { 0, 2, 0 }, 4, 38 },
        { "larger: just before the closing bar", { 0, 2, 0 }, 40, 39 },
        { "a row past the note: its last line", { 0, 9, 0 }, 1, 48 },
        { "a header line past the note", { 99, 0, 1 }, 0, 51 },
        { "no overflow for huge rows", { 1, ~std::uint64_t(0), 0 }, 0, 47 },
    };
    for (Case const& c : cases)
        EXPECT_EQ(cell_pos(note, c.pos, c.offset), c.at) << c.name;
}

TEST(CellText, SnapToTheColumnUnderThePointer)
{
    std::string const line = "| ab | | cd |";
    // Four edges bound three columns. The pointer picks the column and the old place is moved to
    // the nearest one within its content: 2 to 4 for "ab", 9 to 11 for "cd". So position 11 goes
    // to 4 in column 0, and 0 goes to 9 in column 2.
    std::vector<float> const edges = { 0.0f, 40.0f, 80.0f, 120.0f };
    struct Case {
        char const* name;
        std::size_t position;
        std::vector<float> edges;
        float x;
        std::size_t out;
    };
    std::vector<Case> const cases = {
        { "left of every edge: column 0", 11, edges, -5.0f, 4 },
        { "inside column 0 keeps the place", 3, edges, 10.0f, 3 },
        { "right of the last edge: the last column", 0, edges, 500.0f, 9 },
        { "an empty cell: before its closing bar", 0, edges, 50.0f, 7 },
        { "fewer than two edges: unchanged", 11, { 0.0f }, 50.0f, 11 },
        { "a position past the line", 99, edges, 100.0f, 11 },
    };
    for (Case const& c : cases)
        EXPECT_EQ(snap_to_column(line, c.position, c.edges, c.x), c.out) << c.name;
    EXPECT_EQ(snap_to_column("", 3, edges, 10.0f), 3u) << "a line without cells";
}

} // namespace cell_text_tests
