// Damaged and hostile page bytes: each gives a decode error, never a crash
// or a huge allocation.
#include "crdt/change_block.hpp"
#include "crdt/envelope.hpp"
#include "crdt/snapshot.hpp"
#include "crdt/table.hpp"

#include "support/result_matchers.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>

namespace hostile_tests {

using wendle_shared::ErrorKind;
using wendle_test::FailedWithKind;

// A block as its five numbers and eight byte strings, to damage one part.
struct RawBlock {
    // By position: where the counters start, how many the block spans, where the lamport times
    // start, a fourth number, and how many changes there are. The fields are indexed by the Field
    // enum.
    std::array<uint64_t, 5> numbers {};
    std::array<std::string, 8> fields;

    // Lengths are written afresh from the fields as they now stand. A field that was grown,
    // replaced or cleared is therefore still framed correctly, and the decoder has to notice the
    // damage inside it.
    std::string bytes() const
    {
        crdt::Writer out;
        for (uint64_t number : numbers)
            out.varint(number);
        for (std::string const& field : fields)
            out.bytes(field);
        return out.take();
    }
};

// The inverse of RawBlock::bytes. It unwraps each read without checking, so it must be given a
// block that encode_block produced.
RawBlock raw(std::string const& block)
{
    RawBlock result;
    crdt::Reader in(block);
    for (uint64_t& number : result.numbers)
        number = in.varint().value();
    for (std::string& field : result.fields)
        field = std::string(in.bytes().value());
    return result;
}

// The order is that of the byte strings in an encoded block; changing it would make the cases
// below damage the wrong part.
enum Field { HEADER, META, CIDS, KEYS, POSITIONS, OPS, DELETIONS, VALUES };

// Peer 1 inserts "héllo", then deletes two of peer 2's characters, the
// second change depending on peer 2's counter 3.
std::string sound_block()
{
    // The two changes take counters 0 to 4 and 5 to 6. The cases below rely on this exact shape,
    // some of them down to single byte offsets, so changing the block means checking those offsets
    // again.
    crdt::ChangeBlock block;
    block.peer = 1;
    block.containers = { crdt::root_text() };
    crdt::Change first;
    first.counters = 5;
    crdt::Op insert;
    // Lengths count characters, not bytes: the text has 5 characters in 6 bytes, as é takes two.
    insert.length = 5;
    insert.text = "h\xC3\xA9llo";
    crdt::Change second;
    second.counter = 5;
    second.counters = 2;
    second.lamport = 9;
    // The dependency on this peer's own preceding change is a flag; the list holds the other
    // peer's.
    second.depends_on_previous = true;
    second.deps = { { 2, 3 } };
    crdt::Op erase;
    erase.kind = crdt::ValueKind::Delete;
    erase.length = 2;
    // Removes peer 2's counters 0 and 1, while the operation itself uses up two of peer 1's
    // counters.
    erase.delete_start = { 2, 0 };
    erase.delete_length = 2;
    block.changes = { first, second };
    // The operations of both changes form one list. Their lengths, 5 + 2, must add up to the
    // block's counter span of 7.
    block.ops = { insert, erase };
    return crdt::encode_block(block);
}

// Rebuilds the operation table of sound_block with its kinds column supplied by the caller,
// keeping the other three columns in order so that nothing else can cause the refusal. In a column
// a positive head n means one value repeated n times, and a negative head -n means n separate
// values follow.
std::string ops_table(std::function<void(crdt::Writer&)> kinds_column)
{
    crdt::Writer containers;
    containers.svarint(2);
    containers.svarint(0);
    crdt::Writer positions;
    positions.svarint(-2);
    positions.svarint(0);
    positions.svarint(0);
    crdt::Writer kinds;
    kinds_column(kinds);
    crdt::Writer lengths;
    lengths.svarint(-2);
    lengths.varint(uint64_t { 5 });
    lengths.varint(uint64_t { 2 });
    crdt::Writer out;
    out.varint(uint64_t { 1 });
    // The number of columns; the deletion table, which has three, holds 3 in this place.
    out.varint(uint64_t { 4 });
    out.bytes(containers.out());
    out.bytes(positions.out());
    out.bytes(kinds.out());
    out.bytes(lengths.out());
    return out.take();
}

TEST(HostileBytes, DamagedBlocksAreDecodeErrors)
{
    std::string const sound = sound_block();
    ASSERT_TRUE(crdt::decode_block(sound));
    RawBlock const base = raw(sound);

    struct Case {
        char const* name;
        std::function<void(RawBlock&)> damage;
    };
    // Each case breaks one rule. Both replacement texts keep the sound text's 6 bytes, so byte
    // lengths can't give them away: “hello!” has 6 characters where the operation has 5, and C3
    // followed by “(” isn't a valid sequence. The counter span case starts at 2147483647, which
    // leaves no room for 7 counters.
    std::vector<Case> const cases = {
        { "a run of 2^60 operations",
            [](RawBlock& b) {
                // The column takes a few bytes but claims 2^60 rows, so the count has to be
                // refused before room is made for them.
                b.fields[OPS] = ops_table([](crdt::Writer& w) {
                    w.svarint(int64_t { 1 } << 60);
                    w.byte(5);
                });
            } },
        { "an operation of a kind pages don't hold",
            [](RawBlock& b) {
                // Two separate values, one for each operation, so the row count is right and the
                // kind is what's wrong.
                b.fields[OPS] = ops_table([](crdt::Writer& w) {
                    w.svarint(-2);
                    w.byte(5);
                    w.byte(7);
                });
            } },
        { "operation lengths short of the counter span", [](RawBlock& b) { b.numbers[1] += 1; } },
        { "operation lengths past the counter span", [](RawBlock& b) { b.numbers[1] -= 1; } },
        { "a text with more characters than its operation",
            [](RawBlock& b) { b.fields[VALUES] = std::string("\x06hello!", 7); } },
        { "a text that isn't UTF-8", [](RawBlock& b) { b.fields[VALUES] = std::string("\x06h\xC3(llo", 7); } },
        { "inserted text left over", [](RawBlock& b) { b.fields[VALUES] += "\x01x"; } },
        { "a dependency's peer outside the table",
            [](RawBlock& b) {
                // The dependency peer column is the byte after the counts,
                // the boolean and the dependency-count columns.
                std::string& header = b.fields[HEADER];
                // That is the peer count, two 8-byte peers, one byte for the first change's
                // length, 2 bytes of booleans and 3 of dependency counts. The column found there
                // is 01, a literal of one, and then the peer's index, which becomes 9 in a table
                // of two.
                size_t const at = 1 + 16 + 1 + 2 + 3;
                ASSERT_EQ(header[at], 1) << "a literal of one";
                header[at + 1] = 9;
            } },
        { "a deletion's peer outside the table",
            [](RawBlock& b) {
                std::string& deletions = b.fields[DELETIONS];
                // Two header bytes come first. Then 02 is the peer column's length, 01 a literal
                // of one, 02 the index 1 in zigzag form, and the last 02 the next column's length.
                ASSERT_EQ(deletions.substr(2, 4), std::string("\x02\x01\x02\x02", 4));
                // 0x10 is zigzag for 8, still one byte, so the column's length stays true while
                // the index leaves the two-peer table.
                deletions[4] = 0x10;
            } },
        { "bytes after the deletion table", [](RawBlock& b) { b.fields[DELETIONS] += "x"; } },
        { "bytes after the operation table", [](RawBlock& b) { b.fields[OPS] += "x"; } },
        { "no deletion table", [](RawBlock& b) { b.fields[DELETIONS].clear(); } },
        { "a container outside the table", [](RawBlock& b) { b.fields[CIDS] = std::string("\x00", 1); } },
        { "a root container's name outside the keys", [](RawBlock& b) { b.fields[KEYS].clear(); } },
        { "tree positions", [](RawBlock& b) { b.fields[POSITIONS] = "x"; } },
        { "a counter span past 2^31", [](RawBlock& b) { b.numbers[0] = 0x7FFFFFFF; } },
        { "a lamport time past 2^31", [](RawBlock& b) { b.numbers[2] = 0x7FFFFFF0; } },
        { "more changes than the header holds", [](RawBlock& b) { b.numbers[4] = 1000; } },
        { "no changes", [](RawBlock& b) { b.numbers[4] = 0; } },
        { "a message past the end", [](RawBlock& b) { b.fields[META].back() = 0x30; } },
    };
    for (Case const& c : cases) {
        // A fresh copy for each case, so damage doesn't add up.
        RawBlock damaged = base;
        c.damage(damaged);
        EXPECT_THAT(crdt::decode_block(damaged.bytes()), FailedWithKind(ErrorKind::InvalidData)) << c.name;
        // An ASSERT inside a damage function returns from that function alone. This check is what
        // ends the test when a byte isn't where a case expects it.
        if (HasFailure())
            FAIL() << "stopped at " << c.name;
    }
    // A block cut anywhere is refused.
    for (size_t size = 0; size < sound.size(); ++size)
        EXPECT_FALSE(crdt::decode_block(sound.substr(0, size))) << "cut at " << size;
}

TEST(HostileBytes, UpdateBodiesWithLengthsPastTheEnd)
{
    crdt::Writer body;
    // Announces a block of 100 bytes with five behind it. The next body fails earlier, in the
    // length itself, which runs to eleven bytes.
    body.varint(uint64_t { 100 });
    body.raw("short");
    EXPECT_THAT(crdt::decode_updates(body.out()), FailedWithKind(ErrorKind::InvalidData));
    EXPECT_THAT(crdt::decode_updates(std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01", 11)),
        FailedWithKind(ErrorKind::InvalidData));
    // An empty body is valid and holds no blocks.
    EXPECT_THAT(crdt::decode_updates(""), wendle_test::HoldsValue(std::vector<crdt::ChangeBlock> {}));
}

// A block of `count` one-character deletions in one change, written as runs
// so that it takes a few dozen bytes whatever the count.
std::string run_of_deletions(int64_t count)
{
    // Starts from the sound block to keep its container, key and position fields, then replaces
    // everything that depends on the number of rows.
    RawBlock block = raw(sound_block());
    // Counters start at 0 and span `count`, in a single change.
    block.numbers = { 0, static_cast<uint64_t>(count), 0, static_cast<uint64_t>(count), 1 };
    // A delta-of-delta column with the one value 0 (01 00 00), then a literal of one message
    // length, 0 (01 00).
    block.fields[META] = std::string("\x01\x00\x00\x01\x00", 5);
    block.fields[HEADER]
        = std::string("\x01", 1) + std::string(8, '\0') + std::string("\x01\x01\x00\x00\x00\x00\x00", 7);
    auto column = [](std::function<void(crdt::Writer&)> fill) {
        crdt::Writer w;
        fill(w);
        return w.take();
    };
    // A delta column whose rows share one difference: run(0) gives 0 in each row, and run(1) gives
    // 1, 2, 3 and so on up to `count`.
    auto run = [&](int delta) {
        return column([&](crdt::Writer& w) {
            w.svarint(count);
            w.svarint128(crdt::Int128 { delta });
        });
    };
    crdt::Writer ops;
    ops.varint(uint64_t { 1 });
    ops.varint(uint64_t { 4 });
    ops.bytes(run(0));
    ops.bytes(run(0));
    // Kinds and lengths hold plain values, not differences, so one repeated value is enough for
    // all rows.
    ops.bytes(column([&](crdt::Writer& w) {
        w.svarint(count);
        w.byte(9);
    }));
    ops.bytes(column([&](crdt::Writer& w) {
        w.svarint(count);
        w.varint(uint64_t { 1 });
    }));
    block.fields[OPS] = ops.take();
    crdt::Writer deletions;
    deletions.varint(uint64_t { 1 });
    deletions.varint(uint64_t { 3 });
    deletions.bytes(run(0));
    deletions.bytes(run(1));
    // Differences again: 1 for the first row and 0 for the rest, which makes each deletion one
    // character long.
    deletions.bytes(column([&](crdt::Writer& w) {
        w.svarint(-1);
        w.svarint128(crdt::Int128 { 1 });
        w.svarint(count - 1);
        w.svarint128(crdt::Int128 { 0 });
    }));
    block.fields[DELETIONS] = deletions.take();
    // Deletions take no inserted text, and text left over would be an error of its own.
    block.fields[VALUES].clear();
    return block.bytes();
}

TEST(HostileBytes, LongRunsOfRowsAreHeldToOneBudgetPerRead)
{
    // Shows that the built block is well formed, so the refusals below come from the number of
    // rows.
    auto small = crdt::decode_block(run_of_deletions(1000));
    ASSERT_TRUE(small) << small.error().message();
    EXPECT_EQ(small->ops.size(), 1000u);

    auto const most = static_cast<int64_t>(crdt::MAX_DECODED_OPS);
    EXPECT_THAT(crdt::decode_block(run_of_deletions(most + 1)), FailedWithKind(ErrorKind::InvalidData));
    // Small blocks, each claiming a long run, share the budget: the second
    // one here would fit alone but not after the first.
    crdt::Writer body;
    // 1000 + (most - 999) is most + 1, one row over. A budget counted afresh for each block would
    // let both through.
    body.bytes(run_of_deletions(1000));
    body.bytes(run_of_deletions(most - 999));
    EXPECT_THAT(crdt::decode_updates(body.out()), FailedWithKind(ErrorKind::InvalidData));
}

TEST(HostileBytes, TextStatesWithImpossibleSpans)
{
    constexpr int32_t I32_MAX = std::numeric_limits<int32_t>::max();
    struct Case {
        char const* name;
        crdt::TextState state;
    };
    // A span is a peer index, a counter, the lamport time minus the counter, and a length. So { 0,
    // 5, -6, 2 } starts at lamport time 5 - 6 = -1, and { 0, 0, I32_MAX, 2 } starts at the largest
    // time and passes it with its second character. A style anchor is a span of length 0.
    std::vector<Case> const cases = {
        { "a negative counter", { "ab", { 1 }, { { 0, -1, 1, 2 } } } },
        { "a lamport time past 2^31 - 1", { "ab", { 1 }, { { 0, 10, I32_MAX, 2 } } } },
        { "a lamport time running past 2^31 - 1", { "ab", { 1 }, { { 0, 0, I32_MAX, 2 } } } },
        { "a negative lamport time", { "ab", { 1 }, { { 0, 5, -6, 2 } } } },
        { "a peer outside the list", { "ab", { 1 }, { { 1, 0, 0, 2 } } } },
        { "a style anchor", { "ab", { 1 }, { { 0, 0, 0, 2 }, { 0, 2, 0, 0 } } } },
        { "spans short of the text", { "abc", { 1 }, { { 0, 0, 0, 2 } } } },
        { "spans past the text", { "a", { 1 }, { { 0, 0, 0, 2 } } } },
    };
    for (Case const& c : cases)
        EXPECT_THAT(crdt::decode_text_state(crdt::encode_text_state(c.state)), FailedWithKind(ErrorKind::InvalidData))
            << c.name;
    // The highest times that still fit: the two characters get I32_MAX - 1 and I32_MAX.
    crdt::TextState const sound { "ab", { 1 }, { { 0, 0, I32_MAX - 1, 2 } } };
    EXPECT_THAT(crdt::decode_text_state(crdt::encode_text_state(sound)), wendle_test::HoldsValue(sound));
}

TEST(HostileBytes, SnapshotsWithBadChecksumsInsideTheirTables)
{
    crdt::Snapshot snapshot;
    crdt::ChangeBlock block;
    block.peer = 1;
    block.containers = { crdt::root_text() };
    crdt::Change change;
    change.counters = 3;
    crdt::Op op;
    op.length = 3;
    op.text = "abc";
    block.changes = { change };
    block.ops = { op };
    snapshot.blocks = { block };
    // The version holds the next free counter, 3, and the frontier the last one used, 2; both
    // describe the same three characters.
    snapshot.version.set(1, 3);
    snapshot.frontiers = { { 1, 2 } };
    snapshot.state = crdt::TextState { "abc", { 1 }, { { 0, 0, 0, 3 } } };
    std::string const bytes = crdt::encode_snapshot(snapshot).value();
    // Works on the body without its envelope, whose checksum would catch each flip first and hide
    // whether the inner checks work.
    std::string const body(crdt::open_envelope(bytes)->body);
    // The undamaged body must read, or the failures below would prove nothing.
    ASSERT_TRUE(crdt::decode_snapshot(body));
    // Every byte of the tables is covered by a block or meta checksum, or is
    // a length or offset whose change breaks the layout.
    for (size_t at = 4; at < body.size() - 4; ++at) {
        // One flipped bit per copy. The first four and last four bytes of the body are not tried.
        std::string flipped = body;
        flipped[at] ^= 0x20;
        EXPECT_FALSE(crdt::decode_snapshot(flipped)) << "offset " << at;
    }
}

} // namespace hostile_tests
