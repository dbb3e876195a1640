#include "wendle_core/document/toggles.hpp"

#include "wendle_core/document/document.hpp"

#include "marked_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace toggles_tests {

using namespace wendle_core::document;
using namespace wendle_test;

struct ToggleCase {
    char const* name;
    char const* before;
    char const* marker;
    char const* after; // nullptr: nothing changes and nothing is committed
};

TEST(Toggles, WrapAndUnwrap)
{
    // The cases are independent, although some names read like a sequence. Markers end up tight
    // against text: taking "world" out of "**hello world**" gives "**hello** world", with the
    // space left outside the run. Line prefixes and table pipes stay outside the markers too, so
    // "- a" becomes "- **a**". If only some pieces are wrapped, the toggle wraps the others
    // instead of unwrapping.
    std::vector<ToggleCase> const cases = {
        { "a caret wraps its word", "hel\u2038lo", "**", "**hel\u2038lo**" },
        { "and unwraps it", "**hel\u2038lo**", "**", "hel\u2038lo" },
        { "a caret after a word makes an empty pair", "hello\u2038 x", "**", "hello**\u2038** x" },
        { "an empty pair goes again", "hello**\u2038** x", "**", "hello\u2038 x" },
        { "an empty italic pair", "*\u2038*", "*", "\u2038" },
        { "an empty strike pair", "a ~~\u2038~~", "~~", "a \u2038" },
        { "runs inside are merged", "\u00aba **b** c\u00bb", "**", "**\u00aba b c\u00bb**" },
        { "a whole run's content unwraps", "a **\u00abb\u00bb** c", "**", "a \u00abb\u00bb c" },
        { "part of a run splits it", "**hello \u00abworld\u00bb**", "**", "**hello** \u00abworld\u00bb" },
        { "split at the front", "**\u00abhello\u00bb world**", "**", "\u00abhello\u00bb **world**" },
        { "marker chars around count as the run's", "*__\u00abtext\u00bb__*", "*", "__\u00abtext\u00bb__" },
        { "italic inside bold", "**\u00abb\u00bb**", "*", "***\u00abb\u00bb***" },
        { "a run written with _ keeps its markers", "_a \u00abb\u00bb c_", "*", "_a_ \u00abb\u00bb _c_" },
        { "strike, code and highlight", "\u00abx\u00bb", "~~", "~~\u00abx\u00bb~~" },
        { "code", "a \u00abx\u00bb", "`", "a `\u00abx\u00bb`" },
        { "highlight off", "a ==\u00abb\u00bb== c", "==", "a \u00abb\u00bb c" },
        { "list lines in one change, markers untouched", "\u00ab- a\n- b\n- c\u00bb", "**",
            "- **\u00aba**\n- **b**\n- **c\u00bb**" },
        { "a line ending the selection at its start is left alone", "\u00aba\n\u00bbb", "**", "**\u00aba\u00bb**\nb" },
        { "what is missing is filled in", "\u00ab**a**\nb\u00bb", "**", "**a**\n**\u00abb\u00bb**" },
        { "a selection inside a prefix", "\u00ab- \u00bba", "**", nullptr },
        { "a caret in a prefix stands after it", "-\u2038 a", "**", "- **\u2038**a" },
        { "table cells one by one", "| h | i |\n| - | - |\n\u00ab| \u00e9 | b |\u00bb", "**",
            "| h | i |\n| - | - |\n| **\u00ab\u00e9** | **b\u00bb** |" },
        { "white space alone is wrapped as it is", "a\u00ab   \u00bbb", "**", "a**\u00ab   \u00bb**b" },
        { "white space is trimmed off a piece", "a\u00ab b \u00bbc", "**", "a **\u00abb\u00bb** c" },
        { "two carets in one step", "he\u2038llo wo\u2038rld", "**", "**he\u2038llo** **wo\u2038rld**" },
        { "code lines are left alone", "\u00ab```\nx\n```\u00bb", "**", nullptr },
        { "an empty marker does nothing", "a\u2038", "", nullptr },
    };
    for (ToggleCase const& c : cases) {
        Document doc = marked_document(c.before);
        doc.toggle_wrap(c.marker);
        if (c.after == nullptr) {
            EXPECT_EQ(show(doc), show(marked_document(c.before))) << c.name;
            // Equal text alone would also pass if a change had been committed that wrote the same
            // characters, so the history must be empty too.
            EXPECT_TRUE(doc.undo_entries().empty()) << c.name;
            continue;
        }
        EXPECT_EQ(show(doc), c.after) << c.name;
        // Asserted, not just expected, because the lines below index the first entry.
        ASSERT_EQ(doc.undo_entries().size(), 1u) << c.name;
        EXPECT_EQ(doc.undo_entries()[0].kind, EditKind::Other) << c.name;
        ASSERT_EQ(doc.undo_entries()[0].txns.size(), 1u) << c.name;
        // One change per selection, however many lines or cells it spans.
        EXPECT_EQ(doc.undo_entries()[0].txns[0].changes.size(), doc.selections().size()) << c.name;
    }
}

