#include "wendle_core/marks.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace marks_tests {

using wendle_core::marks::Run;
// Inside a test body `Run` names the test's own member function.
using Runs = std::vector<Run>;
using wendle_core::marks::runs;

struct RunsCase {
    char const* line;
    char const* marker;
    Runs expected;
};

TEST(MarkRuns, EachMarkerAsAMarkdownReaderSeesIt)
{
    std::vector<RunsCase> const cases = {
        // Emphasis around strong: the strong element takes the inner stars.
        { "***x***", "*", { { 0, 1, 6, 7 } } },
        { "***x***", "**", { { 1, 3, 4, 6 } } },
        { "_x_", "*", { { 0, 1, 2, 3 } } },
        { "__x__", "**", {} },
        { "**x**", "**", { { 0, 2, 3, 5 } } },
        { "a *b* and *c*", "*", { { 2, 3, 4, 5 }, { 10, 11, 12, 13 } } },
        { "~x~", "~~", { { 0, 1, 2, 3 } } },
        { "~~x~~", "~~", { { 0, 2, 3, 5 } } },
        { "``a`b``", "`", { { 0, 2, 5, 7 } } },
        { "a ==b== c", "==", { { 2, 4, 5, 7 } } },
        { "== b==", "==", {} },
        { "==b ==", "==", {} },
        { "====", "==", {} },
        { "==b", "==", {} },
        { "==a== ==b==", "==", { { 0, 2, 3, 5 }, { 6, 8, 9, 11 } } },
        // Pairs inside a code span are code, not highlight.
        { "`==b==` ==c==", "==", { { 8, 10, 11, 13 } } },
        { "\\*x\\*", "*", {} },
        { "`*x*`", "*", {} },
        { "**unclosed", "**", {} },
        { "*x*", "_", {} },
        { "=x=", "=", {} },
        { "**x**", "", {} },
        // Chars, not bytes, after multi-byte text.
        { "\u00e9\u20ac **x**", "**", { { 3, 5, 6, 8 } } },
        { "\u00e9 ==\u20acx== `\u00e9`", "==", { { 2, 4, 6, 8 } } },
        { "\U0001F600 `a`", "`", { { 2, 3, 4, 5 } } },
        // A list or heading line is read with its markers.
        { "- item **b**", "**", { { 7, 9, 10, 12 } } },
    };
    for (RunsCase const& c : cases)
        EXPECT_EQ(runs(c.line, c.marker), c.expected) << c.line << " with " << c.marker;
}

TEST(MarkRuns, NestedRunsComeOutermostFirst)
{
    EXPECT_EQ(runs("*a *b* c*", "*"), (Runs { { 0, 1, 8, 9 }, { 3, 4, 5, 6 } }));
    EXPECT_EQ(runs("****a****", "**"), (Runs { { 0, 2, 7, 9 }, { 2, 4, 5, 7 } }));
    // Markers of other kinds around a run do not count.
    EXPECT_EQ(runs("*a **b** c*", "**"), (Runs { { 3, 5, 6, 8 } }));
    EXPECT_EQ(runs("~~a `b` c~~ `d`", "`"), (Runs { { 4, 5, 6, 7 }, { 12, 13, 14, 15 } }));
}

} // namespace marks_tests

namespace marks_tests {

TEST(MarkRuns, ALongLineReadsLikeAShortOneAndLeavesTheNextRight)
{
    // Past the size after which the parser lets its buffers go: the runs
    // are read before that, and the line after parses on fresh ones.
    std::string const filler(6000, 'a');
    std::string const line = "**b** " + filler + " **c**";
    size_t const end = line.size();
    EXPECT_EQ(runs(line, "**"), (Runs { { 0, 2, 3, 5 }, { end - 5, end - 3, end - 2, end } }));
    EXPECT_EQ(runs("x *y*", "*"), (Runs { { 2, 3, 4, 5 } }));
    EXPECT_EQ(runs(line, "**"), (Runs { { 0, 2, 3, 5 }, { end - 5, end - 3, end - 2, end } }));
}

} // namespace marks_tests
