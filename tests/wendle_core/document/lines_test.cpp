/*
 * Checks how single lines are read and how commands that work on whole lines change a document.
 * Readings of one line come first, as tables of a line and the offsets expected from it. The
 * command tables then use marked texts and go through expect_command, which builds a fresh
 * document for each row, runs one command and compares the marked result, the undo history and the
 * text after an undo, so rows share no state.
 */
#include "wendle_core/document/document.hpp"
#include "wendle_core/document/shape.hpp"

#include "marked_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lines_tests {

using namespace wendle_core::document;
using namespace wendle_test;

// Offsets run from the start of the line, and an end takes in the blank after the marker or box
// where there is one. In "  > > 2. [x] a" the body starts at 6, after the indent and both quote
// marks, and the box ends at 13, right before the "a"; "- [ ]" ends at 5 since no blank follows.
TEST(Lines, ShapeOfALine)
{
    struct Case {
        char const* line;
        ListKind list;
        TaskState task;
        uint8_t heading; // 0: none
        size_t body_start;
        size_t end; // box end with a task, else marker end with a list
    };
    // Rows sit on both sides of a limit: nine digits make a list number and ten don't, six marks
    // make a heading and seven don't. A box needs a blank or the line's end after it, so "- [ ]x"
    // stays a bullet with marker end 2.
    Case const cases[] = {
        { "123456789. a", ListKind::Numbered, TaskState::None, 0, 0, 11 },
        { "1234567890. a", ListKind::None, TaskState::None, 0, 0, 0 },
        { "7)", ListKind::Numbered, TaskState::None, 0, 0, 2 },
        { "3.x", ListKind::None, TaskState::None, 0, 0, 0 },
        { "- [ ]", ListKind::Bullet, TaskState::Open, 0, 0, 5 },
        { "- [ ]x", ListKind::Bullet, TaskState::None, 0, 0, 2 },
        { "*\t[X] done", ListKind::Bullet, TaskState::Done, 0, 0, 6 },
        { "-x", ListKind::None, TaskState::None, 0, 0, 0 },
        { "#tag", ListKind::None, TaskState::None, 0, 0, 0 },
        { "####### x", ListKind::None, TaskState::None, 0, 0, 0 },
        { "###### x", ListKind::None, TaskState::None, 6, 0, 0 },
        { "##", ListKind::None, TaskState::None, 2, 0, 0 },
        { "- [ ] # item", ListKind::Bullet, TaskState::Open, 1, 0, 6 },
        { "  > > 2. [x] a\r\n", ListKind::Numbered, TaskState::Done, 0, 6, 13 },
        { ">   ", ListKind::None, TaskState::None, 0, 4, 0 },
        { "  \t", ListKind::None, TaskState::None, 0, 3, 0 },
    };
    for (auto const& c : cases) {
        Shape const shape = Shape::of(c.line);
        EXPECT_EQ(shape.list, c.list) << c.line;
        EXPECT_EQ(shape.task, c.task) << c.line;
        EXPECT_EQ(shape.heading ? shape.heading->level : 0, c.heading) << c.line;
        EXPECT_EQ(shape.body_start, c.body_start) << c.line;
        // With neither a list nor a task there is no end to check; the 0 in such a row is a
        // filler, not an expected value.
        if (c.task != TaskState::None) {
            EXPECT_EQ(shape.box_end, c.end) << c.line;
        } else if (c.list != ListKind::None) {
            EXPECT_EQ(shape.marker_end, c.end) << c.line;
        }
    }
    Shape const quoted = Shape::of("  > > 2. [x] a");
    EXPECT_EQ(quoted.indent, 2u);
    EXPECT_EQ(quoted.quote_depth, 2u);
    EXPECT_EQ(quoted.number, 2u);
    EXPECT_EQ(quoted.marker_char, '.');
}

