/*
 * Tests the diff on its own and then through a document's text update. Random pairs of strings are
 * diffed, the hunks are applied to get the second string back, and the number of edits is compared
 * with the minimum found by a plain table method. The other tests cover the budget that makes a
 * diff give up, and the operations that update_text leaves in an exported block.
 */
#include "crdt/diff.hpp"
#include "crdt/document.hpp"

#include "document_fixture.hpp"

#include <gtest/gtest.h>

#include <random>

namespace diff_tests {

// Copies the kept text before each hunk, adds the new items and skips the removed ones, so hunks
// must be sorted and must not overlap. From "abcd" to "aXd", a hunk that removes 2 and adds 1 at
// index 1 gives "a" + "X" + "d".
std::u32string applied(
    std::u32string const& old_items, std::u32string const& new_items, std::vector<crdt::Hunk> const& hunks)
{
    std::u32string out;
    size_t at = 0;
    for (crdt::Hunk const& hunk : hunks) {
        out += old_items.substr(at, hunk.old_at - at);
        out += new_items.substr(hunk.new_at, hunk.added);
        at = hunk.old_at + hunk.removed;
    }
    return out + old_items.substr(at);
}

size_t longest_common(std::u32string const& a, std::u32string const& b)
{
    // An entry holds the longest common subsequence of the first i items of a and the first j of
    // b. Row and column 0 stay 0 for the empty prefix.
    std::vector<std::vector<size_t>> table(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j)
            table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1 : std::max(table[i - 1][j], table[i][j - 1]);
    }
    return table[a.size()][b.size()];
}

TEST(Diff, GivesTheFewestEditsThatTurnOneIntoTheOther)
{
    std::mt19937 random(42);
    for (int round = 0; round < 400; ++round) {
        auto make = [&](size_t size) {
            std::u32string text;
            // The alphabet has 1 to 5 letters depending on the round: few letters give many
            // equally good matches, more letters give fewer.
            for (size_t index = 0; index < size; ++index)
                text.push_back(U'a' + static_cast<char32_t>(random() % (1 + round % 5)));
            return text;
        };
        // Sizes run from 0 to 39, so empty strings occur too.
        std::u32string const a = make(random() % 40);
        std::u32string const b = make(random() % 40);
        auto hunks = crdt::diff(a, b);
        ASSERT_TRUE(hunks);
        EXPECT_EQ(applied(a, b, *hunks), b);
        size_t edits = 0;
        for (size_t index = 0; index < hunks->size(); ++index) {
            edits += (*hunks)[index].removed + (*hunks)[index].added;
            // Strictly less: at least one kept item must lie between two hunks, so touching edits
            // have to be one hunk.
            if (index > 0) {
                EXPECT_LT((*hunks)[index - 1].old_at + (*hunks)[index - 1].removed, (*hunks)[index].old_at);
            }
        }
        // Items outside the common subsequence are removed or added. "abc" to "abd" shares 2, so 3
        // + 3 - 4 = 2 edits.
        EXPECT_EQ(edits, a.size() + b.size() - 2 * longest_common(a, b)) << "round " << round;
    }
}

TEST(Diff, GivesUpPastItsBudget)
{
    std::u32string a(3000, U'a');
    std::u32string b(3000, U'b');
    // Every third item matches, 1000 in all, so at least 2000 removals and 2000 additions are
    // needed.
    for (size_t index = 0; index < a.size(); index += 3)
        b[index] = U'a';
    EXPECT_FALSE(crdt::diff(a, b, 1000));
    EXPECT_TRUE(crdt::diff(a, b));
    // With a budget of 0 even a single replaced character gives no result.
    EXPECT_FALSE(crdt::diff(std::u32string(U"c"), std::u32string(U"X"), 0));
}

TEST(Diff, UpdatingTheTextMakesTheFewestCharacterEdits)
{
    crdt::Document document(1);
    crdt_test::typed(document, 0, "abcdef");
    // Taken before the update, so that the export below leaves out the typing.
    crdt::VersionVector const before = document.version();
    EXPECT_EQ(document.update_text("abcdef"), crdt::Document::Update::Unchanged);
    // The literal is split because a hex escape takes in all hex digits after it, and d, e and f
    // are hex digits.
    EXPECT_EQ(document.update_text("ab\xC3\x89"
                                   "def"),
        crdt::Document::Update::Changed);
    document.commit();
    EXPECT_EQ(document.text(),
        "ab\xC3\x89"
        "def");
    auto const blocks = crdt_test::blocks_of(document.export_updates(before));
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].changes.size(), 1u);
    // Replacing "c" is one deletion and one insertion, both at position 2, as the deletion comes
    // first.
    ASSERT_EQ(blocks[0].ops.size(), 2u);
    EXPECT_EQ(blocks[0].ops[0].kind, crdt::ValueKind::Delete);
    EXPECT_EQ(blocks[0].ops[0].position, 2);
    EXPECT_EQ(blocks[0].ops[0].length, 1u);
    EXPECT_EQ(blocks[0].ops[1].kind, crdt::ValueKind::Insert);
    EXPECT_EQ(blocks[0].ops[1].position, 2);
    EXPECT_EQ(blocks[0].ops[1].text, "\xC3\x89");

    // Multi-byte characters sharing their first bytes still diff whole.
    EXPECT_EQ(document.update_text("ab\xC3\x88"
                                   "def"),
        crdt::Document::Update::Changed);
    // No commit comes before this, so the update must already show in the text.
    EXPECT_EQ(document.text(),
        "ab\xC3\x88"
        "def");
    // Running out must leave the text as it was, not partly changed.
    EXPECT_EQ(document.update_text("x", 0), crdt::Document::Update::RanOut);
    EXPECT_EQ(document.text(),
        "ab\xC3\x88"
        "def");
}

} // namespace diff_tests
