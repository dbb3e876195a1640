// What a screen reader is told of the note: run nodes cut from the rows on
// screen, the selection told in runs, and places in runs mapped back to the
// note; then a small reader client walking a wrapped note in a real editor.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor_support.hpp"
#include "gui/accessibility.hpp"
#include "gui/headless.hpp"
#include "gui/interact.hpp"
#include "wendle_editor/access.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

namespace access_tests {

using namespace wendle_editor;
using gui::Id;
using gui::Pos2;
using gui::Rect;
using gui::accessibility::Node;
using gui::accessibility::NodeId;
using gui::accessibility::Role;
using gui::accessibility::TextPosition;
using gui::accessibility::TextSelection;
using wendle_core::document::Selection;

// Run ids are built from this value, also in the tests on a real editor further down, so that
// editor's id must lead to the same run ids.
constexpr Id EDITOR { 0xED17 };
constexpr float CHAR = 10.0f;
constexpr float ROW = 20.0f;
constexpr Pos2 ORIGIN { 100.0f, 50.0f };

/// A line's galley laid out by hand: rows of the given char counts (ASCII
/// or not), each char 10 points wide, 20 points a row; no row ends in a
/// line break, as in the editor, where a galley holds one line.
std::shared_ptr<gui::Galley const> galley_of(std::string const& text, std::vector<std::size_t> const& rows)
{
    // The byte table gets one entry per char and a last one for the text's end. "é" alone gives {
    // 0, 2 }, so a char's byte length is the difference of two neighbours.
    auto g = std::make_shared<gui::Galley>();
    g->job.text = text;
    std::vector<std::uint32_t> bytes;
    for (std::size_t at = 0; at < text.size();) {
        bytes.push_back(static_cast<std::uint32_t>(at));
        at += wendle_shared::utf8::decode(text, at).length;
    }
    bytes.push_back(static_cast<std::uint32_t>(text.size()));
    g->set_char_bytes(bytes);
    // Rows share their borders: one row's char_end is the next one's char_begin. The counts in
    // `rows` must therefore add up to the chars of `text`, which is not checked here.
    std::uint32_t begin = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        gui::galley::Row row;
        float const width = CHAR * static_cast<float>(rows[r]);
        row.rect = Rect::from_min_size({ 0.0f, ROW * static_cast<float>(r) }, { width, ROW });
        row.char_begin = begin;
        row.char_end = begin + static_cast<std::uint32_t>(rows[r]);
        // A row has one caret more than it has chars, hence `<=`: two chars give carets at 0, 10
        // and 20, and an empty row still has the one at 0.
        for (std::size_t i = 0; i <= rows[r]; ++i)
            row.caret_x.push_back(CHAR * static_cast<float>(i));
        begin = row.char_end;
        g->rows.push_back(std::move(row));
    }
    return g;
}

// The column map stays as LineLayout sets it up; a test with hidden markup fills it in itself.
layout::LineLayout line_of(std::string const& text, std::vector<std::size_t> const& rows)
{
    layout::LineLayout l;
    l.text = galley_of(text, rows);
    return l;
}

/// Lines placed one under the other, 100 points apart, from line `first` on.
struct Lines {
    // `layouts` and `numbers` run in step: numbers[i] is the line number in the note of
    // layouts[i]. The numbers may have gaps, as when lines between them are not on screen.
    std::vector<layout::LineLayout> layouts;
    std::vector<std::size_t> numbers;

    // Each Placed points into `layouts`, so the result is good only while this object lives and
    // its vector is not changed.
    std::vector<Placed> placed() const
    {
        std::vector<Placed> out;
        for (std::size_t i = 0; i < layouts.size(); ++i)
            out.push_back(Placed { numbers[i], { ORIGIN.x, ORIGIN.y + 100.0f * static_cast<float>(i) }, &layouts[i] });
        return out;
    }
};

/// One frame with the tree on and a node for the editor; gives the tree.
gui::accessibility::Tree describe_frame(std::vector<Placed> const& placed, std::optional<access::LineSelection> primary)
{
    // The same frame is run twice and the tree is taken from the second run. It is returned by
    // value, so it outlives the local `headless`.
    gui::headless::Headless headless({ 1280, 800 });
    auto ui = [&](gui::Context& ctx) {
        gui::set_accessibility(ctx, true);
        (void)gui::interact(ctx, Rect::from_min_size({ 0, 0 }, { 1280, 800 }), EDITOR, gui::Sense::click_and_drag());
        access::describe(ctx, EDITOR, placed, primary);
    };
    headless.run({}, ui);
    return *headless.run({}, ui).accessibility;
}

