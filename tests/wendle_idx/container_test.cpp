/*
 * Checks the index file as a round trip: a Container collects sections under a key, finish()
 * consumes it and returns the file plus the blobs too large to keep inline, and Reading::open
 * parses that file for the same key. A spilled section has only its table entry in the file, with
 * length and hash, so section() gives nothing for it until supply() hands the blob in. Damage to
 * the header or table makes open() fail, while a bad or missing section costs only that section.
 */
#include "wendle_idx/container.hpp"

#include "wendle_shared/hash.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace container_tests {

using namespace wendle_idx;
using bytes::Bytes;

// Builds a section whose stored blob is exactly blob_size bytes, which lets the tests hit the
// spill limits to the byte. blob_size must be at least 1, since blob_size - 1 would wrap at 0. The
// filler repeats the id, so a reader can tell whose bytes it was given.
Section section(uint64_t id, size_t blob_size, bool may_spill = true)
{
    // An empty pool takes one byte, so the section's bytes make up the rest.
    Section made {
        .id = id, .version = 1, .pool = {}, .bytes = Bytes(blob_size - 1, uint8_t(id)), .may_spill = may_spill
    };
    return made;
}

TEST(Container, WritesTheSmallExampleByteForByte)
{
    Container container;
    container.key = "k";
    Section one { .id = 1, .version = 1, .pool = {}, .bytes = { 0x00 }, .may_spill = false };
    one.pool.intern("x");
    container.sections.push_back(std::move(one));
    auto finished = std::move(container).finish();
    // In order: the four magic bytes, format version 2, the key as length 1 and "k", and a section
    // count of 1. The table entry follows: id 1, version 1, 0 for inline, offset 0, length 4. The
    // body is those four bytes: a pool of one text of length 1, "x", then the section's own 0x00.
    EXPECT_EQ(finished.file,
        (Bytes {
            0x77, 0x69, 0x64, 0x78, 0x02, 0x01, 0x6B, 0x01, 0x01, 0x01, 0x00, 0x00, 0x04, 0x01, 0x01, 0x78, 0x00 }));
    EXPECT_TRUE(finished.spilled.empty());

    auto reading = Reading::open(finished.file, "k");
    ASSERT_TRUE(reading);
    auto found = reading->section(1);
    ASSERT_TRUE(found);
    EXPECT_THAT(found->pool, testing::ElementsAre("x"));
    EXPECT_EQ(found->reader.uint(), 0u);
    EXPECT_TRUE(found->reader.at_end());
    EXPECT_EQ(reading->section(2), std::nullopt);
}

TEST(Container, SpillsAboveTheLimitAndFromHalfAfterAnEarlierSpill)
{
    struct Case {
        char const* name;
        size_t blob;
        bool spilled_before;
        bool may_spill;
        bool spills;
    };
    Case const cases[] = {
        { "at the threshold stays inline", 131072, false, true, false },
        { "one above spills", 131073, false, true, true },
        { "after a spill, at half stays inline", 65536, true, true, false },
        { "after a spill, one above half spills", 65537, true, true, true },
        { "a section that may not spill never does", 200000, false, false, false },
    };
    for (auto const& item : cases) {
        Container container;
        container.key = "vault";
        container.sections.push_back(section(9, 10));
        container.sections.push_back(section(7, item.blob, item.may_spill));
        container.sections.push_back(section(3, 20));
        // Only a section named here gets the halved limit. With the default of 131072, a blob of
        // 65537 bytes spills if its id spilled last time and would stay inline otherwise.
        if (item.spilled_before)
            container.spilled_before = { 7 };
        auto finished = std::move(container).finish();
        ASSERT_EQ(finished.spilled.size(), item.spills ? 1u : 0u) << item.name;

        auto reading = Reading::open(finished.file, "vault");
        ASSERT_TRUE(reading) << item.name;
        ASSERT_EQ(reading->table().size(), 3u);
        // The table keeps the order in which sections were added, so index 1 is section 7.
        Where const& where = reading->table()[1];
        EXPECT_EQ(where.spilled, item.spills) << item.name;
        EXPECT_EQ(where.len, item.blob) << item.name;
        if (item.spills) {
            EXPECT_EQ(finished.spilled[0].id, 7u);
            EXPECT_EQ(where.hash, wendle_shared::hash::fnv1a_64(finished.spilled[0].blob));
            EXPECT_EQ(reading->section(7), std::nullopt) << "not supplied yet";
            reading->supply(7, finished.spilled[0].blob);
        }
        auto middle = reading->section(7);
        ASSERT_TRUE(middle) << item.name;
        // Reading the pool has already consumed its one count byte, hence one less than the blob.
        EXPECT_EQ(middle->reader.remaining(), item.blob - 1);
        // The inline sections around it are unaffected, whichever way it went.
        auto last = reading->section(3);
        ASSERT_TRUE(last);
        EXPECT_EQ(last->reader.rest()[0], 3);
        EXPECT_EQ(last->reader.remaining(), 19u);
    }
}

