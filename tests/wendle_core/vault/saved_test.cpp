// The notes and pictures sections of the derived index, against bytes
// written out by hand as well as through round trips.
#include "wendle_core/derived.hpp"
#include "wendle_core/vault/index.hpp"

#include <gtest/gtest.h>

#include <cassert>
#include <cmath>
#include <limits>
#include <map>

namespace saved_tests {

namespace fs = std::filesystem;
using namespace wendle_core::vault;
using wendle_core::derived::PictureSizes;
using wendle_core::derived::Size;
using wendle_idx::bytes::Bytes;
using Texts = std::vector<std::string>;

/// Bytes spelled out one by one; texts carry a one-byte length.
struct Hand {
    Bytes bytes;

    // Values are narrowed to one byte each. Returning *this lets calls chain on a temporary, whose
    // bytes are copied out before the full expression ends.
    Hand& raw(std::initializer_list<int> values)
    {
        for (int value : values)
            bytes.push_back(static_cast<uint8_t>(value));
        return *this;
    }
    Hand& text(std::string_view text)
    {
        assert(text.size() < 0x80);
        bytes.push_back(static_cast<uint8_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
};

/// A present-day modification time (November 2023, in nanoseconds) and the
/// nine bytes it takes: 0xFF, then all eight bytes, least significant first.
constexpr uint64_t NOW = 1'700'000'000'123'456'789;
// At namespace scope the array behind the list lives as long as the list itself, so later tests
// can still read it.
std::initializer_list<int> const NOW_BYTES = { 0xFF, 0x15, 0xcd, 0x85, 0x3d, 0xfe, 0x9c, 0x97, 0x17 };

/// An opened container and the bytes it borrows.
struct Saved {
    Bytes file;
    Bytes block;
    // Declared last and so destroyed first, while the bytes it borrows still exist.
    std::optional<wendle_idx::Reading> reading;
};

/// A container holding the sections in its body.
std::unique_ptr<Saved> saved_with(std::vector<wendle_idx::Section> sections)
{
    // On the heap the struct keeps its address when the pointer is returned, so the borrowed bytes
    // stay in place.
    auto saved = std::make_unique<Saved>();
    wendle_idx::Container container;
    container.key = "vault";
    container.sections = std::move(sections);
    saved->file = std::move(container).finish().file;
    saved->reading = wendle_idx::Reading::open(saved->file, "vault");
    return saved;
}

/// A container whose section `id` is the hand-made `block` (pool, then
/// body), handed in as a side file.
std::unique_ptr<Saved> saved_block(uint64_t id, uint64_t version, Bytes block)
{
    auto saved = std::make_unique<Saved>();
    wendle_idx::Section section;
    section.id = id;
    section.version = version;
    // The section is written without bytes of its own. With a threshold of zero it may be kept
    // outside the container, and supply() then hands in the block as its contents.
    section.may_spill = true;
    wendle_idx::Container container;
    container.key = "vault";
    container.threshold = 0;
    container.sections.push_back(std::move(section));
    saved->file = std::move(container).finish().file;
    saved->block = std::move(block);
    saved->reading = wendle_idx::Reading::open(saved->file, "vault");
    saved->reading->supply(id, saved->block);
    return saved;
}

/// Facts of a stamped note.
NoteMeta stamped(Texts tags, uint64_t time = NOW, uint64_t size = 42)
{
    NoteMeta meta;
    // The stamp decides whether a note is saved at all. Time comes before size, here and in the
    // written record.
    meta.stamp = wendle_fs::atomic::Stamp { time, size };
    meta.tags = std::move(tags);
    return meta;
}

// Keyed by path, without ids, so that indexes with the same notes under different ids compare
// equal.
std::map<fs::path, NoteMeta> facts_of(NoteIndex const& index)
{
    std::map<fs::path, NoteMeta> facts;
    for (auto const& [id, note] : index.notes())
        facts.emplace(*note.path, note.meta);
    return facts;
}

std::map<std::string, size_t> tag_counts(NoteIndex const& index)
{
    std::map<std::string, size_t> counts;
    for (auto const& [key, entry] : index.tags().entries())
        counts.emplace(key, entry.ids.size());
    return counts;
}

// Checks both directions against fixed bytes. A round trip alone would miss a layout change made
// to writer and reader together.
TEST(SavedNotes, WritesRecordsByHand)
{
    // The two spellings are separate pool texts, 0 and 1. The colour below equals the first and
    // reuses 0; the icon is new and gets 2.
    NoteMeta full = stamped({ "work", "#work" });
    full.links = { "b", "c" };
    full.color = "work";
    full.icon = "star";
    full.title = "Plan";
    full.front_matter = "---\ncolor: work\n---\n";
    full.waypoint = true;
    NoteMeta titled = stamped({}, 5, 0);
    titled.title = "T";

    struct Case {
        char const* name;
        NoteMeta meta;
        Texts pool;
        Bytes body;
    };
    // A body is the record count, then per record: path, time, size, flags, tag count and pool
    // indexes, link count and links, then the optional fields. Links, title and front matter are
    // spelled out in place; tags, colour and icon point into the pool. Five optional facts give
    // flags 1+2+4+8+16 = 31, the title alone 4. The waypoint has no bytes beyond its flag.
    Case const cases[] = {
        { "every flag, a colour sharing a tag's pooled text", full, { "work", "#work", "star" },
            Hand {}
                .raw({ 1 })
                .text("/v/a.md")
                .raw(NOW_BYTES)
                .raw({ 42, 31, 2, 0, 1, 2 })
                .text("b")
                .text("c")
                .raw({ 0, 2 })
                .text("Plan")
                .text("---\ncolor: work\n---\n")
                .bytes },
        { "a title alone", titled, {}, Hand {}.raw({ 1 }).text("/v/a.md").raw({ 5, 0, 4, 0, 0 }).text("T").bytes },
    };
    for (auto const& c : cases) {
        NoteIndex index;
        index.put("/v/a.md", c.meta);
        auto const section = index.notes_section();
        EXPECT_EQ(section.id, 1U) << c.name;
        EXPECT_EQ(section.version, 3U) << c.name;
        EXPECT_FALSE(section.may_spill) << c.name;
        EXPECT_EQ(section.pool.texts(), c.pool) << c.name;
        EXPECT_EQ(section.bytes, c.body) << c.name;

        // The same bytes read back, given by hand as a side block.
        Hand block;
        // A side block starts with the pool, a count and then its texts; the body follows
        // directly.
        block.raw({ static_cast<int>(c.pool.size()) });
        for (auto const& text : c.pool)
            block.text(text);
        block.bytes.insert(block.bytes.end(), c.body.begin(), c.body.end());
        auto saved = saved_block(1, 3, block.bytes);
        NoteIndex loaded;
        loaded.take_from(*saved->reading);
        ASSERT_NE(loaded.meta("/v/a.md"), nullptr) << c.name;
        EXPECT_EQ(*loaded.meta("/v/a.md"), c.meta) << c.name;
    }
}

// A record speaks for the file as it was at its stamp. Without a stamp there is nothing to
// compare, and tags set in memory no longer match the stamped file.
TEST(SavedNotes, LeavesOutNotesWithoutStampOrEditedInMemory)
{
    NoteIndex index;
    index.put("/v/unstamped.md", NoteMeta {});
    index.put("/v/edited.md", stamped({ "x" }));
    EXPECT_TRUE(index.set_tags("/v/edited.md", { "y" }));
    auto const section = index.notes_section();
    // Tags of left-out notes must not reach the pool, and an empty body is still one byte, the
    // count 0.
    EXPECT_EQ(section.pool.size(), 0U);
    EXPECT_EQ(section.bytes, Bytes { 0 });

    index.put("/v/kept.md", stamped({ "z" }));
    auto saved = saved_with({ index.notes_section() });
    NoteIndex loaded;
    loaded.take_from(*saved->reading);
    EXPECT_EQ(facts_of(loaded), (std::map<fs::path, NoteMeta> { { "/v/kept.md", stamped({ "z" }) } }));
}

// Both records have time 1, size 2 and flags 0, and differ in their tag index. Loading puts the
// two spellings under the key "work", and the query "Work" is folded to it as well.
TEST(SavedNotes, TagSpellingsPoolApartAndLoadUnderOneKey)
{
    auto const block = Hand {}
                           .raw({ 2 })
                           .text("work")
                           .text("#work")
                           .raw({ 2 })
                           .text("/v/a.md")
                           .raw({ 1, 2, 0, 1, 0, 0 })
                           .text("/v/b.md")
                           .raw({ 1, 2, 0, 1, 1, 0 })
                           .bytes;
    auto saved = saved_block(1, 3, block);
    NoteIndex loaded;
    loaded.take_from(*saved->reading);
    EXPECT_EQ(tag_counts(loaded), (std::map<std::string, size_t> { { "work", 2 } }));
    EXPECT_EQ(loaded.notes_with("Work"), (std::vector<fs::path> { "/v/a.md", "/v/b.md" }));
}

TEST(SavedNotes, RoundTripGivesTheSameFactsWithFreshIds)
{
    NoteIndex index;
    for (int number = 0; number < 40; ++number) {
        // The remainders mix the optional fields: note 0 has a title and a waypoint but no colour,
        // note 35 has all three.
        auto meta = stamped({ "t" + std::to_string(number % 3), "#Shared" }, NOW + number, number);
        meta.links = { "a", "b/c d" };
        if (number % 2)
            meta.color = "t1";
        if (number % 5 == 0)
            meta.title = "Title " + std::to_string(number);
        meta.waypoint = number % 7 == 0;
        index.put("/v/n" + std::to_string(number) + ".md", std::move(meta));
    }
    // Ids handed out before the load must not carry over.
    index.put("/v/gone.md", NoteMeta {});
    index.set_dirty(true);

    auto const section = index.notes_section();
    auto const again = index.notes_section();
    EXPECT_EQ(again.bytes, section.bytes);
    EXPECT_EQ(again.pool.texts(), section.pool.texts());

    auto saved = saved_with({ index.notes_section() });
    NoteIndex loaded;
    // Loading replaces rather than merges: this note, its tag and the dirty mark must be gone
    // afterwards.
    loaded.put("/v/stale.md", stamped({ "stale" }));
    loaded.set_dirty(true);
    loaded.take_from(*saved->reading);
    // gone.md has no stamp, so it isn't saved. It has no tags either, so the tag counts below need
    // no correction.
    auto expected = facts_of(index);
    expected.erase("/v/gone.md");
    EXPECT_EQ(facts_of(loaded), expected);
    EXPECT_FALSE(loaded.dirty());
    // Both counters start over with the load: 40 records give 40 for each, although stale.md was
    // put in earlier.
    EXPECT_EQ(loaded.changes(), 40U);
    EXPECT_EQ(loaded.next_id(), 40U);
    for (auto const& [id, note] : loaded.notes())
        EXPECT_EQ(loaded.ids().at(note.path), id);
    EXPECT_EQ(tag_counts(loaded), tag_counts(index));
}

/// Five notes a.md to e.md, each tagged with pooled text `i % 2`.
Hand five_records(int bad_tag_in = -1)
{
    Hand block;
    block.raw({ 2 }).text("x").text("y").raw({ 5 });
    for (int record = 0; record < 5; ++record) {
        std::string const path = std::string("/v/") + static_cast<char>('a' + record) + ".md";
        // Time 7, size 9, flags 0, one tag, one link: 19 bytes with path and link text. The pool
        // holds two texts, so index 2 is the first out of range.
        block.text(path).raw({ 7, 9, 0, 1, record == bad_tag_in ? 2 : record % 2, 1 }).text("link");
    }
    return block;
}

TEST(SavedNotes, DamageKeepsTheRecordsBeforeIt)
{
    auto const whole = five_records().bytes;
    // Takes away the link (5 bytes), the link count, the tag index and the tag count, so the fifth
    // record ends right after its flags.
    auto const fifth = whole.size() - 8;
    struct Case {
        char const* name;
        uint64_t version;
        Bytes block;
        size_t notes;
    };
    // Reading ends at the first bad record: a bad index in the third leaves two. The damaged pool
    // promises a text of five bytes and holds one. The last count is 2^60 with no record behind
    // it, so it can't be taken at its word.
    Case const cases[] = {
        { "whole", 3, whole, 5 },
        { "cut in the fifth record", 3, Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(fifth)), 4 },
        { "a tag index equal to the pool count", 3, five_records(2).bytes, 2 },
        { "another version", 2, whole, 0 },
        { "a damaged pool", 3, Hand {}.raw({ 1, 5, 'x' }).bytes, 0 },
        { "no count", 3, Hand {}.raw({ 0 }).bytes, 0 },
        { "a count beyond the records", 3, Hand {}.raw({ 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x10 }).bytes, 0 },
    };
    for (auto const& c : cases) {
        auto saved = saved_block(1, c.version, c.block);
        NoteIndex loaded;
        loaded.put("/v/before.md", stamped({}));
        loaded.take_from(*saved->reading);
        EXPECT_EQ(loaded.notes().size(), c.notes) << c.name;
        EXPECT_EQ(loaded.meta("/v/before.md"), nullptr) << c.name;
    }

    // Without the section at all the index is emptied too.
    auto saved = saved_with({ wendle_core::derived::pictures("/v", {}) });
    NoteIndex loaded;
    loaded.put("/v/before.md", stamped({}));
    loaded.take_from(*saved->reading);
    EXPECT_TRUE(loaded.notes().empty());
    EXPECT_TRUE(loaded.ids().empty());
    EXPECT_TRUE(loaded.tags().entries().empty());
}

// Cuts fall inside the pool, numbers and texts, even between the two bytes of one UTF-8 character.
// A longer prefix contains the shorter one, so the number of notes read may never drop.
TEST(SavedNotes, EveryTruncationReadsWithoutACrash)
{
    NoteIndex index;
    NoteMeta full = stamped({ "one", "Two" });
    full.links = { "a", "\xc3\xa4" };
    full.color = "red";
    full.icon = "star";
    full.title = "T";
    full.front_matter = "---\na: b\n---\n";
    index.put("/v/a.md", full);
    index.put("/v/b.md", stamped({ "one" }));
    auto const section = index.notes_section();
    Bytes block;
    section.pool.write_to(block);
    block.insert(block.end(), section.bytes.begin(), section.bytes.end());
    size_t previous = 0;
    for (size_t length = 0; length <= block.size(); ++length) {
        auto saved = saved_block(1, 3, Bytes(block.begin(), block.begin() + static_cast<ptrdiff_t>(length)));
        NoteIndex loaded;
        loaded.take_from(*saved->reading);
        EXPECT_GE(loaded.notes().size(), previous) << length;
        previous = loaded.notes().size();
    }
    EXPECT_EQ(previous, 2U);
}

// Paths are stored relative to the vault. A path elsewhere, one that climbs out with ".." and the
// vault folder itself are dropped, which leaves two records.
TEST(SavedPictures, WritesSizesInsideTheVault)
{
    PictureSizes const sizes = {
        { "/vault/img/a.png", { 1024.0F, 768.0F } },
        { "/elsewhere/b.png", { 1, 1 } },
        { "/vault/../c.png", { 1, 1 } },
        { "/vault", { 1, 1 } },
        { "/vault/d.png", { 640.75F, std::numeric_limits<float>::quiet_NaN() } },
    };
    auto const section = wendle_core::derived::pictures("/vault", sizes);
    EXPECT_EQ(section.id, 2U);
    EXPECT_EQ(section.version, 1U);
    EXPECT_EQ(section.pool.size(), 0U);
    // In a two-byte number the first byte's low six bits are the high part: 0x84 0x00 is 4*256 =
    // 1024, and 0x82 0x80 is 2*256+128 = 640, cut from 640.75. The NaN height becomes 0.
    EXPECT_EQ(section.bytes,
        Hand {}
            .raw({ 2 })
            .text("img/a.png")
            .raw({ 0x84, 0x00, 0x83, 0x00 })
            .text("d.png")
            .raw({ 0x82, 0x80, 0 })
            .bytes);

    // Stored paths are joined to the root given on reading, so a moved vault keeps its sizes.
    // d.png has a zero side and is passed over.
    auto saved = saved_with({ section });
    EXPECT_EQ(wendle_core::derived::read_pictures(*saved->reading, "/elsewhere/vault"),
        (PictureSizes { { "/elsewhere/vault/img/a.png", { 1024.0F, 768.0F } } }));
}

// In C++ converting NaN or a float outside the integer's range is undefined, so such values must
// be settled before the conversion.
TEST(SavedPictures, PixelCountsAreClampedBeforeTheyAreCut)
{
    float const inf = std::numeric_limits<float>::infinity();
    uint64_t const most = std::numeric_limits<uint64_t>::max();
    // Floats just below 2^64 lie 2^40 apart, so the largest is 2^64 - 2^40 and converts exactly.
    // The next one is 2^64, already one above the maximum.
    std::pair<float, uint64_t> const cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), 0 },
        { -1.0F, 0 },
        { -0.0F, 0 },
        { -inf, 0 },
        { 0.5F, 0 },
        { 640.75F, 640 },
        { 16777216.0F, 16777216 },
        { 18446742974197923840.0F, 18446742974197923840ULL }, // the largest float below 2^64
        { 18446744073709551616.0F, most },
        { 3e38F, most },
        { inf, most },
    };
    for (auto const& [value, stored] : cases)
        EXPECT_EQ(wendle_core::derived::stored_pixels(value), stored) << value;
}

