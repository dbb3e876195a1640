/*
 * Checks the binary form of change blocks in both directions. Blocks are built by hand from
 * insertions and deletions, encoded, and compared with expected bytes field by field; then they
 * are decoded and compared with the block they came from. Encoding works out the peer and key
 * tables, so these are removed from a decoded block before it is compared with a hand-built one.
 * The last test repeats the round trip on 500 random blocks, where decoding and encoding again
 * must also give the same bytes.
 */
#include "crdt/change_block.hpp"

#include "support/result_matchers.hpp"
#include "test_bytes.hpp"

#include <gtest/gtest.h>

#include <random>

namespace change_block_tests {

using crdt::Change;
using crdt::ChangeBlock;
using crdt::ID;
using crdt::Op;
using crdt::ValueKind;
using crdt_test::bytes;
using crdt_test::hex;
using wendle_test::HoldsValue;

// The caller gives the length in characters, and it must fit the UTF-8 text: "h\xC3\xA9llo" has 5
// characters in 6 bytes.
Op insertion(int32_t position, std::string text, uint32_t length)
{
    Op op;
    op.kind = ValueKind::Insert;
    op.position = position;
    op.length = length;
    op.text = std::move(text);
    return op;
}

// The position says where in the text the deletion happens, while start names the first deleted
// character by peer and counter. The length is stored twice: unsigned as the operation's length
// and signed in delete_length, which random_block also makes negative.
Op deletion(int32_t position, uint32_t length, ID start)
{
    Op op;
    op.kind = ValueKind::Delete;
    op.position = position;
    op.length = length;
    op.delete_start = start;
    op.delete_length = static_cast<int32_t>(length);
    return op;
}

// Appends a change of these operations, its counters their lengths.
void add(ChangeBlock& block, Change change, std::vector<Op> const& ops)
{
    // Whatever the caller put in counters is replaced by the sum of the operation lengths; lengths
    // 1, 2 and 2 give 5.
    change.counters = 0;
    for (Op const& op : ops)
        change.counters += op.length;
    block.changes.push_back(std::move(change));
    // The block keeps the operations of its changes in one list, so changes must be added in the
    // order their operations should have.
    block.ops.insert(block.ops.end(), ops.begin(), ops.end());
}

ChangeBlock one_change(uint64_t peer, std::vector<Op> const& ops)
{
    ChangeBlock block;
    block.peer = peer;
    block.containers = { crdt::root_text() };
    add(block, Change {}, ops);
    return block;
}

// A decoded block with its peer and key tables dropped, to compare with one
// built by hand, whose tables the encoder filled.
ChangeBlock without_tables(ChangeBlock block)
{
    // The block was passed by value, so the caller's own copy keeps its tables.
    block.peers.clear();
    block.keys.clear();
    return block;
}

wendle_shared::Result<ChangeBlock> decoded_without_tables(std::string const& bytes)
{
    auto decoded = crdt::decode_block(bytes);
    // A failed decode is passed on unchanged, so the matcher sees the error instead of a missing
    // block.
    if (!decoded)
        return decoded;
    return without_tables(*decoded);
}

struct Fields {
    std::string header;
    std::string meta;
    std::string cids;
    std::string keys;
    std::string positions;
    std::string ops;
    std::string deletions;
    std::string values;
};

// The named byte strings of a block, after its five leading numbers.
Fields fields_of(std::string const& block)
{
    crdt::Reader in(block);
    for (int index = 0; index < 5; ++index)
        EXPECT_TRUE(in.varint());
    Fields fields;
    // The strings follow each other without names, so this order must be the order in which the
    // block stores them.
    for (std::string* field : { &fields.header, &fields.meta, &fields.cids, &fields.keys, &fields.positions,
             &fields.ops, &fields.deletions, &fields.values })
        *field = std::string(in.bytes().value());
    // Nothing may follow the values.
    EXPECT_TRUE(in.at_end());
    return fields;
}

TEST(ChangeBlock, AnInsertionWritesItsLengthInCharactersAndItsTextInBytes)
{
    ChangeBlock const block = one_change(1, { insertion(0, "h\xC3\xA9llo", 5) });
    std::string const encoded = crdt::encode_block(block);
    // first counter 0, span 5, first lamport 0, lamport span 5, one change.
    EXPECT_EQ(hex(encoded.substr(0, 5)), "00 05 00 05 01");
    Fields const fields = fields_of(encoded);
    // container 0, position 0, kind 5, length 5: each a literal of one.
    EXPECT_EQ(hex(fields.ops), "01 04 02 01 00 02 01 00 02 01 05 02 01 05");
    // The leading 06 counts bytes, while the length in the operation row above is 5 characters.
    EXPECT_EQ(hex(fields.values), "06 68 c3 a9 6c 6c 6f");
    EXPECT_EQ(fields.deletions, "");
    EXPECT_EQ(hex(fields.cids), "01 04 01 02 00 00");
    EXPECT_EQ(fields.keys, bytes({ 4, 't', 'e', 'x', 't' }));
    EXPECT_EQ(fields.positions, "");
    // One peer as u64le; no counts (one change); depends on nothing; no
    // dependencies; two empty delta-of-delta columns.
    EXPECT_EQ(hex(fields.header), "01 01 00 00 00 00 00 00 00 01 01 00 00 00 00 00");
    // A time stamp of 0, no message.
    EXPECT_EQ(hex(fields.meta), "01 00 00 01 00");
    EXPECT_THAT(decoded_without_tables(encoded), HoldsValue(block));
}

TEST(ChangeBlock, ADeletionWritesARowAndNoValue)
{
    ChangeBlock block = one_change(1, { deletion(2, 3, { 1, 0 }) });
    // The change starts at counter 5, after the characters 0 to 2 of the same peer that it
    // deletes.
    block.changes[0].counter = 5;
    block.changes[0].lamport = 5;
    block.changes[0].depends_on_previous = true;
    std::string const encoded = crdt::encode_block(block);
    Fields const fields = fields_of(encoded);
    // Position 2 appears doubled as 04, while the length 3 stays 03. In the deletion row below,
    // the signed length 3 is doubled to 06.
    EXPECT_EQ(hex(fields.ops), "01 04 02 01 00 02 01 04 02 01 09 02 01 03");
    EXPECT_EQ(fields.values, "");
    // Peer index 0, counter 0, length 3.
    EXPECT_EQ(hex(fields.deletions), "01 03 02 01 00 02 01 00 02 01 06");
    EXPECT_THAT(decoded_without_tables(encoded), HoldsValue(block));
}

TEST(ChangeBlock, ThePeerTableListsEachPeerOnceInOrderOfFirstNeed)
{
    ChangeBlock block;
    block.peer = 10;
    block.containers = { crdt::root_text(), crdt::ContainerId { false, crdt::ContainerKind::Text, "", { 40, 2 } } };
    Change first;
    // Peer 50 is named first here but must come last in the table, because deleted characters and
    // containers are gone through before dependencies.
    first.deps = { { 50, 1 }, { 20, 4 } };
    add(block, first, { deletion(0, 1, { 20, 3 }), deletion(0, 2, { 30, 0 }), insertion(0, "ab", 2) });
    Change second;
    // The first change covers 1 + 2 + 2 = 5 counters from 0, so this one continues at 5. Its
    // lamport may jump ahead, here to 9.
    second.counter = 5;
    second.lamport = 9;
    second.depends_on_previous = true;
    second.deps = { { 40, 7 } };
    Op in_other = deletion(1, 1, { 10, 3 });
    // An index into the block's containers, here the one created by peer 40.
    in_other.container = 1;
    add(block, second, { in_other });

    std::string const encoded = crdt::encode_block(block);
    std::string const header_bytes = fields_of(encoded).header;
    crdt::Reader header(header_bytes);
    // The number of peers comes first, then each peer in eight bytes.
    EXPECT_THAT(header.varint(), HoldsValue(uint64_t { 5 }));
    std::vector<uint64_t> peers;
    for (int index = 0; index < 5; ++index)
        peers.push_back(header.u64le().value());
    // Own; deleted characters' 20 and 30 (10 is there already); the
    // container's 40; the dependencies' 50 (20 and 40 are there already).
    EXPECT_EQ(peers, (std::vector<uint64_t> { 10, 20, 30, 40, 50 }));

    auto decoded = crdt::decode_block(encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->peers, peers);
    EXPECT_EQ(without_tables(*decoded), block);
    // Decoded blocks encode to the same bytes.
    auto again = crdt::decode_block(encoded);
    ASSERT_TRUE(again);
    // Unlike the hand-built block, this one already has its tables filled when it is encoded; they
    // must not be extended or reordered.
    EXPECT_EQ(crdt::encode_block(*again), encoded);
}

// Random blocks of several changes, with foreign dependencies, deletions of
// foreign characters, multi-byte text and large numbers.
ChangeBlock random_block(std::mt19937_64& random)
{
    // Gives 0 to below - 1; below must not be 0.
    auto pick = [&](uint64_t below) { return static_cast<uint64_t>(random() % below); };
    // Includes both ends of the 64-bit range. With so few peers to choose from, repeats are
    // frequent and test the shared table entries.
    uint64_t const peers[] = { pick(1u << 20), random(), 7, ~uint64_t { 0 }, 0 };
    char const* const texts[] = { "a", "\xC3\xA9", "\xF0\x9F\x98\x80", "xyz", "\xE2\x82\xAC!" };
    // The number of characters in the text at the same index, so both lists must change together.
    // The last text has 2 characters in 4 bytes.
    size_t const chars[] = { 1, 1, 1, 3, 2 };

    ChangeBlock block;
    block.peer = peers[pick(5)];
    block.containers = { crdt::root_text() };
    // Both starts leave ample room in 32 bits: a change adds at most 4 * 300 = 1200 counters, and
    // there are at most 6 changes.
    int32_t counter = static_cast<int32_t>(pick(1000000));
    int32_t lamport = static_cast<int32_t>(pick(1u << 30));
    size_t const changes = 1 + pick(6);
    for (size_t index = 0; index < changes; ++index) {
        Change change;
        change.counter = counter;
        change.lamport = lamport;
        // About a third of the time stamps use the full 64 bits and may be negative.
        change.timestamp = pick(3) == 0 ? static_cast<int64_t>(random()) : static_cast<int64_t>(1700000000 + pick(99));
        change.depends_on_previous = pick(2) == 0;
        for (uint64_t dep = pick(4); dep > 0; --dep)
            change.deps.push_back({ peers[pick(5)], static_cast<int32_t>(pick(1u << 31)) });
        if (pick(5) == 0)
            change.message = "n\xC3\xA9";
        std::vector<Op> ops;
        for (uint64_t op = 1 + pick(4); op > 0; --op) {
            if (pick(2) == 0) {
                size_t const which = pick(5);
                ops.push_back(
                    insertion(static_cast<int32_t>(pick(100000)), texts[which], static_cast<uint32_t>(chars[which])));
            } else {
                uint32_t const length = static_cast<uint32_t>(1 + pick(300));
                Op op = deletion(static_cast<int32_t>(pick(100000)), length,
                    { peers[pick(5)], static_cast<int32_t>(pick(1u << 30)) });
                // The sign is changed in delete_length alone; the operation's length stays
                // positive, so the change's counters still add up.
                if (pick(4) == 0)
                    op.delete_length = -op.delete_length;
                ops.push_back(op);
            }
        }
        add(block, change, ops);
        // add works on its own copy of the change, so the sum is read from the block; the local
        // change does not have it.
        counter += static_cast<int32_t>(block.changes.back().counters);
        // Counters run on without gaps, while the lamport may skip 0 to 2 values between changes.
        lamport += static_cast<int32_t>(block.changes.back().counters + pick(3));
    }
    return block;
}

TEST(ChangeBlock, RandomBlocksRoundTrip)
{
    std::mt19937_64 random(159);
    for (int round = 0; round < 500; ++round) {
        ChangeBlock const block = random_block(random);
        std::string const encoded = crdt::encode_block(block);
        auto decoded = crdt::decode_block(encoded);
        // gtest evaluates the streamed part only when the check fails, so error() is not called on
        // a good result.
        ASSERT_TRUE(decoded) << "round " << round << ": " << decoded.error().message();
        ASSERT_EQ(without_tables(*decoded), block) << "round " << round;
        ASSERT_EQ(crdt::encode_block(*decoded), encoded) << "round " << round;
    }
}

} // namespace change_block_tests
