/*
 * Checks a set of hidden paths, stored relative to the vault, through its text form and through
 * the changes made when items are hidden, moved or removed. Text goes through parse and to_text
 * and must come back as an equal set. The changing calls take the vault root with absolute paths,
 * and their result tells whether the set changed. Folder matching works on whole path parts
 * throughout, so "Notes" never takes in "Notes2".
 */
#include "wendle_core/hidden.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace hidden_tests {

namespace fs = std::filesystem;
using wendle_core::hidden::Hidden;
using wendle_core::hidden::Hide;
using wendle_core::hidden::under;

fs::path const ROOT = "/vault";

using Entries = std::set<std::string, std::less<>>;

TEST(Hidden, FileTextIsReadLeniently)
{
    struct Case {
        char const* name;
        std::string_view text;
        Entries entries;
        std::string_view written;
    };
    // Different spellings of one path become one entry, and output follows byte order, so "Z"
    // comes before "a" and both before a non-ASCII name. In the last case the leading "./" keeps
    // "#1 ideas.md" from reading as a comment, and together with the closing "/" it protects the
    // spaces around " a " from trimming.
    Case const cases[] = {
        { "forms of one folder", "./Notes/\nNotes\n\n# a comment\n", { "Notes" }, "Notes\n" },
        { "empty", "", {}, "" },
        { "CRLF, spaces, no last line end", "  b/c.md \r\n\t# x\r\n/a\r\nz", { "a", "b/c.md", "z" }, "a\nb/c.md\nz\n" },
        { "refused lines skipped", "../up\na//b\nc:d\nok\n.\n", { "ok" }, "ok\n" },
        { "byte order", "\xc3\xa9\nZ\na\n", { "Z", "a", "\xc3\xa9" }, "Z\na\n\xc3\xa9\n" },
        { "names like a comment or with spaces around", "./#1 ideas.md\n# a comment\n./ a /\n",
            { " a ", "#1 ideas.md" }, "./ a /\n./#1 ideas.md/\n" },
    };
    for (auto const& test : cases) {
        auto hidden = Hidden::parse(test.text);
        EXPECT_EQ(hidden.entries(), test.entries) << test.name;
        EXPECT_EQ(hidden.to_text(), test.written) << test.name;
        EXPECT_EQ(Hidden::parse(hidden.to_text()), hidden) << test.name;
    }
}

TEST(Hidden, UnderNeedsAPartBoundary)
{
    struct Case {
        std::string_view item;
        std::string_view folder;
        bool under;
    };
    // An item counts as under itself, and a leading "./" or a trailing slash makes no difference.
    // An empty folder matches nothing, so it does not stand for the whole vault.
    Case const cases[] = {
        { "Notes/Plan.md", "Notes", true },
        { "Notes", "Notes", true },
        { "./Notes/Plan.md", "Notes/", true },
        { "Notes2/Plan.md", "Notes", false },
        { "Notes", "Notes/Plan.md", false },
        { "../Notes/x", "Notes", false },
        { "Notes/x", "", false },
    };
    for (auto const& test : cases)
        EXPECT_EQ(under(test.item, test.folder), test.under) << test.item << " under " << test.folder;
}