// An empty pool, then six records. A zero side or a path outside the vault costs just that record,
// and reading goes on. cut.png has a width but no height, so the block ends there and b.png alone
// is left.
TEST(SavedPictures, ReadingPassesOverEmptyAndForeignRecords)
{
    auto const block = Hand {}
                           .raw({ 0, 6 })
                           .text("zero.png")
                           .raw({ 0, 5 })
                           .text("b.png")
                           .raw({ 3, 4 })
                           .text("../up.png")
                           .raw({ 1, 1 })
                           .text("/abs.png")
                           .raw({ 1, 1 })
                           .text("c.png")
                           .raw({ 7, 0 })
                           .text("cut.png")
                           .raw({ 9 })
                           .bytes;
    auto saved = saved_block(2, 1, block);
    EXPECT_EQ(wendle_core::derived::read_pictures(*saved->reading, "/v"), (PictureSizes { { "/v/b.png", { 3, 4 } } }));

    // An unknown version and a missing section both give an empty map.
    auto other = saved_block(2, 2, block);
    EXPECT_EQ(wendle_core::derived::read_pictures(*other->reading, "/v"), PictureSizes {});
    auto missing = saved_with({});
    EXPECT_EQ(wendle_core::derived::read_pictures(*missing->reading, "/v"), PictureSizes {});
}

} // namespace saved_tests