// `parent` must be in the tree, since the result of find is used unchecked. The pointers given
// back lead into `tree`, so the tree has to be kept in a variable while they are used. They come
// in the order of the parent's children.
std::vector<Node const*> runs_below(gui::accessibility::Tree const& tree, NodeId parent)
{
    std::vector<Node const*> out;
    for (NodeId child : tree.find(parent)->children) {
        Node const* n = tree.find(child);
        // A heading's runs are headings.
        if (n && (n->role == Role::TextRun || n->role == Role::Heading))
            out.push_back(n);
    }
    return out;
}

// `line` is the line number in the note, not its place among the shown lines, and `run` counts
// from 0 again in each row.
NodeId run_node(std::size_t line, std::size_t row, std::size_t run)
{
    return { access::run_id(EDITOR, line, row, run).value };
}

// Whole pieces are added until there are at least `n` bytes, then the surplus is cut: a piece of
// 10 with n = 25 grows to 30 and is cut to 25. `piece` must not be empty, or the loop would not
// end, and should be ASCII, as the cut is made by bytes.
std::string repeat(std::string const& piece, std::size_t n)
{
    std::string out;
    while (out.size() < n)
        out += piece;
    out.resize(n);
    return out;
}

TEST(AccessRuns, RowsAreCutIntoLinkedRunsOfAtMost255Chars)
{
    // `left` and `right` are measured from the line's origin, and `word_starts` holds char indices
    // within the run, not within the line.
    struct Run {
        std::size_t row;
        std::string text;
        float left;
        float right;
        std::vector<std::uint32_t> word_starts;
    };
    struct Case {
        char const* name;
        std::string text;
        std::vector<std::size_t> rows;
        std::vector<Run> runs;
    };
    // With the line break there are 601 chars to tell, which makes runs of 255, 255 and 91. The
    // last run's right edge stays at 6000, because the break has no width.
    std::string const long_line = repeat("x", 600);
    Case const cases[] = {
        { "an empty line is one run of its line break", "", { 0 }, { { 0, "\n", 0.0f, 0.0f, {} } } },
        { "600 chars on one row: 255, 255 and 91 with the break", long_line, { 600 },
            {
                { 0, long_line.substr(0, 255), 0.0f, 2550.0f, {} },
                { 0, long_line.substr(255, 255), 2550.0f, 5100.0f, {} },
                { 0, long_line.substr(510) + "\n", 5100.0f, 6000.0f, {} },
            } },
        { "three rows: only the last ends with the break", "alpha beta gamma dd", { 6, 11, 2 },
            {
                { 0, "alpha ", 0.0f, 60.0f, {} },
                { 1, "beta gamma ", 0.0f, 110.0f, { 0, 5 } },
                { 2, "dd\n", 0.0f, 20.0f, { 0 } },
            } },
        { "a line's first row: the underscore joins, the first char starts no word", "foo_bar baz", { 11 },
            { { 0, "foo_bar baz\n", 0.0f, 110.0f, { 8 } } } },
        { "a wrapped row starts a word at its first char", "xy foo_bar baz", { 3, 11 },
            { { 0, "xy ", 0.0f, 30.0f, {} }, { 1, "foo_bar baz\n", 0.0f, 110.0f, { 0, 8 } } } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The line is given number 7 while it is the only one placed, so an id made from the
        // position in the list would not match.
        Lines lines { { line_of(c.text, c.rows) }, { 7 } };
        gui::accessibility::Tree const tree = describe_frame(lines.placed(), std::nullopt);
        std::vector<Node const*> const runs = runs_below(tree, NodeId { EDITOR.value });
        // This has to stop the test on a mismatch, because the loops below use one index for both
        // lists.
        ASSERT_EQ(runs.size(), c.runs.size());
        // Counts the runs seen so far in each row, which gives a run's number within its row. The
        // 600 chars in row 0 give 0, 1 and 2, while the three wrapped rows give 0 each time.
        std::vector<std::size_t> in_row(c.rows.size(), 0);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            SCOPED_TRACE(i);
            Run const& want = c.runs[i];
            std::size_t const k = in_row[want.row]++;
            Node const& n = *runs[i];
            EXPECT_EQ(n.id, run_node(7, want.row, k)) << "ids from the line, row and run, in build order";
            EXPECT_EQ(n.value, want.text);
            EXPECT_EQ(n.direction, gui::accessibility::TextDirection::LeftToRight);
            // Bytes stand for chars here, which holds because the texts in the table are ASCII. A
            // case with other chars would need a real count and other lengths than 1.
            std::size_t const chars = want.text.size();
            EXPECT_EQ(n.character_lengths, std::vector<std::uint8_t>(chars, 1));
            ASSERT_EQ(n.character_positions.size(), chars);
            ASSERT_EQ(n.character_widths.size(), chars);
            for (std::size_t j = 0; j < chars; ++j) {
                // Positions are counted from the run's own left edge. The second run of the long
                // row starts again at 0, though its bounds start 2550 points into the line.
                EXPECT_FLOAT_EQ(n.character_positions[j], CHAR * static_cast<float>(j));
                // The break sits at the end of the last char and takes no room: in "dd\n" it is at
                // position 20 with width 0.
                bool const line_break = want.text[j] == '\n';
                EXPECT_FLOAT_EQ(n.character_widths[j], line_break ? 0.0f : CHAR);
            }
            EXPECT_EQ(n.word_starts, want.word_starts);
            // Bounds are in screen coordinates. Row 1 of the wrapped case, "beta gamma ", runs
            // from (100, 70) to (210, 90).
            float const top = ORIGIN.y + ROW * static_cast<float>(want.row);
            EXPECT_EQ(n.bounds, (Rect { { ORIGIN.x + want.left, top }, { ORIGIN.x + want.right, top + ROW } }));
        }
        // Runs of one row are linked both ways; rows are not linked.
        for (std::size_t i = 0; i < runs.size(); ++i) {
            bool const same_before = i > 0 && c.runs[i - 1].row == c.runs[i].row;
            bool const same_after = i + 1 < runs.size() && c.runs[i + 1].row == c.runs[i].row;
            EXPECT_EQ(runs[i]->previous_on_line, same_before ? std::optional(runs[i - 1]->id) : std::nullopt) << i;
            EXPECT_EQ(runs[i]->next_on_line, same_after ? std::optional(runs[i + 1]->id) : std::nullopt) << i;
        }
    }
}

