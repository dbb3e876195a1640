/*
 * Checks the sorted key-value table that keeps its entries in checksummed blocks. Several tests
 * build a table, read it back and look at the block descriptions for where blocks split, which
 * were compressed and which are large. Damage is tested in two ways: by flipping or cutting bytes
 * of a good table, and through table_of_block, which writes a table by hand with correct
 * checksums. The rest covers LZ4 frames on their own and entries that the builder must refuse.
 */
#include "crdt/bytes.hpp"
#include "crdt/envelope.hpp"
#include "crdt/table.hpp"

#include "python_tool.hpp"
#include "support/result_matchers.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include "support/skips.hpp"
#include <random>

namespace table_tests {

using crdt::table::Compression;
using crdt::table::Entry;
using wendle_shared::ErrorKind;
using wendle_test::FailedWithKind;

// Builds, reads back and compares, then hands out the table so that callers can look at its
// blocks. The checks are non-fatal and value_or puts an empty table in place of a failed one, so a
// failure is reported and the test goes on.
crdt::table::Table built_and_read(
    std::vector<Entry> const& entries, Compression compression, size_t block_size = crdt::table::BLOCK_SIZE)
{
    auto built = crdt::table::build(entries, compression, block_size);
    EXPECT_TRUE(built) << built.error().message();
    auto table = crdt::table::read(built.value_or(""));
    EXPECT_TRUE(table) << table.error().message();
    EXPECT_EQ(table.value_or(crdt::table::Table {}).entries, entries);
    return table.value_or(crdt::table::Table {});
}

TEST(KeyValueTable, BlocksSplitExactlyAtTheLimits)
{
    // The rows come at either side of a limit. In the first pair 100 + 2 + 1 + 3984 + 9 is 4096
    // and fits, and one byte more opens a second block; in the offsets pair 100 + 1 + 65431 + 3 is
    // 65535. A value of 4097 bytes is large at a block size of 4096, and one of 65536 is large
    // even at 1 << 20.
    struct Case {
        char const* name;
        std::vector<Entry> entries;
        size_t block_size;
        size_t blocks;
        bool large;
    };
    // A first entry of 100 bytes, then key "b" (one byte, nothing shared):
    // it joins while 100 + 2 + 1 + V + 9 <= 4096.
    std::vector<Case> const cases = {
        { "fits the block size", { { "a", std::string(100, 'x') }, { "b", std::string(3984, 'y') } }, 4096, 1, false },
        { "a byte over the block size", { { "a", std::string(100, 'x') }, { "b", std::string(3985, 'y') } }, 4096, 2,
            false },
        // With a roomy block size the 16-bit offsets bind: 100 + 1 + V + 3 <= 65535.
        { "fits the offsets", { { "a", std::string(100, 'x') }, { "b", std::string(65431, 'y') } }, 1 << 20, 1, false },
        { "a byte over the offsets", { { "a", std::string(100, 'x') }, { "b", std::string(65432, 'y') } }, 1 << 20, 2,
            false },
        { "a value of the block size", { { "a", std::string(4096, 'x') } }, 4096, 1, false },
        { "a value past the block size", { { "a", std::string(4097, 'x') } }, 4096, 1, true },
        { "a value past 65535 bytes", { { "a", std::string(65536, 'x') } }, 1 << 20, 1, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Blocks split by their unpacked size, so the counts must be the same with and without
        // compression.
        for (Compression compression : { Compression::None, Compression::Lz4 }) {
            auto const table = built_and_read(c.entries, compression, c.block_size);
            ASSERT_EQ(table.blocks.size(), c.blocks);
            EXPECT_EQ(table.blocks.back().large, c.large);
            if (c.large)
                EXPECT_EQ(table.blocks.back().last_key, "");
            else
                EXPECT_EQ(table.blocks.back().last_key, c.entries.back().key);
        }
    }
}

TEST(KeyValueTable, ManyEntriesShareKeyPrefixesAcrossBlocks)
{
    std::vector<Entry> entries;
    for (uint32_t index = 0; index < 65535; ++index) {
        crdt::Writer key;
        key.raw("entry-");
        // Big-endian keeps byte order equal to number order: 255 ends in 00 ff and 256 in 01 00.
        // Little-endian keys would come out of order, and the build would refuse them.
        key.u32be(index);
        entries.push_back({ key.take(), "" });
    }
    auto const table = built_and_read(entries, Compression::Lz4);
    EXPECT_GT(table.blocks.size(), 1u);
    for (size_t index = 1; index < table.blocks.size(); ++index)
        EXPECT_LT(table.blocks[index - 1].last_key, table.blocks[index].first_key);
}

TEST(KeyValueTable, CompressesABlockOnlyWhenThatIsShorter)
{
    std::mt19937 random(7);
    std::string noise(3000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    // A block size of 3100 has room for one 3000-byte value but not two, so the repeated letter
    // and the noise get separate blocks and are judged apart.
    auto const table = built_and_read({ { "a", std::string(3000, 'z') }, { "b", noise } }, Compression::Lz4, 3100);
    ASSERT_EQ(table.blocks.size(), 2u);
    EXPECT_EQ(table.blocks[0].compression, Compression::Lz4);
    EXPECT_LT(table.blocks[0].stored, 3000u);
    EXPECT_EQ(table.blocks[1].compression, Compression::None);
}

TEST(KeyValueTable, TheLz4ToolUnpacksAStoredBlock)
{
    if (std::system("command -v lz4 >/dev/null 2>&1") != 0)
        WENDLE_MISSING("the lz4 tool", "package lz4 (scripts/setup)");
    std::string value;
    for (int index = 0; value.size() < 20000; ++index)
        value += "line " + std::to_string(index % 50) + " of a page\n";
    std::vector<Entry> const entries = { { "big", value } };
    std::string const built = crdt::table::build(entries, Compression::Lz4).value();
    auto const table = crdt::table::read(built).value();
    ASSERT_EQ(table.blocks.size(), 1u);
    crdt::table::Block const& block = table.blocks[0];
    ASSERT_EQ(block.compression, Compression::Lz4);
    wendle_test::TempDir dir;
    // This block is stored as the value alone, with no offsets or entry count, so the tool's
    // output can be compared with the value itself.
    auto const frame = dir.write("block.lz4", std::string_view(built).substr(block.offset, block.stored));
    EXPECT_EQ(crdt_test::output_of("lz4 -d -c " + crdt_test::shell_quoted(frame.string())), value);
}

// A table of one normal block whose stored bytes are given as they are, with
// correct checksums, to reach the reader's checks behind them.
std::string table_of_block(std::string const& stored, uint8_t flags, std::string const& last_key)
{
    crdt::Writer out;
    // These five bytes come before the block, hence the offset 5 in its description. The explicit
    // length keeps the zero byte, at which a plain literal would end.
    out.raw(std::string_view("VEXA\0", 5));
    out.raw(stored);
    out.u32le(crdt::checksum(stored));
    size_t const meta = out.size();
    crdt::Writer description;
    description.u32le(5);
    description.u16le(1);
    description.raw("k");
    description.byte(flags);
    // Bit 0x80 leaves the last key out of the description. The flags passed below are 0 for plain
    // bytes and 1 for an LZ4 frame.
    if ((flags & 0x80) == 0) {
        description.u16le(static_cast<uint16_t>(last_key.size()));
        description.raw(last_key);
    }
    out.u32le(1);
    out.raw(description.out());
    // The checksum covers the description but not the count before it. The four bytes after it say
    // where the count starts, so a reader can work from the end.
    out.u32le(crdt::checksum(description.out()));
    out.u32le(static_cast<uint32_t>(meta));
    return out.take();
}

TEST(KeyValueTable, RefusesDamageAndFramesThatUnpackTooFar)
{
    std::string const good
        = crdt::table::build(std::vector<Entry> { { "k", "value" }, { "l", "more" } }, Compression::None).value();
    ASSERT_TRUE(crdt::table::read(good));
    for (size_t at = 0; at < good.size(); ++at) {
        std::string flipped = good;
        flipped[at] ^= 0x01;
        EXPECT_FALSE(crdt::table::read(flipped)) << "offset " << at;
    }
    EXPECT_THAT(crdt::table::read(good.substr(0, good.size() - 1)), FailedWithKind(ErrorKind::InvalidData));

    // A small frame of a large content: refused past the normal block's limit.
    std::string const bomb = crdt::table::lz4_frame(std::string(crdt::table::NORMAL_BLOCK_LIMIT + 1, '\0'));
    EXPECT_LT(bomb.size(), 2000u);
    EXPECT_THAT(crdt::table::read(table_of_block(bomb, 1, "k")), FailedWithKind(ErrorKind::InvalidData));
    // A large block is held to its own limit, and a cut frame is refused.
    EXPECT_THAT(crdt::table::lz4_unframe(bomb, 1000), FailedWithKind(ErrorKind::InvalidData));
    EXPECT_THAT(crdt::table::lz4_unframe(bomb.substr(0, bomb.size() - 6), crdt::table::LARGE_BLOCK_LIMIT),
        FailedWithKind(ErrorKind::InvalidData));
    EXPECT_THAT(
        crdt::table::lz4_unframe(bomb + "x", crdt::table::LARGE_BLOCK_LIMIT), FailedWithKind(ErrorKind::InvalidData));
    // The same frame unpacks under a wider limit, so the refusal at 1000 bytes came from the limit
    // and not from the frame.
    auto unpacked = crdt::table::lz4_unframe(bomb, crdt::table::LARGE_BLOCK_LIMIT);
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(unpacked->size(), crdt::table::NORMAL_BLOCK_LIMIT + 1);

    // Entry counts and offsets inside a block are checked against its size.
    std::string const count_too_big = std::string("v") + std::string("\x00\x00\x09\x00", 4);
    EXPECT_THAT(crdt::table::read(table_of_block(count_too_big, 0, "k")), FailedWithKind(ErrorKind::InvalidData));
    // Two entries at offsets 0 and 7 in a block of 7 bytes: the second would start where the block
    // ends.
    std::string const offset_past = std::string("v") + std::string("\x00\x00\x07\x00\x02\x00", 6);
    EXPECT_THAT(crdt::table::read(table_of_block(offset_past, 0, "k")), FailedWithKind(ErrorKind::InvalidData));
}

TEST(KeyValueTable, RefusesToWriteWhatItsFormCannotHold)
{
    EXPECT_THAT(crdt::table::build(std::vector<Entry> { { std::string(65536, 'k'), "" } }, Compression::None),
        FailedWithKind(ErrorKind::InvalidInput));
    EXPECT_THAT(crdt::table::build(std::vector<Entry> { { "b", "" }, { "a", "" } }, Compression::None),
        FailedWithKind(ErrorKind::InvalidInput));
    // Keys must rise strictly, so an equal pair is refused like a falling one.
    EXPECT_THAT(crdt::table::build(std::vector<Entry> { { "a", "" }, { "a", "" } }, Compression::None),
        FailedWithKind(ErrorKind::InvalidInput));
    // A key of exactly 65,535 bytes is fine.
    built_and_read({ { std::string(65535, 'k'), "v" } }, Compression::Lz4);
}

} // namespace table_tests