// Values can't be carried over from the shape table: ten digits still count here, so "1234567890.
// " gives 12. Prefixes chain, as in "- [ ] [x] a", where a bullet of 2 chars and two boxes of 4
// make 10. A callout head left open, as in "> [!tip", counts for its quote mark alone.
TEST(Lines, PrefixLengthIsItsOwnScanner)
{
    struct Case {
        char const* line;
        size_t prefix;
    };
    Case const cases[] = {
        { "> [!note]+ Title", 11 },
        { "[^1]: text", 6 },
        { "## x", 3 },
        { "##x", 0 },
        { "- x", 2 },
        { "-x", 0 },
        { "-\tx", 0 }, // a tab is no marker space here, unlike in a shape
        { "1234567890. x", 12 }, // any number of digits
        { "- [ ] [x] a", 10 },
        { "[!note] x", 0 }, // a callout head needs a quote mark
        { "> [!tip", 2 },
        { ">> \u00e9", 3 },
        { "> [!\u00e9t\u00e9] x", 9 }, // counted in chars
        { "   ", 3 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(line_prefix(c.line), c.prefix) << c.line;
    // Each of the two accented letters takes two bytes, so the same 9 chars are 11 bytes.
    EXPECT_EQ(line_prefix_bytes("> [!\u00e9t\u00e9] x"), 11u);
}

TEST(Lines, ToolbarQueriesAndBlocks)
{
    struct Case {
        char const* text;
        char const* prefix;
        bool expected;
    };
    // A plain "- " stands for any bullet, but a task prefix is compared with its own marker and
    // tick, so "* [x] a" answers to "- " and not to "- [x] ".
    Case const cases[] = {
        { "- [x] a", "- [x] ", true },
        { "- [x] a", "- [ ] ", false },
        { "- [ ] a", "- [x] ", false },
        { "- [ ] a", "- [ ] ", true },
        { "* [x] a", "- [x] ", false },
        { "* [x] a", "- [ ] ", false },
        { "* [x] a", "- ", true },
        { "\u00ab+ a\n\n> b\u00bb", "- ", false },
        { "\u00ab+ a\n\n- b\u00bb", "- ", true }, // the blank line between does not count
        { "\u00ab> a\n>b\u00bb", "> ", true },
        { "\u2038", "> ", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(marked_document(c.text).has_line_prefix(c.prefix), c.expected) << c.text << " / " << c.prefix;

    EXPECT_TRUE(marked_document("\u00ab1. a\n\n9) b\u00bb").is_numbered());
    EXPECT_FALSE(marked_document("\u00ab1. a\nb\u00bb").is_numbered());
    EXPECT_EQ(marked_document("\u00ab## a\n## b\u00bb").heading_level(), std::optional<uint8_t>(2));
    EXPECT_EQ(marked_document("\u00ab## a\n### b\u00bb").heading_level(), std::nullopt);
    // Unlike for lists, a blank line between counts here: it has no level, so the lines don't
    // agree on one.
    EXPECT_EQ(marked_document("\u00ab## a\n\n## b\u00bb").heading_level(), std::nullopt);

    Document doc("l0\nl1\nl2\nl3\nl4\nl5\nl6\nl7\nl8");
    auto const at = [&](size_t line) { return doc.text().line_start(line); };
    doc.set_selections({ Selection::range(at(2), at(4)), Selection::range(at(5), at(7) + 1) });
    EXPECT_EQ(doc.line_blocks(), (std::vector<LineBlock> { { 2, 3 }, { 5, 7 } }));
}

struct CommandCase {
    char const* name;
    char const* before;
    std::function<void(Document&)> command;
    char const* after; // nullptr: nothing changes and nothing is committed
    // A command that is recorded as typing must name its kind at the end of its row.
    EditKind kind = EditKind::Other;
};

/// Runs the command and checks the text and selections after it, that it
/// made one undo step of its kind, and that undoing it gives back the text.
void expect_command(CommandCase const& c)
{
    Document doc = marked_document(c.before);
    c.command(doc);
    if (c.after == nullptr) {
        // Compared with the same text read and shown again, not with c.before itself: a text
        // without marks gets a caret at 0 on reading, and show() writes that caret out.
        EXPECT_EQ(show(doc), show(marked_document(c.before))) << c.name;
        EXPECT_TRUE(doc.undo_entries().empty()) << c.name;
        return;
    }
    EXPECT_EQ(show(doc), c.after) << c.name;
    // Guards the index into the entries below. A failure leaves just this function, so the
    // caller's loop goes on with the next row.
    ASSERT_EQ(doc.undo_entries().size(), 1u) << c.name;
    EXPECT_EQ(doc.undo_entries()[0].kind, c.kind) << c.name;
    EXPECT_EQ(doc.undo_entries()[0].txns.size(), 1u) << c.name;
    ASSERT_TRUE(doc.undo()) << c.name;
    EXPECT_EQ(doc.text().to_string(), read_marked(c.before).text) << c.name;
}

TEST(Lines, LineCommands)
{
    // The inner lambda copies level, which is gone by the time a row runs; a reference would
    // dangle.
    auto heading = [](uint8_t level) { return [level](Document& doc) { doc.toggle_heading(level); }; };
    auto numbered = [](Document& doc) { doc.toggle_numbered(); };
    auto prefix = [](char const* text) { return [text](Document& doc) { doc.toggle_line_prefix(text); }; };
    auto task = [](Document& doc) { doc.toggle_task(); };
    // Headings toggle line by line, so "# a" loses its mark while "b" gains one. Numbers are put
    // on as long as one selected line lacks them, and a new number is the line's place among the
    // nonblank ones, which is why "3. a" and "b" give 3 and 2. Turning bullets on keeps a task
    // box; turning numbers off takes it.
    std::vector<CommandCase> const cases = {
        { "heading on", "Title\u2038", heading(2), "## Title\u2038" },
        { "heading off", "## Title\u2038", heading(2), "Title\u2038" },
        { "heading level changes", "## Ti\u2038tle", heading(3), "### Ti\u2038tle" },
        { "heading after a task box", "- [ ] item\u2038", heading(1), "- [ ] # item\u2038" },
        { "heading per line", "\u00ab# a\nb\u00bb", heading(1), "\u00aba\n# b\u00bb" },
        { "heading level out of range", "a\u2038", heading(7), nullptr },
        { "numbered on", "\u00aba\nb\nc\u00bb", numbered, "1. \u00aba\n2. b\n3. c\u00bb" },
        { "numbered off", "\u00ab1. a\n2. b\n3. c\u00bb", numbered, "\u00aba\nb\nc\u00bb" },
        { "numbered keeps a number", "\u00ab3. a\nb\u00bb", numbered, "\u00ab3. a\n2. b\u00bb" },
        { "bullet becomes numbered", "\u00ab- a\nb\u00bb", numbered, "\u00ab1. a\n2. b\u00bb" },
        { "numbered off takes the box", "1. [ ] a\u2038", numbered, "a\u2038" },
        { "a blank line takes no number", "\u00abx\n\ny\u00bb", numbered, "1. \u00abx\n\n2. y\u00bb" },
        { "bullets off for any bullet", "\u00ab* a\n+ b\u00bb", prefix("- "), "\u00aba\nb\u00bb" },
        { "bullets on", "\u00ab2. [x] a\nb\u00bb", prefix("- "), "\u00ab- [x] a\n- b\u00bb" },
        { "quote off one level", "> > a\u2038", prefix("> "), "> a\u2038" },
        { "quote on", "a\u2038", prefix("> "), "> a\u2038" },
        { "quote before a list", "  - a\u2038", prefix("> "), "  > - a\u2038" },
        { "quote mark without space", ">a\u2038", prefix("> "), "a\u2038" },
        { "other prefix on", "\u00ab  a\n! b\u00bb", prefix("! "), "\u00ab  ! a\n! b\u00bb" },
        { "other prefix off", "\u00ab! a\n  ! b\u00bb", prefix("! "), "\u00aba\n  b\u00bb" },
        { "task on a plain line", "a\u2038", task, "- [ ] a\u2038" },
        { "task on a bullet", "- a\u2038", task, "- [ ] a\u2038" },
        { "task ticked", "- [ ] a\u2038", task, "- [x] a\u2038" },
        { "task unticked", "- [X] a\u2038", task, "- [ ] a\u2038" },
        { "fence and code skipped", "\u00ab```\ncode\n```\na\u00bb", prefix("- "), "\u00ab```\ncode\n```\n- a\u00bb" },
        { "front matter skipped", "\u00ab---\nk: v\n---\na\u00bb", prefix("> "), "\u00ab---\nk: v\n---\n> a\u00bb" },
        { "table skipped", "\u00ab| a |\n| --- |\n| b |\n\nc\u00bb", heading(1),
            "\u00ab| a |\n| --- |\n| b |\n\n# c\u00bb" },
        { "only code selected", "```\nco\u2038de\n```", task, nullptr },
        { "indented code skipped", "para\n\n    co\u2038de", heading(1), nullptr },
    };
    for (auto const& c : cases)
        expect_command(c);
}

TEST(Lines, MovesDuplicatesDeletesAndIndents)
{
    auto down = [](Document& doc) { doc.move_lines(LineDirection::Down); };
    auto up = [](Document& doc) { doc.move_lines(LineDirection::Up); };
    auto duplicate = [](Document& doc) { doc.duplicate_lines(); };
    auto remove = [](Document& doc) { doc.delete_lines(); };
    auto tab = [](Indentation with, uint8_t width) { return [=](Document& doc) { doc.indent_by(with, width); }; };
    auto shift_tab
        = [](Indentation with, uint8_t width) { return [=](Document& doc) { doc.outdent_by(with, width); }; };
    auto const tabs = Indentation::Tab;
    auto const spaces = Indentation::Spaces;
    // Tab within plain text is recorded as typing, while Tab that indents whole lines keeps the
    // default kind.
    auto const typed = EditKind::Insert;
    // A range ending at the next line's start doesn't take that line along: as "b" moves up over
    // "a", the start goes from 2 to 0 and the end stays at 4, before "c". Deleting a line puts the
    // caret at the start of the following line, or at the end of the one before if it was the
    // last. Tab widths are held to 1..8, and with tabs Shift-Tab turns six spaces into two even at
    // width 8.
    std::vector<CommandCase> const cases = {
        { "down keeps the column", "a\nb\u2038x\nc", down, "a\nc\nb\u2038x" },
        { "up keeps the column", "a\nb\u2038x\nc", up, "b\u2038x\na\nc" },
        { "a trailing empty line takes no part", "a\nb\u2038\n", down, nullptr },
        { "one line moves nowhere", "a\u2038", down, nullptr },
        { "a block at the top stops every block", "a\u2038\nb\nc\u2038\nd", up, nullptr },
        { "a block at the bottom stops every block", "a\u2038\nb\nc\u2038", down, nullptr },
        { "two blocks at once", "\u2038a\nb\n\u2038c\nd", down, "b\n\u2038a\nd\n\u2038c" },
        { "a block of lines", "\u00aba\nb\u00bb\nc", down, "c\n\u00aba\nb\u00bb" },
        { "an end at the next line's start is kept", "a\n\u00abb\n\u00bbc", up, "\u00abb\na\n\u00bbc" },
        { "moves in a CRLF note", "a\r\nb\u2038", up, "b\u2038\r\na" },
        { "duplicate: the caret on the lower copy", "a\nb\u2038\nc", duplicate, "a\nb\nb\u2038\nc" },
        { "duplicate a block", "\u00aba\nb\u00bb", duplicate, "a\nb\n\u00aba\nb\u00bb" },
        { "delete the last line", "a\nb\nc\u2038", remove, "a\nb\u2038" },
        { "delete the first line", "a\u2038\nb\nc", remove, "\u2038b\nc" },
        { "delete the only line", "ab\u2038", remove, "\u2038" },
        { "delete two blocks in one step", "\u2038a\nb\n\u2038c\nd", remove, "\u2038b\n\u2038d" },
        { "Tab width 0 is one space", "a\u2038b", tab(spaces, 0), "a \u2038b", typed },
        { "Tab width 12 is eight spaces", "a\u2038b", tab(spaces, 12), "a        \u2038b", typed },
        { "Tab at the caret on plain text", "a\u2038b", tab(tabs, 4), "a\t\u2038b", typed },
        { "Tab on a list item indents the line", "- it\u2038em", tab(tabs, 4), "\t- it\u2038em" },
        { "Tab on a quote indents the line", "> quo\u2038te", tab(spaces, 2), "  > quo\u2038te" },
        { "Tab replaces a one-line selection", "a\u00abbc\u00bbd", tab(tabs, 4), "a\t\u2038d", typed },
        { "Tab on several lines indents each", "\u00aba\nb\u00bb", tab(tabs, 4), "\t\u00aba\n\tb\u00bb" },
        { "Shift-Tab takes four spaces", "      x\u2038", shift_tab(tabs, 8), "  x\u2038" },
        { "Shift-Tab takes one tab", "\t\tx\u2038", shift_tab(spaces, 4), "\tx\u2038" },
        { "Shift-Tab takes the width", "     x\u2038", shift_tab(spaces, 2), "   x\u2038" },
        { "Shift-Tab on every line", "\u00ab  a\n\tb\nc\u00bb", shift_tab(tabs, 4), "\u00aba\nb\nc\u00bb" },
        { "Shift-Tab without blanks", "x\u2038", shift_tab(tabs, 4), nullptr },
    };
    for (auto const& c : cases)
        expect_command(c);
}

TEST(Lines, TaskLineFollowsItsOwnShape)
{
    // A click on a task box toggles that line even inside code.
    Document doc("```\n- [ ] a\n```");
    doc.toggle_task_line(1);
    EXPECT_EQ(doc.text().to_string(), "```\n- [x] a\n```");
    doc.toggle_task_line(9);
    EXPECT_EQ(doc.undo_entries().size(), 1u);

    // Shapes read by the caller that no longer fit the text are refused.
    Shape stale = Shape::of("- [ ] a");
    // Offset 40 lies past the whole text of 15 chars. The refusal comes back as false and the text
    // stays as it was.
    stale.box_start = 40;
    EXPECT_FALSE(doc.toggle_task_lines({ ShapedLine { 1, stale } }));
    EXPECT_EQ(doc.text().to_string(), "```\n- [x] a\n```");
}

} // namespace lines_tests