TEST(AccessRuns, CharsAreCountedInUnicodeScalarsWithTheirByteLengths)
{
    // The word 日本 starts at char 6 but at byte 7, since ï takes two bytes. A word start of 6
    // therefore shows that chars are counted, while the lengths 2 and 3 keep the bytes.
    Lines lines { { line_of("naïve 日本", { 8 }) }, { 0 } };
    gui::accessibility::Tree const tree = describe_frame(lines.placed(), std::nullopt);
    std::vector<Node const*> const runs = runs_below(tree, NodeId { EDITOR.value });
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]->value, "naïve 日本\n");
    EXPECT_EQ(runs[0]->character_lengths, (std::vector<std::uint8_t> { 1, 1, 2, 1, 1, 1, 3, 3, 1 }));
    EXPECT_EQ(runs[0]->word_starts, (std::vector<std::uint32_t> { 6 }));
}

// Lines 3 (three rows of 10, 10 and 5), 4 (600 chars) and 9 (hidden markup)
// are on screen; line 5 is not.
struct Shown : ::testing::Test {
    // Sets up the lines first and `placed` last, because `placed` holds pointers into `lines`.
    Shown()
    {
        // The first list of the map gives the shown offset for each of the 11 source offsets, the
        // second the source offset for each of the 7 shown ones; both count the end. Source
        // offsets 6 to 8, around the closing stars, all show at 4, and shown offset 4 leads back
        // to source offset 8, the space.
        layout::LineLayout marked = line_of("bold x", { 6 });
        // "**bold** x" shown as "bold x".
        marked.col_map = layout::ColMap { { 0, 0, 0, 1, 2, 3, 4, 4, 4, 5, 6 }, { 2, 3, 4, 5, 8, 9, 10 } };
        // The 25 chars fill rows of 10, 10 and 5, so the wrap points are at 10 and 20, each just
        // after a space.
        lines = Lines { { line_of(repeat("abcdefghi ", 25), { 10, 10, 5 }), line_of(repeat("x", 600), { 600 }),
                            std::move(marked) },
            { 3, 4, 9 } };
        placed = lines.placed();
    }
    Lines lines;
    std::vector<Placed> placed;
};

