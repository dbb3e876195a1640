/*
 * Checks a page as a shared text that travels between copies as updates. Text set on one page is
 * exported with since, imported into another and compared by text and version; carets are kept as
 * anchors and found again after edits. Most checks sit in a table of small cases, each with pages
 * of its own, while the last test opens the exported updates to see which operations set_text
 * made.
 */
#include "wendle_remote/page.hpp"

#include "crdt/change_block.hpp"
#include "crdt/envelope.hpp"
#include "crdt/snapshot.hpp"

#include "support/result_matchers.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace page_tests {

using wendle_remote::page::Page;
using wendle_shared::ErrorKind;
using wendle_test::FailedWithKind;
using wendle_test::HoldsValue;

// The text must not be empty: set_text returns whether anything changed, and on a new page an
// empty text changes nothing.
Page page_of(std::string_view text)
{
    Page page;
    EXPECT_TRUE(page.set_text(text));
    return page;
}

// Lists the operations made after the given version, in order. The export is unwrapped from its
// envelope, its body decoded into change blocks and their operations strung together.
std::vector<crdt::Op> ops_since(Page const& page, std::string const& version)
{
    auto const blocks = crdt::decode_updates(crdt::open_envelope(page.since(version)).value().body).value();
    std::vector<crdt::Op> ops;
    for (auto const& block : blocks)
        ops.insert(ops.end(), block.ops.begin(), block.ops.end());
    return ops;
}