// The steps build on one another: each call works on the set the previous ones left, until the
// parse below replaces it.
TEST(Hidden, ItemsFollowTheirFolders)
{
    Hidden hidden;
    EXPECT_TRUE(hidden.set(ROOT, ROOT / "Notes", Hide::Yes));
    EXPECT_FALSE(hidden.set(ROOT, ROOT / "Notes/", Hide::Yes)) << "already hidden";
    EXPECT_TRUE(hidden.covers(ROOT, ROOT / "Notes/Plan.md"));
    EXPECT_TRUE(hidden.covers(ROOT, ROOT / "Notes"));
    EXPECT_FALSE(hidden.covers(ROOT, ROOT / "Notes2/Plan.md"));
    // The root is never covered, even while something in it is hidden.
    EXPECT_FALSE(hidden.covers(ROOT, ROOT));

    hidden = Hidden::parse("Notes/Plan.md\nNotes/Sub\nNotes2\nOther.md\n");
    // Each entry below the folder keeps its tail: "Notes/Plan.md" becomes "Archive/Notes/Plan.md".
    // "Notes2" stays, since it only shares leading letters.
    EXPECT_TRUE(hidden.moved(ROOT, ROOT / "Notes", ROOT / "Archive/Notes"));
    EXPECT_EQ(hidden.entries(), (Entries { "Archive/Notes/Plan.md", "Archive/Notes/Sub", "Notes2", "Other.md" }));
    EXPECT_FALSE(hidden.moved(ROOT, ROOT / "Notes", ROOT / "Elsewhere")) << "nothing left under Notes";
    EXPECT_TRUE(hidden.moved(ROOT, ROOT / "Other.md", ROOT / "Renamed.md"));
    EXPECT_EQ(hidden.absolute(ROOT),
        (std::set<fs::path> {
            ROOT / "Archive/Notes/Plan.md", ROOT / "Archive/Notes/Sub", ROOT / "Notes2", ROOT / "Renamed.md" }));

    // "Archive" is not an entry itself, yet removing it drops both entries below it.
    EXPECT_TRUE(hidden.removed(ROOT, ROOT / "Archive"));
    EXPECT_EQ(hidden.entries(), (Entries { "Notes2", "Renamed.md" }));
    EXPECT_FALSE(hidden.removed(ROOT, ROOT / "Notes"));
    EXPECT_TRUE(hidden.set(ROOT, ROOT / "Notes2", Hide::No));
    EXPECT_FALSE(hidden.set(ROOT, ROOT / "Notes2", Hide::No));
    EXPECT_EQ(hidden.to_text(), "Renamed.md\n");
}

TEST(Hidden, PathsOutsideTheVaultChangeNothing)
{
    auto const start = Hidden::parse("a\nb/c\n");
    // "/vaultx/a" shares the root's letters but not its folder. "a/../a" is refused although it
    // would resolve to the hidden "a", and "x:y" is refused for its colon, as in the file text.
    std::vector<fs::path> const paths { "/elsewhere/a", ROOT, "/vault/", "/vaultx/a", ROOT / "a/../a", ROOT / "x:y" };
    for (auto const& path : paths) {
        // A new copy for each path keeps a wrong change from spilling over into the next one.
        auto hidden = start;
        EXPECT_FALSE(hidden.set(ROOT, path, Hide::Yes)) << path;
        EXPECT_FALSE(hidden.set(ROOT, path, Hide::No)) << path;
        EXPECT_FALSE(hidden.covers(ROOT, path)) << path;
        EXPECT_FALSE(hidden.moved(ROOT, path, ROOT / "n")) << path;
        // A refused target must leave the hidden "a" in place, not drop it.
        EXPECT_FALSE(hidden.moved(ROOT, ROOT / "a", path)) << path;
        EXPECT_FALSE(hidden.removed(ROOT, path)) << path;
        EXPECT_EQ(hidden, start) << path;
    }
}

TEST(Hidden, EveryCutOfAFileReadsWithoutHarm)
{
    std::string const whole = "./Notes/\r\n# c\n  caf\xc3\xa9/x.md\nb\n";
    auto const complete = Hidden::parse(whole);
    // The cuts include the empty text, the whole text, a split "\r\n" and a split two-byte
    // character, so the reader also meets invalid UTF-8. Only the number of entries is compared,
    // at most three, because a cut name such as "Not" is a valid entry of its own.
    for (size_t length = 0; length <= whole.size(); ++length) {
        auto read = Hidden::parse(std::string_view(whole).substr(0, length));
        // A cut line may read as a shorter path but never as a longer one.
        EXPECT_LE(read.entries().size(), complete.entries().size()) << length;
    }
}

} // namespace hidden_tests