TEST_F(Shown, SelectionEndsAreToldInRunsOfTheRowsOnScreen)
{
    // A LineSelection lists the anchor's line and offset, then the head's. The offsets are those
    // of the source line, as the case with hidden markup shows.
    struct Case {
        char const* name;
        access::LineSelection selection;
        std::optional<TextSelection> told;
    };
    auto at = [](std::size_t line, std::size_t row, std::size_t run, std::size_t index) {
        return TextPosition::in_node(run_node(line, row, run), index);
    };
    // The two kinds of border go opposite ways. Offset 10 is a wrap point and belongs to the next
    // row's index 0, while offset 255 lies between two runs of one row and stays at the end of run
    // 0. Offset 600 is index 600 - 510 = 90 of run 2.
    Case const cases[] = {
        { "a caret at a line's end sits before the break", { 3, 25, 3, 25 },
            TextSelection { at(3, 2, 0, 5), at(3, 2, 0, 5) } },
        { "at a wrap point, on the next row's start", { 3, 10, 3, 10 },
            TextSelection { at(3, 1, 0, 0), at(3, 1, 0, 0) } },
        { "after a row's 255th char, the end of run 0", { 4, 255, 4, 255 },
            TextSelection { at(4, 0, 0, 255), at(4, 0, 0, 255) } },
        { "one further, in run 1", { 4, 256, 4, 256 }, TextSelection { at(4, 0, 1, 1), at(4, 0, 1, 1) } },
        { "a range over two lines", { 3, 12, 4, 600 }, TextSelection { at(3, 1, 0, 2), at(4, 0, 2, 90) } },
        { "hidden markup: through the source-to-shown map", { 9, 3, 9, 9 },
            TextSelection { at(9, 0, 0, 1), at(9, 0, 0, 5) } },
        { "the head off screen: nothing told", { 3, 0, 5, 0 }, std::nullopt },
        { "the anchor off screen: told at the head", { 5, 0, 4, 7 }, TextSelection { at(4, 0, 0, 7), at(4, 0, 0, 7) } },
    };
    // The selection is told on the editor's node, though its ends name the run nodes below it.
    for (Case const& c : cases) {
        gui::accessibility::Tree const tree = describe_frame(placed, c.selection);
        EXPECT_EQ(tree.find(NodeId { EDITOR.value })->text_selection, c.told) << c.name;
    }
    EXPECT_FALSE(describe_frame(placed, std::nullopt).find(NodeId { EDITOR.value })->text_selection);
}

