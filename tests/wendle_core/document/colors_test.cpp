/*
 * Checks the test for possible colour tags, the fence rule that keeps code out of colour handling,
 * and the clean-up that follows an edit. The clean-up cases commit one change, compare the text,
 * then undo and redo it, because the removal of left-over tags has to belong to the same undo step
 * as the edit that caused it. Offsets in these cases count chars from the start of the text.
 */
#include "wendle_core/document/colors.hpp"

#include "wendle_core/document/document.hpp"

#include "support/result_matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace colors_tests {

using namespace wendle_core::document;
using namespace wendle_test;

TEST(Colors, MayColorLooksForTagStartsInAnyCase)
{
    struct Case {
        char const* text;
        bool expected;
    };
    // Only the start of a tag is looked for, so a missing > does not matter, but the name must be
    // complete and follow the bracket directly.
    Case const cases[] = {
        { "a <SPAN style", true },
        { "x</Font>", true },
        { "<font", true },
        { "</span", true },
        { "&lt;span", false },
        { "<spa", false },
        { "< span", false },
        { "<b>x</b>", false },
        { "", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(may_color(c.text), c.expected) << c.text;
}

TEST(Colors, InCodeBlockHasItsOwnFenceRule)
{
    // Both fence lines count as inside the block. The backtick block is closed neither by ~~~ nor
    // by a run with text behind it, but by the longer run with trailing spaces. The tilde block
    // opens in spite of the tab, and three tildes are too few to close four, so it runs to the
    // end.
    std::vector<std::string> const lines
        = { "before", "  ```js", "code", "~~~", "``` trailing", "````  ", "after", "\t~~~~", "~~~", "still open" };
    std::vector<bool> const expected = { false, true, true, true, true, true, false, true, true, true };
    // A lone CR separates lines here as well.
    for (char const* newline : { "\n", "\r\n", "\r" }) {
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i)
            joined += (i ? newline : "") + lines[i];
        rope::Rope const text(joined);
        for (size_t line = 0; line < expected.size(); ++line)
            EXPECT_EQ(in_code_block(text, line), expected[line]) << "line " << line;
        EXPECT_TRUE(in_code_block(text, 99)); // beyond the last line reads as the last
    }
    EXPECT_FALSE(in_code_block(rope::Rope(""), 0));
    EXPECT_TRUE(in_code_block(rope::Rope("```\n```\n"), 1));
    // The final break leaves an empty third line, which lies after the closing fence.
    EXPECT_FALSE(in_code_block(rope::Rope("```\n```\n"), 2));
}

struct CleanupCase {
    char const* name;
    char const* text;
    size_t from;
    size_t to;
    char const* insert;
    // The kind decides whether the clean-up runs and how far it goes.
    EditKind kind;
    char const* expected;
};

TEST(Colors, CleanupAfterEdits)
{
    std::string const red = "<span style=\"color:red\">";
    // A Delete clears empty pairs on the edited line, even ones that were there before. A tag
    // without a partner goes only when the edit itself removed markup, and then for Insert too.
    // The opening span tag is 24 chars long, so after one letter its content starts at 25; with
    // the 19 chars of the font tag inside it, at 44. There the outer pair is empty only once the
    // inner one is gone.
    std::vector<CleanupCase> const cases = {
        { "deleting the content removes the empty pair", "a<span style=\"color:red\">x</span>b", 25, 26, "",
            EditKind::Delete, "ab" },
        { "nested empty pairs go in rounds", "a<span style=\"color:red\"><font color=\"blue\">x</font></span>b", 44, 45,
            "", EditKind::Delete, "ab" },
        { "deleting an opening tag removes its lone partner", "<span style=\"color:red\">ab</span>!", 0, 24, "",
            EditKind::Delete, "ab!" },
        { "typing leaves unpaired tags alone", "ab</span>", 1, 1, "x", EditKind::Insert, "axb</span>" },
        { "typing leaves an empty pair alone", "<span style=\"color:red\"></span> z", 33, 33, "y", EditKind::Insert,
            "<span style=\"color:red\"></span> zy" },
        { "a deletion on the line clears an old empty pair", "<span style=\"color:red\"></span> zy", 33, 34, "",
            EditKind::Delete, " z" },
        { "a delete not removing markup keeps unpaired tags", "ab</span>c", 0, 1, "", EditKind::Delete, "b</span>c" },
        { "typing over markup removes the lone partner", "<font color=\"red\">ab</font>", 0, 18, "Q", EditKind::Insert,
            "Qab" },
        { "other kinds never clean up", "a<span style=\"color:red\">x</span>b", 25, 26, "", EditKind::Other,
            "a<span style=\"color:red\"></span>b" },
        { "code blocks are left alone", "```\na<span style=\"color:red\">x</span>b\n```", 29, 30, "", EditKind::Delete,
            "```\na<span style=\"color:red\"></span>b\n```" },
        { "other lines are not touched", "<span style=\"color:red\"></span>\nabc", 33, 34, "", EditKind::Delete,
            "<span style=\"color:red\"></span>\nac" },
    };
    for (auto const& c : cases) {
        Document doc(c.text);
        doc.set_selection(Selection::caret(c.to));
        ASSERT_THAT(doc.commit_mapped({ Change { c.insert, c.from, c.to } }, c.kind), IsOk()) << c.name;
        EXPECT_EQ(doc.text().to_string(), c.expected) << c.name;
        ASSERT_EQ(doc.undo_entries().size(), 1u) << c.name;
        ASSERT_TRUE(doc.undo()) << c.name;
        EXPECT_EQ(doc.text().to_string(), c.text) << c.name << ": one undo reverts edit and clean-up";
        ASSERT_TRUE(doc.redo()) << c.name;
        EXPECT_EQ(doc.text().to_string(), c.expected) << c.name;
    }
}

TEST(Colors, CleanupMapsTheCaretsThroughItsRemovals)
{
    Document doc("a<span style=\"color:red\">x</span>b");
    doc.set_selection(Selection::caret(26));
    ASSERT_THAT(doc.commit_mapped({ Change { "", 25, 26 } }, EditKind::Delete), IsOk());
    ASSERT_EQ(doc.selections().size(), 1u);
    // Deleting x moves the caret to 25, and removing the opening tag before it moves it on to 1.
    // Unmapped, it would lie past the end of ab.
    EXPECT_EQ(doc.selections()[0].head, 1u);
    // The edit and the clean-up are separate transactions in one entry, and both count as edits.
    EXPECT_EQ(doc.undo_entries()[0].txns.size(), 2u);
    EXPECT_EQ(doc.edits(), 2u);
}

} // namespace colors_tests
