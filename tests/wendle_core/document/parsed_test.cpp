#include "wendle_core/document/document.hpp"
#include "wendle_core/markdown/line.hpp"

#include "support/result_matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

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

} // namespace