TEST(Page, BehavesAtTheEdges)
{
    // One named check; the name goes into the trace, so a failure tells which case it came from.
    struct Case {
        char const* name;
        std::function<void()> check;
    };
    Case const cases[] = {
        { "empty bytes give an empty page",
            [] {
                auto page = Page::from_bytes("");
                ASSERT_TRUE(page);
                EXPECT_EQ(page->text(), "");
                // The version of a page without changes is a single zero byte, not an empty
                // string.
                EXPECT_EQ(page->version(), std::string(1, '\0'));
                EXPECT_THAT(page->import(""), HoldsValue(true));
                EXPECT_EQ(page->version(), std::string(1, '\0'));
            } },
        { "the same update twice changes nothing the second time",
            [] {
                Page const source = page_of("hello");
                std::string const update = source.since("");
                Page page;
                EXPECT_THAT(page.import(update), HoldsValue(true));
                std::string const version = page.version();
                // True means that nothing is left waiting, not that something was new: the repeat
                // gives true as well.
                EXPECT_THAT(page.import(update), HoldsValue(true));
                EXPECT_EQ(page.text(), "hello");
                EXPECT_EQ(page.version(), version);
            } },
        { "updates with missing dependencies wait, then appear",
            [] {
                Page source = page_of("ab");
                std::string const first = source.since("");
                std::string const middle = source.version();
                ASSERT_TRUE(source.set_text("abcd"));
                Page page;
                // These changes build on "ab", which this page hasn't got, so they are held back
                // and the text stays empty. Importing the first part below releases them too.
                EXPECT_THAT(page.import(source.since(middle)), HoldsValue(false));
                EXPECT_EQ(page.text(), "");
                EXPECT_THAT(page.import(first), HoldsValue(true));
                EXPECT_EQ(page.text(), "abcd");
            } },
        { "changes since garbage are changes since the empty version",
            [] {
                Page const page = page_of("text");
                // A version that can't be read is treated as the empty one, so the whole history
                // is given.
                EXPECT_EQ(page.since("\xFF\xFF"), page.since(""));
                EXPECT_EQ(page.since("\xFF\xFF"), page.since(std::string(1, '\0')));
                // With nothing new there is still a sealed envelope, only with an empty body.
                EXPECT_EQ(page.since(page.version()), crdt::seal(crdt::Mode::Updates, ""));
            } },
        { "a page holds no more than its own version",
            [] {
                Page page = page_of("abc");
                std::string const before = page.version();
                EXPECT_FALSE(page.has_more_than(before));
                // An unreadable version counts as empty here too, so a page with text has more
                // than it.
                EXPECT_TRUE(page.has_more_than("garbage"));
                EXPECT_FALSE(Page().has_more_than(""));
                ASSERT_TRUE(page.set_text("abcd"));
                EXPECT_TRUE(page.has_more_than(before));
                EXPECT_FALSE(page.has_more_than(page.version()));
            } },
        { "a caret at the end follows the last character",
            [] {
                Page page = page_of("abc");
                // The anchors hold on to characters, not to numbers. With "xy" put in front, the
                // end moves from 3 to 5 and the start from 0 to 2, and position 10 was taken as
                // the end.
                std::string const end = page.anchor(3);
                std::string const past = page.anchor(10);
                std::string const start = page.anchor(0);
                ASSERT_TRUE(page.set_text("xyabc"));
                EXPECT_EQ(page.place(end), 5u);
                EXPECT_EQ(page.place(past), 5u);
                EXPECT_EQ(page.place(start), 2u);
                Page other = page_of("abc");
                std::string const other_end = other.anchor(3);
                ASSERT_TRUE(other.set_text("abcde"));
                // Text added behind the caret doesn't push it: it stays after the "c" at 3
                // although the text now ends at 5.
                EXPECT_EQ(other.place(other_end), 3u);
            } },
        { "an empty page anchors a caret too",
            [] {
                Page const page;
                // The length is given because the anchor holds zero bytes.
                EXPECT_EQ(page.anchor(0), std::string("\0\0\x04text\0\0\0", 10));
                EXPECT_EQ(page.place(page.anchor(0)), 0u);
                EXPECT_EQ(page.place(""), std::nullopt);
                EXPECT_EQ(page.place("\x07"), std::nullopt);
                Page const other = page_of("abc");
                // The anchor names a character of another page that this one doesn't hold, so it
                // has no place here.
                EXPECT_EQ(page.place(other.anchor(1)), std::nullopt);
            } },
        { "the same text changes nothing",
            [] {
                Page page = page_of("same");
                std::string const version = page.version();
                EXPECT_FALSE(page.set_text("same"));
                EXPECT_EQ(page.version(), version);
                EXPECT_TRUE(page.set_text("other"));
                EXPECT_EQ(page.text(), "other");
            } },
        { "a failed import gives the description and changes nothing",
            [] {
                Page page = page_of("kept");
                std::string damaged = page.since("");
                // One flipped bit in the last byte is enough for the checksum to fail.
                damaged.back() ^= 1;
                std::string const version = page.version();
                EXPECT_THAT(page.import(damaged), FailedWithKind(ErrorKind::InvalidData));
                EXPECT_EQ(
                    page.import(damaged).error().message(), "the page's data is damaged: its checksum doesn't match");
                EXPECT_EQ(page.text(), "kept");
                EXPECT_EQ(page.version(), version);
                EXPECT_THAT(Page::from_bytes("short"), FailedWithKind(ErrorKind::InvalidData));
            } },
        { "a snapshot makes the same page again",
            [] {
                Page const page = page_of("h\xC3\xA9llo");
                auto snapshot = page.snapshot();
                ASSERT_TRUE(snapshot);
                auto again = Page::from_bytes(*snapshot);
                ASSERT_TRUE(again);
                EXPECT_EQ(again->text(), "h\xC3\xA9llo");
                EXPECT_EQ(again->version(), page.version());
            } },
        { "malformed UTF-8 is read as replacement characters",
            [] {
                Page page;
                // The literal is split so that the "b" isn't read as a further digit of the
                // hexadecimal escape.
                EXPECT_TRUE(page.set_text("a\xFF"
                                          "b"));
                EXPECT_EQ(page.text(),
                    "a\xEF\xBF\xBD"
                    "b");
                // The comparison is made after the replacement, so the same malformed bytes count
                // as the same text.
                EXPECT_FALSE(page.set_text("a\xFF"
                                           "b"));
            } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(Page, SetTextDiffsAndFallsBackToAWholeReplacement)
{
    Page page = page_of("abcdef");
    std::string const before = page.version();
    // Only the "c" differs, so the change is one deletion and one insertion, and the rest keeps
    // its identity.
    EXPECT_TRUE(page.set_text("abXdef"));
    auto const diffed = ops_since(page, before);
    ASSERT_EQ(diffed.size(), 2u);
    EXPECT_EQ(diffed[0].kind, crdt::ValueKind::Delete);
    EXPECT_EQ(diffed[0].length, 1u);
    EXPECT_EQ(diffed[1].kind, crdt::ValueKind::Insert);
    EXPECT_EQ(diffed[1].text, "X");

    std::string const middle = page.version();
    // With 0 as the second argument even this one-letter change replaces the whole text.
    EXPECT_TRUE(page.set_text("abYdef", 0));
    EXPECT_EQ(page.text(), "abYdef");
    // Everything deleted from the start (a deletion per run of ids: "ab",
    // "X", "def"), then everything inserted.
    auto const replaced = ops_since(page, middle);
    ASSERT_EQ(replaced.size(), 4u);
    uint32_t removed = 0;
    for (size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(replaced[index].kind, crdt::ValueKind::Delete);
        // Each deletion starts at 0 because the one before it has already pulled the rest forward.
        // Their lengths of 2, 1 and 3 make up the 6 characters.
        EXPECT_EQ(replaced[index].position, 0);
        removed += replaced[index].length;
    }
    EXPECT_EQ(removed, 6u);
    EXPECT_EQ(replaced[3].kind, crdt::ValueKind::Insert);
    EXPECT_EQ(replaced[3].text, "abYdef");
}

} // namespace page_tests
