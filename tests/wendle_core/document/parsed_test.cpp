#include "wendle_core/document/document.hpp"
#include "wendle_core/markdown/line.hpp"

#include "support/result_matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parsed_tests {

using namespace wendle_core::document;
using namespace wendle_test;

TEST(DocumentParse, ParsesOncePerEditCount)
{
    Document doc("# Title\n\ntext");
    auto const first = doc.parsed();
    auto const second = doc.parsed();
    EXPECT_EQ(first, second);
    EXPECT_EQ(doc.parse_count(), 1u);
    ASSERT_EQ(first->size(), 3u);
    EXPECT_EQ((*first)[0].kind, wendle_core::markdown::LineKind::Heading);

    // Selection changes leave the text, and so the parse, as it was.
    doc.select_all();
    doc.parsed();
    EXPECT_EQ(doc.parse_count(), 1u);

    ASSERT_THAT(doc.commit_mapped({ Change { "more\n", 0, 0 } }, EditKind::Other), IsOk());
    auto const third = doc.parsed();
    doc.parsed();
    EXPECT_EQ(doc.parse_count(), 2u);
    EXPECT_EQ(third->size(), 4u);
    EXPECT_EQ(first->size(), 3u); // a holder keeps its own result

    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.parsed()->size(), 3u);
    EXPECT_EQ(doc.parse_count(), 3u);
}

TEST(DocumentParse, EnterAndBackspaceReadLentLinesUntilTheNextEdit)
{
    using wendle_core::markdown::LineInfo;
    using wendle_core::markdown::LineKind;
    using wendle_core::markdown::LineRecords;
    std::string const text = "- item\n```\ncode";
    LineRecords const parse(*Document(text).parsed());
    // Records that say what a parse would not: a code line where the list
    // item is. Enter there keeps only the indent, which shows they were read.
    std::vector<LineInfo> code_lines = *Document(text).parsed();
    code_lines[0].kind = LineKind::Code;
    LineRecords const code(std::move(code_lines));

    Document doc(text);
    doc.set_selection(Selection::caret(6));
    doc.lend_lines(&parse);
    doc.newline(Smart::Yes);
    EXPECT_EQ(doc.text().to_string(), "- item\n- \n```\ncode") << "continues the item, as a parse would";
    EXPECT_EQ(doc.parse_count(), 0u);
    // The edit ended the loan: the next Enter parses.
    doc.newline(Smart::Yes);
    EXPECT_EQ(doc.parse_count(), 1u);

    Document lent(text);
    lent.set_selection(Selection::caret(6));
    lent.lend_lines(&code);
    lent.newline(Smart::Yes);
    EXPECT_EQ(lent.text().to_string(), "- item\n\n```\ncode");
    EXPECT_EQ(lent.parse_count(), 0u);

    // A moved document borrows nothing: the lender's records may not move
    // along with it.
    Document lender(text);
    lender.set_selection(Selection::caret(6));
    lender.lend_lines(&code);
    Document moved = std::move(lender);
    moved.newline(Smart::Yes);
    EXPECT_EQ(moved.text().to_string(), "- item\n- \n```\ncode");
    EXPECT_EQ(moved.parse_count(), 1u);

    // Backspace after a marker reads them too; records of the wrong length
    // are not read, and neither are withdrawn ones.
    struct Case {
        LineRecords const* records;
        bool withdrawn;
        char const* after;
        uint64_t parses;
    };
    LineRecords const short_list(std::vector<LineInfo>(1));
    Case const cases[] = {
        { &code, false, "-item\n```\ncode", 0 },
        { &parse, false, "item\n```\ncode", 0 },
        { &short_list, false, "item\n```\ncode", 1 },
        { &code, true, "item\n```\ncode", 1 },
    };
    for (Case const& c : cases) {
        Document backspace(text);
        backspace.set_selection(Selection::caret(2));
        backspace.lend_lines(c.records);
        if (c.withdrawn)
            backspace.lend_lines(nullptr);
        backspace.delete_backward(MotionUnit::Grapheme);
        EXPECT_EQ(backspace.text().to_string(), c.after);
        EXPECT_EQ(backspace.parse_count(), c.parses);
    }
}

} // namespace parsed_tests
