// Alignment blocks and the insert-link command, written as marked texts:
// "‸" a caret, "«" and "»" a selected range.

#include "wendle_core/document/document.hpp"

#include "marked_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace align_link_tests {

using namespace wendle_core::document;
using namespace wendle_test;

struct Case {
    char const* name;
    char const* before;
    // In the cases below 1 stands for left, 2 for center and 3 for right.
    uint8_t align; // 0: insert a link instead
    char const* after;
};

// Runs the command on the marked text and compares the text together with its carets and
// selections. When something changed, it must form exactly one undo step, however many carets took
// part, and undoing it must bring the old text back. The selection after the undo isn't compared.
void check(std::vector<Case> const& cases)
{
    for (Case const& c : cases) {
        Document doc = marked_document(c.before);
        if (c.align == 0)
            doc.insert_link();
        else
            doc.toggle_align(c.align);
        EXPECT_EQ(show(doc), c.after) << c.name;
        // A command that changes nothing has no undo step to look at. Both sides go through
        // show(), so they are compared in the same notation.
        if (show(doc) == show(marked_document(c.before)))
            continue;
        ASSERT_EQ(doc.undo_entries().size(), 1u) << c.name;
        EXPECT_EQ(doc.undo_entries()[0].kind, EditKind::Other) << c.name;
        doc.undo();
        EXPECT_EQ(doc.text().to_string(), marked_document(c.before).text().to_string()) << c.name << ": undo";
    }
}

TEST(Alignment, TogglesBlocks)
{
    // The line where the selection starts decides between wrapping, rewriting and removing. Inside
    // a block of another alignment the opening line is replaced whole, so "extra" is lost; the
    // same alignment takes out both fences. A closing fence belongs to no block, so toggling there
    // wraps it in a new one. New fences use the line breaks of the text around them.
    check({
        { "two lines wrapped", "\u00aba\nb\u00bb\nmore", 2, "::: center\n\u00aba\nb\u00bb\n:::\nmore" },
        { "a final line without a break", "a\u2038", 3, "::: right\na\n:::\u2038" },
        { "another alignment rewrites the opening only", "::: center extra\na\u2038\n:::\n", 3,
            "::: right\na\u2038\n:::\n" },
        { "the same alignment removes both fences", "x\n::: center\na\u2038\n:::\ny", 2, "x\na\u2038\ny" },
        { "a closing fence on the last line goes to the end", "::: left\na\u2038\n:::", 1, "a\u2038\n" },
        { "CENTRE is centre", "::: CENTRE\na\u2038\n:::\n", 2, "a\u2038\n" },
        { "on the closing fence a new block wraps it", "::: center\na\n:::\u2038\nb", 1,
            "::: center\na\n::: left\n:::\u2038\n:::\nb" },
        { "an indented fence is no fence", " ::: center\na\u2038\n :::\n", 2,
            " ::: center\n::: center\na\u2038\n:::\n :::\n" },
        { "carriage returns are kept", "a\u2038\r\nb\r\n", 2, "::: center\r\na\u2038\r\n:::\r\nb\r\n" },
        { "only the first line decides", "::: right\n\u00aba\n:::\nb\u00bb\n", 2,
            "::: center\n\u00aba\n:::\nb\u00bb\n" },
        { "a column fence is passed over", "::: center\n::: columns\na\u2038\n:::\n", 3,
            "::: right\n::: columns\na\u2038\n:::\n" },
    });
}

TEST(Alignment, BlockAroundALine)
{
    Document const doc = marked_document("::: right\na\n::: columns\nb\n:::\nc\n:::");
    EXPECT_EQ(doc.alignment_around(0), (AlignBlock { 0, 4, 3 })) << "the opening belongs to its block";
    EXPECT_EQ(doc.alignment_around(3), (AlignBlock { 0, 4, 3 })) << "blocks do not nest";
    EXPECT_EQ(doc.alignment_around(4), std::nullopt) << "the closing fence does not";
    EXPECT_EQ(doc.alignment_around(5), std::nullopt);
    EXPECT_EQ(doc.alignment_around(99), std::nullopt);
    EXPECT_EQ(marked_document("::: center\nno close").alignment_around(1), std::nullopt);
}