TEST(Toggles, IsWrappedAnswersFromTheCacheUntilSomethingChanges)
{
    Document doc = marked_document("**he\u2038llo** world");
    EXPECT_TRUE(doc.is_wrapped("**"));
    EXPECT_FALSE(doc.is_wrapped("~~"));
    // Both answers are stored, the negative one as well, in the order they were asked: "**" at
    // index 0 and "~~" at index 1.
    ASSERT_EQ(doc.wrap_cache().wrapped.size(), 2u);

    // A stored answer is what comes back while nothing changes.
    doc.wrap_cache().wrapped[0].second = false;
    EXPECT_FALSE(doc.is_wrapped("**"));
    // wrapped_now works the answer out afresh, so it disagrees with the false value planted in the
    // cache.
    EXPECT_TRUE(doc.wrapped_now("**"));

    // A remembered x is a change of the selections.
    Selection moved = doc.selections()[0];
    moved.sticky_x = 3.0f;
    doc.set_selections({ moved });
    EXPECT_TRUE(doc.is_wrapped("**"));
    // Only "**" is left, so the change dropped the old "~~" answer as well instead of refreshing a
    // single entry.
    EXPECT_EQ(doc.wrap_cache().wrapped.size(), 1u);

    // So is an edit that leaves the selections where they are.
    doc.wrap_cache().wrapped[0].second = false;
    // The text goes in at the very end, behind the caret, so a cache that compared selections
    // alone would still return the planted false.
    ASSERT_TRUE(doc.apply({ Change { "!", doc.len_chars(), doc.len_chars() } }));
    EXPECT_TRUE(doc.is_wrapped("**"));

    // A marker of its own is computed every time and never stored.
    Document pair = marked_document("++\u2038++");
    EXPECT_TRUE(pair.is_wrapped("++"));
    EXPECT_TRUE(pair.wrap_cache().wrapped.empty());
}

TEST(Toggles, OneLineSelectionsAreJudgedWithoutTheParse)
{
    // Inside a fence the line is code, but the toolbar's one-line test reads
    // only its text, while the command goes by the parse.
    Document fenced = marked_document("```\n**\u2038x**\n```");
    EXPECT_TRUE(fenced.is_wrapped("**"));
    EXPECT_EQ(fenced.parse_count(), 0u);
    fenced.toggle_wrap("**");
    // The same caret that is_wrapped just called wrapped gives the command nothing to change,
    // since the parse sees code there.
    EXPECT_EQ(fenced.edits(), 0u);
    EXPECT_EQ(fenced.text().to_string(), "```\n**x**\n```");

    // Across lines the parse decides, and code lines give no part.
    Document across = marked_document("\u00ab```\n**x**\n```\u00bb");
    EXPECT_FALSE(across.is_wrapped("**"));
    EXPECT_EQ(across.parse_count(), 1u);

    // Every caret has to be inside a run for a yes: here the first one is and the second is not,
    // and the next line closes that gap.
    Document mixed = marked_document("**a\u2038** \u2038b");
    EXPECT_FALSE(mixed.is_wrapped("**"));
    EXPECT_TRUE(marked_document("**a\u2038** **\u2038b**").is_wrapped("**"));
}

TEST(Toggles, PartsOfASelection)
{
    Document const doc("# Title **x**\n| a | b |\n- item");
    // An end of 30 takes in all three lines. Line starts are 0, 14 (13 chars and a break) and 24
    // (9 more and a break), while the last two numbers of a Part count from its own line's start.
    // The table row yields one part per cell, and the list line starts at 2, behind its marker.
    std::vector<Part> const parts = mark_parts(doc.text(), {}, 3, doc.len_chars());
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0], (Part { "# Title **x**", 0, 3, 13 }));
    EXPECT_EQ(parts[1], (Part { "| a | b |", 14, 2, 3 }));
    EXPECT_EQ(parts[2], (Part { "| a | b |", 14, 6, 7 }));
    EXPECT_EQ(parts[3], (Part { "- item", 24, 2, 6 }));
    // The part 3..13 begins before the bold run at 8, so the run does not cover it.
    EXPECT_EQ(parts[0].covered("**"), std::nullopt);
    // The run reads as opening marker 8..10, content 10..11 and closing marker 11..13.
    EXPECT_EQ((Part { "# Title **x**", 0, 10, 11 }).covered("**"), (wendle_core::marks::Run { 8, 10, 11, 13 }));
}

} // namespace toggles_tests