TEST(Container, AChangedSideFileLosesOnlyItsOwnSection)
{
    Container container;
    container.key = "k";
    // With a limit of 8, the blobs of 20 and 30 bytes spill and the one of 4 stays inline.
    container.threshold = 8;
    container.sections.push_back(section(1, 20));
    container.sections.push_back(section(2, 30));
    container.sections.push_back(section(3, 4));
    auto finished = std::move(container).finish();
    ASSERT_EQ(finished.spilled.size(), 2u);

    auto reading = Reading::open(finished.file, "k");
    ASSERT_TRUE(reading);
    Bytes changed = finished.spilled[0].blob;
    // One flipped bit leaves the length right, so only the hash can tell the blob from the one
    // written.
    changed.back() ^= 1;
    // The caller supplies a side file only when its hash matches the table.
    for (size_t i = 0; i < 2; ++i) {
        // One index serves both lists because the two spilled sections are also the first two in
        // the table.
        Bytes const& side = i == 0 ? changed : finished.spilled[1].blob;
        if (wendle_shared::hash::fnv1a_64(side) == reading->table()[i].hash)
            reading->supply(reading->table()[i].id, side);
    }
    EXPECT_EQ(reading->section(1), std::nullopt);
    EXPECT_TRUE(reading->section(2));
    EXPECT_TRUE(reading->section(3));
}

TEST(Container, OpenRefusesDamagedOrForeignFiles)
{
    Container container;
    container.key = "k";
    container.sections.push_back(section(1, 3, false));
    container.sections.push_back(section(2, 3, false));
    Bytes good = std::move(container).finish().file;
    ASSERT_TRUE(Reading::open(good, "k"));

    Bytes three_claimed = good;
    // Magic and version take five bytes, the key "k" its length and one character, so the count is
    // at index 7. The ASSERT below catches a layout change before the wrong byte is patched.
    size_t count_at = 5 + 2;
    ASSERT_EQ(three_claimed[count_at], 2);
    three_claimed[count_at] = 3;
    // Without the body, the third entry's varints run out.
    three_claimed.resize(count_at + 1 + 2 * 5);

    struct Case {
        char const* name;
        Bytes file;
        std::string_view key;
    };
    Bytes wrong_version = good;
    wrong_version[4] = 1;
    Bytes wrong_magic = good;
    wrong_magic[0] = 'W';
    Case const cases[] = {
        { "another key expected", good, "j" },
        { "longer key expected", good, "kk" },
        { "table claims 3 sections with 2 entries", three_claimed, "k" },
        { "wrong version", wrong_version, "k" },
        { "wrong magic", wrong_magic, "k" },
        { "too short", Bytes(good.begin(), good.begin() + 5), "k" },
        { "nothing after the key", Bytes(good.begin(), good.begin() + 7), "k" },
    };
    for (auto const& item : cases)
        EXPECT_FALSE(Reading::open(item.file, item.key)) << item.name;
}

TEST(Container, SectionOutsideTheBodyIsNone)
{
    // One inline section whose offset and length point past the body, one with
    // an offset near 2^64 that would wrap an unguarded sum.
    Bytes file = { 'w', 'i', 'd', 'x', 2, 0, 2, 1, 1, 0, 1, 4, 2, 1, 0 };
    // Nine 0xFF bytes are the varint for 2^64 - 1, the second entry's offset. Adding its length of
    // 2 in 64 bits would give 1, which looks as if it lay inside the body of three bytes.
    for (int i = 0; i < 9; ++i)
        file.push_back(0xFF);
    file.insert(file.end(), { 0x02, 0x00, 0x00, 0x00 });
    auto reading = Reading::open(file, "");
    // Opening succeeds although neither range fits: ranges count against a section when it is
    // asked for, not against the file.
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->body().size(), 3u);
    EXPECT_EQ(reading->section(1), std::nullopt);
    EXPECT_EQ(reading->section(2), std::nullopt);
}

} // namespace container_tests