// What the document keeps of the fences above each line across edits must
// answer as a document made from the edited text does.
TEST(Alignment, EditsAnswerAsAFreshTextDoes)
{
    struct Case {
        char const* name;
        char const* text;
        // The range is counted in characters and its end is exclusive: "::: right" and its line
        // break are 10 characters, so 0 to 10 removes the whole opening line. Equal ends insert
        // without removing.
        size_t from;
        size_t to;
        char const* typed;
    };
    std::vector<Case> const cases = {
        { "a fence typed above", "a\nb\n:::\nc\n", 0, 0, "::: center\n" },
        { "the opening fence taken out", "::: right\na\nb\n:::\nc\n", 0, 10, "" },
        { "the closing fence taken out", "::: right\na\nb\n:::\nc\n", 14, 18, "" },
        { "a closing fence typed inside", "::: left\na\nb\nc\n:::\n", 11, 11, ":::\n" },
        { "text typed at the end", "::: left\na\n:::\nb", 16, 16, "cd\ne" },
        { "a line break joined to a carriage return", "::: left\ra\r:::\rb", 9, 9, "\n" },
        { "an alignment changed", "::: left\na\n:::\n", 4, 8, "right" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Document edited(c.text);
        size_t const before = edited.text().len_lines();
        // Each line asked first, so what is kept reaches past the edit.
        for (size_t line = 0; line < before; ++line)
            (void)edited.alignment_around(line);
        ASSERT_TRUE(edited.replace_range(c.from, c.to, c.typed));
        // Built from the finished text, this document has nothing kept from before the edit, so
        // any difference below comes from what the edited one still remembered.
        Document const fresh(edited.text().to_string());
        // The lines are counted again because the edit may have added or removed some. Typing the
        // line feed at 9 joins it to the carriage return before it and leaves the count unchanged.
        for (size_t line = 0; line < edited.text().len_lines(); ++line)
            EXPECT_EQ(edited.alignment_around(line), fresh.alignment_around(line)) << "line " << line;
    }
}

TEST(Alignment, BlockAroundALineFarFromItsFences)
{
    // Thousands of short lines put the fences many leaves of the text apart,
    // with pairs and two-byte chars falling on the leaves' edges.
    std::string text = "::: center\r\n";
    for (int i = 0; i < 3000; ++i)
        text += i % 7 == 0 ? "\r\n" : "\u00e9\r\n";
    text += ":::\r\n";
    for (int i = 0; i < 3000; ++i)
        text += "x\r\n";
    Document const doc(text);
    EXPECT_EQ(doc.alignment_around(1), (AlignBlock { 0, 3001, 2 }));
    EXPECT_EQ(doc.alignment_around(1500), (AlignBlock { 0, 3001, 2 }));
    EXPECT_EQ(doc.alignment_around(3000), (AlignBlock { 0, 3001, 2 }));
    EXPECT_EQ(doc.alignment_around(3001), std::nullopt) << "the closing fence";
    EXPECT_EQ(doc.alignment_around(4500), std::nullopt) << "below the block";
}

TEST(InsertLink, TurnsSelectionsIntoLinks)
{
    check({
        { "a caret", "see \u2038here", 0, "see [\u2038]()here" },
        { "a label", "\u00abExample page\u00bb", 0, "[Example page](\u2038)" },
        { "an address", "\u00abhttps://example.com/a?b\u00bb", 0, "[\u2038](https://example.com/a?b)" },
        { "spaces around an address are dropped", "x\u00ab https://e.org \u00bby", 0, "x[\u2038](https://e.org)y" },
        { "www", "\u00abwww.e.org\u00bb", 0, "[\u2038](www.e.org)" },
        { "upper case is a label", "\u00abHTTP://E.ORG\u00bb", 0, "[HTTP://E.ORG](\u2038)" },
        { "a bare domain is a label", "\u00abexample.com\u00bb", 0, "[example.com](\u2038)" },
        { "a space inside makes a label", "\u00abhttps://a b\u00bb", 0, "[https://a b](\u2038)" },
        { "three spaces", "\u00ab   \u00bb", 0, "[   ](\u2038)" },
        { "é counts as one char", "\u00ab\u00e9t\u00e9\u00bb", 0, "[\u00e9t\u00e9](\u2038)" },
        { "two lines stay while others change", "\u00aba\nb\u00bb c\u2038", 0, "\u00aba\nb\u00bb c[\u2038]()" },
        { "two carets, one step", "\u2038 \u2038", 0, "[\u2038]() [\u2038]()" },
    });
}

} // namespace align_link_tests