TEST_F(Shown, PlacesInRunsMapBackToTheSourceLine)
{
    struct Case {
        char const* name;
        TextPosition position;
        std::optional<std::pair<std::size_t, std::size_t>> place;
    };
    Case const cases[] = {
        { "a char of a wrapped row", TextPosition::in_node(run_node(3, 1, 0), 4), std::pair { 3u, 14u } },
        { "the appended break: the row's end", TextPosition::in_node(run_node(3, 2, 0), 5), std::pair { 3u, 25u } },
        { "past a wrapped row's end: its end", TextPosition::in_node(run_node(3, 0, 0), 40), std::pair { 3u, 10u } },
        { "a later run of a long row", TextPosition::in_node(run_node(4, 0, 2), 90), std::pair { 4u, 600u } },
        { "hidden markup: the source char behind the shown one", TextPosition::in_node(run_node(9, 0, 0), 0),
            std::pair { 9u, 2u } },
        { "the end of shown text: after the closing markup", TextPosition::in_node(run_node(9, 0, 0), 6),
            std::pair { 9u, 10u } },
        { "a run not on screen", TextPosition::in_node(run_node(5, 0, 0), 0), std::nullopt },
        { "a run past a row's last", TextPosition::in_node(run_node(4, 0, 3), 0), std::nullopt },
        { "the editor itself", TextPosition::in_node(NodeId { EDITOR.value }, 0), std::nullopt },
        { "an index into the node's own runs", TextPosition { 0, 3 }, std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(access::place_of(EDITOR, placed, c.position), c.place) << c.name;

    // Every caret on a line without hidden markup maps back to itself.
    for (std::size_t i = 0; i < 2; ++i) {
        Placed const& p = placed[i];
        // The end of the line is a caret too, hence `<=`. The walk crosses the wrap points and the
        // borders between runs, so both functions must agree on which side a border belongs to.
        for (std::size_t offset = 0; offset <= p.layout->text->char_count(); ++offset) {
            auto const back = access::place_of(EDITOR, placed, access::position_in(EDITOR, p, offset));
            EXPECT_EQ(back, (std::pair { p.line, offset })) << p.line << ":" << offset;
        }
    }
}

// --- The editor's node in a real editor.

using wendle_editor::testing::editor_on;
using wendle_editor::testing::Screen;

// Handed to Screen::run as the hook of a frame, to turn the tree on for it.
void listen(gui::Context& ctx)
{
    gui::set_accessibility(ctx, true);
}

// The value is the note's source with its markup. Read-only changes the role alone, from an input
// to a document; label, value and runs must stay the same.
TEST(EditorAccess, TheNodeIsANoteWithTheWholeText)
{
    std::string const note = "# Title\n\nSome **bold** text.\n";
    for (bool read_only : { false, true }) {
        Editor e = editor_on(note);
        Screen s;
        s.read_only = read_only;
        s.run(e, {}, 0.0, listen);
        gui::FullOutput const& out = s.run(e, {}, 0.1, listen);
        ASSERT_TRUE(out.accessibility);
        Node const* node = out.accessibility->find(NodeId { e.id });
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role, read_only ? Role::Document : Role::MultilineTextInput);
        EXPECT_EQ(node->label, "Note");
        EXPECT_EQ(node->value, note);
        // No line here wraps or goes past 255 chars, so there is one run for each visible line,
        // empty lines included.
        EXPECT_EQ(runs_below(*out.accessibility, node->id).size(), e.visible.size()) << "one-row lines";
    }
    // Without a listener there is no tree to describe into.
    Editor e = editor_on(note);
    Screen s;
    s.run(e, {}, 0.0);
    EXPECT_FALSE(s.run(e, {}, 0.1).accessibility);
}

TEST(EditorAccess, TheSelectionIsToldInCharactersOfTheWholeNote)
{
    // Characters, not bytes, and counted from the note's start, not the
    // line's; a caret on a line far off screen has its place all the same.
    std::string note = "Zoë's line\nçà\n";
    for (int i = 0; i < 300; ++i)
        note += "filler line " + std::to_string(i) + "\n";
    note += "last é";
    // Gives the end of the note in chars. The byte size would be larger, because of the accented
    // letters.
    std::size_t const chars = wendle_shared::utf8::count_chars(note);
    struct Case {
        char const* name;
        Selection selection;
        gui::accessibility::TextOffsets told;
    };
    // The first line takes 10 chars and a break, so the second starts at 11 and caret 12 sits
    // after ç. In bytes the same place would be 14, as ë and ç take two each. A backwards range
    // keeps its anchor first.
    Case const cases[] = {
        { "a caret on the second line", Selection::caret(12), { 12, 12 } },
        { "a range from the first line", Selection::range(2, 13), { 2, 13 } },
        { "backwards", Selection::range(13, 2), { 13, 2 } },
        { "the end of the note, off screen", Selection::caret(chars), { chars, chars } },
    };
    for (Case const& c : cases) {
        // A new editor and screen for each case, so no selection or scroll position is carried
        // over from the case before.
        Editor e = editor_on(note);
        e.document.set_selection(c.selection);
        Screen s;
        s.run(e, {}, 0.0, listen);
        gui::FullOutput const& out = s.run(e, {}, 0.1, listen);
        Node const* node = out.accessibility->find(NodeId { e.id });
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(node->text_offsets, c.told) << c.name;
    }
}

// Five lines make five runs: the heading, an empty line, the text, the second heading and the
// empty line after the last break. The level is set on headings only, and a plain run must have
// none.
TEST(EditorAccess, AHeadingsRunsAreHeadingsOfItsLevel)
{
    Editor e = editor_on("# Title\n\nSome text\n### Third\n");
    Screen s;
    s.run(e, {}, 0.0, listen);
    gui::FullOutput const& out = s.run(e, {}, 0.1, listen);
    std::vector<Node const*> const runs = runs_below(*out.accessibility, NodeId { e.id });
    std::vector<std::pair<Role, std::optional<std::uint32_t>>> told;
    for (Node const* run : runs)
        told.emplace_back(run->role, run->level);
    using Told = std::pair<Role, std::optional<std::uint32_t>>;
    EXPECT_EQ(told,
        (std::vector<Told> { { Role::Heading, 1 }, { Role::TextRun, std::nullopt }, { Role::TextRun, std::nullopt },
            { Role::Heading, 3 }, { Role::TextRun, std::nullopt } }));
}

TEST(EditorAccess, ASetSelectionRequestSetsOneSelectionClampedToItsLines)
{
    Editor e = editor_on("zero\none\ntwo\nthree\nfour\nfive line\nsix\n");
    // Two carets to start with, so the check for one selection shows that the request replaces
    // them all and does not just move one.
    e.document.set_selections({ Selection::caret(0), Selection::caret(6) }, 0);
    Screen s;
    s.run(e, {}, 0.0, listen);
    s.run(e, {}, 0.1, listen);
    // Both ends are places in run nodes, as a screen reader would send them; the editor itself is
    // the target of the request.
    auto request = [&](TextPosition anchor, TextPosition focus) {
        return gui::accessibility::ActionRequest { gui::accessibility::ActionRequest::Kind::SetSelection, { e.id },
            TextSelection { anchor, focus } };
    };
    // An index past a line's end stops at that end.
    gui::FullOutput const& out = s.run(e,
        { request(TextPosition::in_node(run_node(3, 0, 0), 99), TextPosition::in_node(run_node(5, 0, 0), 2)) }, 0.2,
        listen);
    rope::Rope const& text = e.document.text();
    ASSERT_EQ(e.document.selections().size(), 1u);
    EXPECT_EQ(e.document.selections()[0], Selection::range(text.line_end(3), text.line_start(5) + 2));
    // The frame that carries out the request also asks for the next one without delay; the
    // selection is read back from that next frame.
    EXPECT_EQ(out.repaint_delay, 0.0);

    // The node tells the selection back in the same runs.
    gui::FullOutput const& next = s.run(e, {}, 0.3, listen);
    // The anchor comes back as index 5, the clamped place, and not as the 99 that was asked for.
    Node const* node = next.accessibility->find(NodeId { e.id });
    ASSERT_TRUE(node->text_selection);
    EXPECT_EQ(node->text_selection->anchor, TextPosition::in_node(run_node(3, 0, 0), 5));
    EXPECT_EQ(node->text_selection->focus, TextPosition::in_node(run_node(5, 0, 0), 2));

    // One end on no run of the view changes nothing.
    s.run(e, { request(TextPosition::in_node(run_node(500, 0, 0), 0), TextPosition::in_node(run_node(1, 0, 0), 1)) },
        0.4, listen);
    EXPECT_EQ(e.document.selections()[0], Selection::range(text.line_end(3), text.line_start(5) + 2));
}

/// A screen reader as a client of the tree: it reads the editor's runs in
/// order, moves by words as the word starts tell (a line's start counts as
/// one), and puts the caret at a word by naming its run.
struct Reader {
    // Held by reference: the tree must outlive the reader.
    gui::accessibility::Tree const& tree;
    NodeId editor;

    // `index` counts chars within `run`, so the pair can be sent back as a text position without
    // change.
    struct Word {
        NodeId run;
        std::size_t index;
        std::string text;
    };

    // Collects the words in reading order from the starts each run tells. The nodes leave out a
    // word at the very start of a line, so that start is added here.
    std::vector<Word> words() const
    {
        std::vector<Word> out;
        std::vector<Node const*> const runs = runs_below(tree, editor);
        for (std::size_t r = 0; r < runs.size(); ++r) {
            Node const& run = *runs[r];
            std::vector<std::uint32_t> starts = run.word_starts;
            // A run begins a line if nothing precedes it in its row and the run before it ended
            // with a line break. The first run of a wrapped row fails the second test, so its own
            // word starts are taken as they are.
            bool const line_start = !run.previous_on_line && (r == 0 || runs[r - 1]->value.ends_with('\n'));
            // The check for an existing 0 keeps a word from being read twice.
            if (line_start && (starts.empty() || starts.front() != 0))
                starts.insert(starts.begin(), 0);
            for (std::uint32_t s : starts) {
                // A line that starts with no word (an empty one) has none there.
                if (std::string word = word_at(runs, r, s); !word.empty())
                    out.push_back({ run.id, s, std::move(word) });
            }
        }
        return out;
    }

    /// The word from char `index` of run `r`, going on into the next run of
    /// the row when the word goes on past its run.
    static std::string word_at(std::vector<Node const*> const& runs, std::size_t r, std::size_t index)
    {
        std::string out;
        for (;;) {
            Node const& run = *runs[r];
            // `index` counts chars but the value is UTF-8, so the lengths of the chars before it
            // are summed. In "naïve 日本" char 6 is at byte 7.
            std::size_t byte = 0;
            for (std::size_t i = 0; i < index; ++i)
                byte += run.character_lengths[i];
            for (std::size_t i = index; i < run.character_lengths.size(); ++i) {
                std::string_view const c(run.value.data() + byte, run.character_lengths[i]);
                char32_t const cp = wendle_shared::utf8::decode(c, 0).code_point;
                // The underscore joins words here, as it does in the told word starts; otherwise
                // "word6_x" would be read as "word6".
                if (cp != U'_' && !wendle_shared::unicode::is_alphanumeric(cp))
                    return out;
                out += c;
                byte += c.size();
            }
            // The next run is taken as the following entry in `runs`, which relies on the runs of
            // a row being listed in order. Rows are not linked, so a word is not followed across a
            // wrap.
            if (!run.next_on_line || r + 1 >= runs.size())
                return out;
            ++r;
            index = 0;
        }
    }
};

TEST(EditorAccess, AReaderWalksAWrappedNoteByWordsAndSetsTheCaret)
{
    std::string paragraph;
    // Every seventh word gets the ending "_x", as in "word6_x", so the walk also meets
    // underscores.
    for (int i = 0; i < 60; ++i)
        paragraph += "word" + std::to_string(i) + (i % 7 == 6 ? "_x " : " ");
    // Drops the last space, so the paragraph ends with its last word, right before the line break.
    paragraph.pop_back();
    std::string const note = "Short line\n" + paragraph + "\nEnd\n";
    Editor e = editor_on(note);
    Screen s;
    s.run(e, {}, 0.0, listen);
    gui::FullOutput const& out = s.run(e, {}, 0.1, listen);
    // Without a wrap the test would pass but show nothing about wrapped rows, so it stops here if
    // the paragraph fits on one row.
    ASSERT_GE(e.visible.at(1).layout.text->rows.size(), 2u) << "the paragraph wraps";

    Reader const reader { *out.accessibility, NodeId { e.id } };
    std::vector<Reader::Word> const words = reader.words();
    std::vector<std::string> expected;
    // The expected words come from the note itself, split at spaces and breaks. Two separators in
    // a row give an `end` of 0 and add no word.
    for (std::string_view rest = note; !rest.empty();) {
        std::size_t const end = rest.find_first_of(" \n");
        if (end != 0)
            expected.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    std::vector<std::string> read;
    for (Reader::Word const& w : words)
        read.push_back(w.text);
    EXPECT_EQ(read, expected);

    // The caret goes to the start of a word on a wrapped row.
    std::string const target = "word40";
    auto const word = std::find_if(words.begin(), words.end(), [&](Reader::Word const& w) { return w.text == target; });
    ASSERT_NE(word, words.end());
    // Anchor and focus are the same place, which makes the request set a caret and not a range.
    TextPosition const at = TextPosition::in_node(word->run, word->index);
    s.run(e,
        { gui::accessibility::ActionRequest {
            gui::accessibility::ActionRequest::Kind::SetSelection, { e.id }, TextSelection { at, at } } },
        0.2, listen);
    // The byte offset from `find` can serve as a char offset because the note is ASCII.
    EXPECT_EQ(e.document.selections(), std::vector { Selection::caret(note.find(target)) });
    gui::FullOutput const& after = s.run(e, {}, 0.3, listen);
    // The very run and index that were sent must come back. If the word opens a wrapped row this
    // still holds, since a caret at a wrap point is told on the next row.
    EXPECT_EQ(after.accessibility->find(NodeId { e.id })->text_selection, (TextSelection { at, at }));
}

} // namespace access_tests
