/*
 * Checks how a list of favourite paths is encoded, changed and stored. The hand-built blobs and
 * tables pin down the byte layout, what reading gives for damaged input, and the rule that a
 * change reports true only when it altered the list. Vault paths are passed as a root plus an
 * absolute path, while the entries themselves are relative text. The last test puts the encoded
 * list into a store, saves it to an in-memory file system and compares the resulting file byte by
 * byte.
 */
#include "wendle_core/favourites.hpp"
#include "wendle_core/store.hpp"
#include "wendle_fs/mem/mem_fs.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace favourites_tests {

namespace fs = std::filesystem;
using wendle_core::favourites::Favourite;
using wendle_core::favourites::Favourites;
using wendle_idx::bytes::Bytes;

fs::path const ROOT = "/vault";

using List = std::vector<std::string>;

Bytes bytes_of(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// Builds the blob by hand instead of calling set, so a test can start from entries such as "../x".
// The count and the lengths are written as single bytes, which holds only below 128: from 0x80 on,
// a byte begins a two-byte number.
Favourites list_of(List const& entries)
{
    Bytes blob { 'w', 'd', 'v', 1, static_cast<uint8_t>(entries.size()) };
    for (auto const& entry : entries) {
        blob.push_back(static_cast<uint8_t>(entry.size()));
        blob.insert(blob.end(), entry.begin(), entry.end());
    }
    return Favourites::parse(blob);
}

TEST(Favourites, BlobIsReadUpToDamage)
{
    using namespace std::string_view_literals;
    struct Case {
        char const* name;
        std::string_view blob;
        List entries;
    };
    // The sv suffix keeps the bytes after an embedded \x00, where a plain literal would end.
    // Literals are broken after an escape because A and B are hex digits: "\x01A" would be the
    // single byte 0x1A.
    Case const cases[] = {
        { "no blob", "", {} },
        { "empty list", "wdv\x01\x00"sv, {} },
        { "A, empty, A",
            "wdv\x01\x03\x01"
            "A\x00\x01"
            "A"sv,
            { "A" } },
        { "cut in the second entry",
            "wdv\x01\x02\x01"
            "A\x05"
            "Bc"sv,
            { "A" } },
        { "cut in the second entry's length",
            "wdv\x01\x02\x01"
            "A\x80"sv,
            { "A" } },
        { "count runs past the end", "wdv\x01\x80"sv, {} },
        { "count beyond the entries",
            "wdv\x01\x7f\x01"
            "A"sv,
            { "A" } },
        { "other version",
            "wdv\x02\x01\x01"
            "A"sv,
            {} },
        { "other magic",
            "wdb\x01\x01\x01"
            "A"sv,
            {} },
        { "entry not UTF-8 stops",
            "wdv\x01\x03\x01"
            "A\x01\xff\x01"
            "B"sv,
            { "A" } },
        { "bytes after the last entry ignored",
            "wdv\x01\x01\x01"
            "Ajunk"sv,
            { "A" } },
    };
    for (auto const& test : cases)
        EXPECT_EQ(Favourites::parse(bytes_of(test.blob)).entries(), test.entries) << test.name;

    // An empty list still writes its header: three magic bytes, the version and a zero count.
    EXPECT_EQ(Favourites().to_bytes(), bytes_of("wdv\x01\x00"sv));
    Favourites list;
    // The three names cover plain ASCII, a two-byte character (8 bytes in all, not 7) and a length
    // that no longer fits in one byte.
    for (auto const& entry : { std::string("Notes"), std::string("caf\xc3\xa9.md"), std::string(200, 'x') })
        ASSERT_TRUE(list.set(ROOT, ROOT / entry, Favourite::On));
    auto const blob = list.to_bytes();
    // 200 takes two varint bytes: 0x80 | (200 >> 8), then 200 & 0xff.
    EXPECT_EQ(blob.size(), 5u + 6 + 9 + 2 + 200);
    // Offset 20 is where the third entry begins: 5 header bytes, then 1 + 5 for "Notes" and 1 + 8
    // for the accented name.
    EXPECT_EQ(blob[5 + 6 + 9], 0x80);
    EXPECT_EQ(blob[5 + 6 + 9 + 1], 200);
    EXPECT_EQ(Favourites::parse(blob), list);

    // Cuts the blob at each possible length, from nothing to the whole. A cut may lose entries
    // from the end but must not alter or reorder those before it.
    for (size_t length = 0; length <= blob.size(); ++length) {
        auto read = Favourites::parse(wendle_idx::bytes::View(blob).first(length)).entries();
        // Must stop the test on failure, since std::equal below takes no end for the second range
        // and would read past it if more entries came back.
        ASSERT_LE(read.size(), list.entries().size()) << length;
        EXPECT_TRUE(std::equal(read.begin(), read.end(), list.entries().begin())) << length;
    }
}

TEST(Favourites, ListOperations)
{
    struct Case {
        char const* name;
        List start;
        std::function<bool(Favourites&)> act;
        bool changed;
        List after;
    };
    // In move_to the target is the index the item has afterwards, so moving 0 to 2 in A, B, C
    // gives B, C, A, and index 3 is refused. Moves and deletions reach entries below a folder but
    // compare whole path components: "Notes" takes "Notes/Plan.md" with it and leaves "Notes2". A
    // trailing slash names the same item.
    std::vector<Case> const cases {
        { "set on appends", { "A" }, [](Favourites& f) { return f.set(ROOT, ROOT / "B", Favourite::On); }, true,
            { "A", "B" } },
        { "set on a present item", { "A", "B" }, [](Favourites& f) { return f.set(ROOT, ROOT / "A/", Favourite::On); },
            false, { "A", "B" } },
        { "set off keeps the others' order", { "A", "B", "C" },
            [](Favourites& f) { return f.set(ROOT, ROOT / "B", Favourite::Off); }, true, { "A", "C" } },
        { "set off an absent item", { "A" }, [](Favourites& f) { return f.set(ROOT, ROOT / "B", Favourite::Off); },
            false, { "A" } },
        { "move_to 0 to 2", { "A", "B", "C" }, [](Favourites& f) { return f.move_to(0, 2); }, true, { "B", "C", "A" } },
        { "move_to 2 to 0", { "A", "B", "C" }, [](Favourites& f) { return f.move_to(2, 0); }, true, { "C", "A", "B" } },
        { "move_to equal", { "A", "B", "C" }, [](Favourites& f) { return f.move_to(1, 1); }, false, { "A", "B", "C" } },
        { "move_to past the end", { "A", "B", "C" }, [](Favourites& f) { return f.move_to(0, 3); }, false,
            { "A", "B", "C" } },
        { "move_to from past the end", { "A", "B", "C" }, [](Favourites& f) { return f.move_to(3, 0); }, false,
            { "A", "B", "C" } },
        { "moving Notes to Archive/Notes", { "X", "Notes", "Notes/Plan.md", "Notes2" },
            [](Favourites& f) { return f.moved(ROOT, ROOT / "Notes", ROOT / "Archive/Notes"); }, true,
            { "X", "Archive/Notes", "Archive/Notes/Plan.md", "Notes2" } },
        { "a move may leave two equal entries", { "a.md", "b.md" },
            [](Favourites& f) { return f.moved(ROOT, ROOT / "a.md", ROOT / "b.md"); }, true, { "b.md", "b.md" } },
        { "moving an item onto itself", { "a.md" },
            [](Favourites& f) { return f.moved(ROOT, ROOT / "a.md", ROOT / "a.md/"); }, false, { "a.md" } },
        { "deleting Notes", { "Notes", "Notes2", "Notes/Plan.md", "Z" },
            [](Favourites& f) { return f.removed(ROOT, ROOT / "Notes"); }, true, { "Notes2", "Z" } },
        { "deleting an item no entry is under", { "Notes" },
            [](Favourites& f) { return f.removed(ROOT, ROOT / "Note"); }, false, { "Notes" } },
    };
    for (auto const& test : cases) {
        auto list = list_of(test.start);
        // The operation changes the list in place, so the entries are compared only after it has
        // run.
        EXPECT_EQ(test.act(list), test.changed) << test.name;
        EXPECT_EQ(list.entries(), test.after) << test.name;
    }

    auto const list = list_of({ "A", "Notes/Plan.md" });
    EXPECT_TRUE(list.contains(ROOT, ROOT / "Notes/Plan.md"));
    // Only an exact entry counts; a folder that merely holds a favourite is not one.
    EXPECT_FALSE(list.contains(ROOT, ROOT / "Notes"));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(list.absolute(ROOT), (std::vector<fs::path> { ROOT / "A", ROOT / "Notes/Plan.md" }));
}

TEST(Favourites, PathsOutsideTheVaultChangeNothing)
{
    auto const start = list_of({ "a", "b/c" });
    // Another tree, the root itself with and without a slash, a sibling that merely begins with
    // the same text, and a path with ".." that would resolve to the entry "a" but is still
    // refused.
    std::vector<fs::path> const paths { "/elsewhere/a", ROOT, "/vault/", "/vaultx/a", ROOT / "a/../a" };
    for (auto const& path : paths) {
        auto list = start;
        EXPECT_FALSE(list.set(ROOT, path, Favourite::On)) << path;
        EXPECT_FALSE(list.set(ROOT, path, Favourite::Off)) << path;
        EXPECT_FALSE(list.contains(ROOT, path)) << path;
        EXPECT_FALSE(list.moved(ROOT, path, ROOT / "n")) << path;
        // The destination counts too: a listed item moved to one of these paths keeps its old
        // entry.
        EXPECT_FALSE(list.moved(ROOT, ROOT / "a", path)) << path;
        EXPECT_FALSE(list.removed(ROOT, path)) << path;
        EXPECT_EQ(list, start) << path;
    }
}

TEST(Favourites, EntriesThatLeaveTheVaultGiveNoPath)
{
    // The blob lives inside the vault, where a synced or shared copy may
    // have been written by anything.
    auto const list = list_of({ "../x", "ok.md", "/etc/passwd", "a//b", "./c", "a/../../y", " spaced.md" });
    // Entries that are absolute, climb with "..", or contain "." or an empty component give no
    // path. A leading space is part of the name and stays.
    EXPECT_EQ(list.absolute(ROOT), (std::vector<fs::path> { ROOT / "ok.md", ROOT / " spaced.md" }));
    EXPECT_EQ(list.entries().size(), 7u) << "nothing stored is dropped";
    EXPECT_EQ(Favourites::parse(list.to_bytes()), list);
}

TEST(Store, FavouritesTravelAsABlob)
{
    auto vault = std::shared_ptr<wendle_fs::mem::MemFs>(wendle_fs::mem::MemFs::holding(ROOT, {}));
    auto store = wendle_core::store::Store::load_in(*vault);
    EXPECT_TRUE(store.blobs().entries().empty());
    // A store without the blob reads as an empty list, because parsing no bytes gives no entries.
    auto list = Favourites::parse(store.blobs().get(wendle_core::favourites::BLOB).value_or(wendle_idx::bytes::View()));
    ASSERT_TRUE(list.set(ROOT, ROOT / "Notes", Favourite::On));
    auto blob = list.to_bytes();
    store.blobs().put(wendle_core::favourites::BLOB, blob);
    store.blobs().put("other", bytes_of("kept"));
    store.save_in(vault);

    auto read = wendle_core::store::Store::load_in(*vault);
    EXPECT_EQ(read.blobs().entries(), store.blobs().entries());
    auto file = vault->read(*wendle_fs::VPath::parse(wendle_core::store::FILE_PATH));
    ASSERT_TRUE(file.has_value());
    // 5 header bytes, 1 length byte and the 5 letters of "Notes".
    ASSERT_EQ(blob.size(), 11u);
    // The store has its own magic, "wdb", then version 1 and a count of 2. Each name and value
    // follows its length: 0x0a for "favourites", 0x0b for the 11-byte blob. The name is a separate
    // literal because its "f" would otherwise extend the escape.
    auto expected = std::string("wdb\x01\x02\x0a") + "favourites" + "\x0b" + std::string(blob.begin(), blob.end())
        + "\x05" + "other" + "\x04" + "kept";
    EXPECT_EQ(*file, expected);

    // A store file cut at any length must still load, with no more than the two blobs it held.
    for (size_t length = 0; length <= file->size(); ++length) {
        ASSERT_TRUE(vault->write(*wendle_fs::VPath::parse(wendle_core::store::FILE_PATH), file->substr(0, length)));
        auto cut = wendle_core::store::Store::load_in(*vault);
        EXPECT_LE(cut.blobs().entries().size(), 2u) << length;
    }
}

} // namespace favourites_tests
