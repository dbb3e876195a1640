/*
 * Checks how a snapshot becomes bytes and comes back: an envelope around a body of three
 * length-prefixed parts, which are the op log table, the state table and the shallow root. The
 * tests build a small history by hand, encode it, and then look at the parts, decode the whole, or
 * damage the body and expect a certain kind of error. Two tests trade bytes with the Python
 * script, one in each direction, so that a mistake shared by our encoder and decoder still shows.
 */
#include "crdt/envelope.hpp"
#include "crdt/snapshot.hpp"
#include "crdt/table.hpp"

#include "python_tool.hpp"
#include "support/result_matchers.hpp"
#include "support/temp_dir.hpp"
#include "test_bytes.hpp"

#include <gtest/gtest.h>

#include "support/skips.hpp"
#include <fstream>

namespace snapshot_tests {

using crdt::ChangeBlock;
using crdt::Snapshot;
using crdt_test::bytes;
using crdt_test::hex;
using wendle_shared::ErrorKind;
using wendle_test::FailedWithKind;
using wendle_test::HoldsValue;

// A block of one change with one op by one peer. chars counts characters, not bytes: "héllo" is 6
// bytes but 5 characters. It serves as both the op's length and the number of counters used. Only
// a change past counter 0 has an earlier one of its own peer to depend on.
ChangeBlock typed(uint64_t peer, int32_t counter, int32_t lamport, std::string text, uint32_t chars)
{
    ChangeBlock block;
    block.peer = peer;
    block.peers = { peer };
    block.keys = { "text" };
    block.containers = { crdt::root_text() };
    crdt::Change change;
    change.counter = counter;
    change.counters = chars;
    change.lamport = lamport;
    change.depends_on_previous = counter > 0;
    crdt::Op op;
    op.length = chars;
    op.text = std::move(text);
    block.ops.push_back(op);
    block.changes.push_back(change);
    return block;
}

// Peer 0x0102 typed "héllo", then peer 9 typed "😀!" in front after seeing it.
Snapshot sample()
{
    Snapshot snapshot;
    snapshot.blocks.push_back(typed(9, 0, 5, "\xF0\x9F\x98\x80!", 2));
    // Counter 4 is the last of peer 0x0102's five characters, 0 to 4, and lamport 5 is the next
    // after theirs. The block's peer table gains 0x0102 because deps names it.
    snapshot.blocks[0].changes[0].deps = { { 0x0102, 4 } };
    snapshot.blocks[0].peers.push_back(0x0102);
    snapshot.blocks.push_back(typed(0x0102, 0, 0, "h\xC3\xA9llo", 5));
    snapshot.version.set(9, 2);
    snapshot.version.set(0x0102, 5);
    // Peer 9 used counters 0 and 1, so the frontier names 1 while the version, an end and not a
    // last counter, says 2.
    snapshot.frontiers = { { 9, 1 } };
    // Spans run in text order and read peer index, counter, lamport, length: { 0, 0, 5, 2 } is
    // peer 9's two characters from counter 0 at lamport 5, and index 1 is peer 0x0102.
    snapshot.state
        = crdt::TextState { "\xF0\x9F\x98\x80!h\xC3\xA9llo", { 9, 0x0102 }, { { 0, 0, 5, 2 }, { 1, 0, 0, 5 } } };
    return snapshot;
}

struct Parts {
    std::string log;
    std::string state;
    std::string shallow;
};

// Cuts the body into its parts in the order they are written, each a u32le length and that many
// bytes. Nothing may follow the third.
Parts parts_of(std::string const& bytes)
{
    auto envelope = crdt::open_envelope(bytes);
    EXPECT_TRUE(envelope);
    EXPECT_EQ(envelope->mode, crdt::Mode::Snapshot);
    crdt::Reader in(envelope->body);
    Parts parts;
    for (std::string* part : { &parts.log, &parts.state, &parts.shallow }) {
        uint32_t const length = in.u32le().value();
        *part = std::string(in.take(length).value());
    }
    EXPECT_TRUE(in.at_end());
    return parts;
}

TEST(Snapshot, HoldsTheOpLogTheStateAndAnEmptyShallowRoot)
{
    Snapshot const snapshot = sample();
    std::string const encoded = crdt::encode_snapshot(snapshot).value();
    Parts const parts = parts_of(encoded);
    EXPECT_EQ(parts.shallow, "");

    auto const log = crdt::table::read(parts.log).value();
    std::vector<std::string> keys;
    for (auto const& entry : log.entries)
        keys.push_back(hex(entry.key));
    // The table is sorted by key bytes. A block's key is the peer as eight big-endian bytes and
    // the counter as four, so peer 9 comes before 0x0102; "fr" and "vv" start with 0x66 and 0x76
    // and land behind these two.
    EXPECT_EQ(keys,
        (std::vector<std::string> {
            "00 00 00 00 00 00 00 09 00 00 00 00",
            "00 00 00 00 00 00 01 02 00 00 00 00",
            "66 72",
            "76 76",
        }));
    EXPECT_EQ(log.entries[0].value, crdt::encode_block(snapshot.blocks[0]));
    EXPECT_EQ(log.entries[2].value, crdt::encode_frontiers(snapshot.frontiers));
    EXPECT_EQ(log.entries[3].value, crdt::encode_version(snapshot.version));

    auto const state = crdt::table::read(parts.state).value();
    ASSERT_EQ(state.entries.size(), 1u);
    EXPECT_EQ(state.entries[0].key, bytes({ 0x82, 4, 't', 'e', 'x', 't' }));
    std::string const& value = state.entries[0].value;
    // Kind text, depth 1, no parent, then the text.
    EXPECT_EQ(hex(value.substr(0, 4)), "02 01 00 0b");
    // The 0b before the text is its length in bytes: 4 + 1 for the first two characters and 6 for
    // "héllo" make 11.
    EXPECT_EQ(value.substr(4, 11), "\xF0\x9F\x98\x80!h\xC3\xA9llo");
    // Two peers as u64le, then three fields, four span columns ... and no
    // style keys or marks.
    EXPECT_EQ(hex(value.substr(15, 17)), "02 09 00 00 00 00 00 00 00 02 01 00 00 00 00 00 00");
    EXPECT_EQ(hex(value.substr(32, 2)), "03 04");
    EXPECT_EQ(hex(value.substr(value.size() - 2)), "00 00");

    auto decoded = crdt::decode_snapshot(crdt::open_envelope(encoded)->body);
    EXPECT_THAT(decoded, HoldsValue(snapshot));
}

TEST(Snapshot, AStateOfTheSingleByteEIsLeftToRebuild)
{
    Snapshot snapshot = sample();
    // With no state the decoder must give back none as well; a state rebuilt while decoding would
    // fail the comparison below.
    snapshot.state.reset();
    std::string const encoded = crdt::encode_snapshot(snapshot).value();
    EXPECT_EQ(parts_of(encoded).state, "E");
    EXPECT_THAT(crdt::decode_snapshot(crdt::open_envelope(encoded)->body), HoldsValue(snapshot));
}

TEST(Snapshot, RefusesShallowCopiesAndMisfiledBlocks)
{
    std::string const encoded = crdt::encode_snapshot(sample()).value();
    std::string body(crdt::open_envelope(encoded)->body);
    std::string shallow = body;
    // The empty shallow part is just its four length bytes, so they are cut off and replaced by a
    // length of 1 and one byte. The body stays well formed, which is why the kind is Unsupported
    // and not InvalidData.
    shallow.resize(shallow.size() - 4);
    shallow += bytes({ 1, 0, 0, 0, 'x' });
    EXPECT_THAT(crdt::decode_snapshot(shallow), FailedWithKind(ErrorKind::Unsupported));
    EXPECT_THAT(crdt::decode_snapshot(body + "x"), FailedWithKind(ErrorKind::InvalidData));
    EXPECT_THAT(crdt::decode_snapshot(body.substr(0, 10)), FailedWithKind(ErrorKind::InvalidData));

    Snapshot misfiled = sample();
    // The key says counter 3 while the change in the block starts at 0. The table itself is built
    // properly, so its checksums hold and the reader gets as far as the entries.
    std::vector<crdt::table::Entry> log = {
        { crdt::op_log_key(9, 3), crdt::encode_block(misfiled.blocks[0]) },
        { "fr", crdt::encode_frontiers(misfiled.frontiers) },
        { "vv", crdt::encode_version(misfiled.version) },
    };
    std::string const log_bytes = crdt::table::build(log, crdt::table::Compression::None).value();
    crdt::Writer out;
    out.u32le(static_cast<uint32_t>(log_bytes.size()));
    out.raw(log_bytes);
    out.u32le(1);
    out.raw("E");
    out.u32le(0);
    EXPECT_THAT(crdt::decode_snapshot(out.out()), FailedWithKind(ErrorKind::InvalidData));
}

TEST(Snapshot, AnIndependentReaderWalksOurBytes)
{
    if (!crdt_test::python_ready())
        WENDLE_MISSING("python3-xxhash or python3-lz4", "packages python3-xxhash and python3-lz4 (scripts/setup)");
    Snapshot snapshot = sample();
    // A long history makes the op log's blocks large and compressed.
    std::string long_text;
    for (int index = 0; index < 2000; ++index)
        long_text += "word" + std::to_string(index % 10) + " ";
    snapshot.blocks.push_back(typed(0x0103, 0, 0, long_text, static_cast<uint32_t>(long_text.size())));
    for (int peer = 0; peer < 300; ++peer)
        snapshot.blocks.push_back(typed(0x1000 + static_cast<uint64_t>(peer), 0, 0, "ab", 2));
    std::string const encoded = crdt::encode_snapshot(snapshot).value();
    wendle_test::TempDir dir;
    auto const printed
        = crdt_test::page_bytes_tool("read " + crdt_test::shell_quoted(dir.write("s", encoded).string()));
    ASSERT_TRUE(printed);

    std::string expected = "mode 3\n"
                           "oplog 000000000000000900000000\n"
                           "oplog 000000000000010200000000\n"
                           "oplog 000000000000010300000000\n";
    for (int peer = 0; peer < 300; ++peer) {
        char key[32];
        // Sixteen hex digits of peer and eight of counter, as in the table's keys. The peers were
        // added in rising order, so this list is in key order too.
        std::snprintf(key, sizeof key, "%016x00000000", 0x1000 + peer);
        expected += std::string("oplog ") + key + "\n";
    }
    expected += "oplog 6672\n"
                "oplog 7676\n"
                "state 820474657874\n"
                "text \"\\ud83d\\ude00!h\\u00e9llo\"\n"
                "container 2 1 0 3 0 0\n"
                "peer 0000000000000009\n"
                "peer 0000000000000102\n"
                "span 0 0 5 2\n"
                "span 1 0 0 5\n"
                "shallow 0\n";
    EXPECT_EQ(*printed, expected);
}

TEST(Snapshot, OurReaderTakesTheIndependentWritersBytes)
{
    if (!crdt_test::python_ready())
        WENDLE_MISSING("python3-xxhash or python3-lz4", "packages python3-xxhash and python3-lz4 (scripts/setup)");
    Snapshot const snapshot = sample();
    std::string json = "{\"oplog\": [";
    std::vector<std::pair<std::string, std::string>> log;
    for (ChangeBlock const& block : snapshot.blocks)
        log.push_back({ crdt::op_log_key(block.peer, 0), crdt::encode_block(block) });
    // A bulky entry gives the writer a large block too.
    ChangeBlock bulky = typed(0x0200, 0, 0, std::string(5000, 'q'), 5000);
    log.push_back({ crdt::op_log_key(0x0200, 0), crdt::encode_block(bulky) });
    log.push_back({ "vv", crdt::encode_version(snapshot.version) });
    log.push_back({ "fr", crdt::encode_frontiers(snapshot.frontiers) });
    // hex() puts spaces between bytes; the JSON carries the digits alone.
    auto plain_hex = [](std::string const& text) {
        std::string out = hex(text);
        out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
        return out;
    };
    for (size_t index = 0; index < log.size(); ++index)
        json += std::string(index ? ", " : "") + "[\"" + plain_hex(log[index].first) + "\", \""
            + plain_hex(log[index].second) + "\"]";
    json += "], \"state\": [[\"" + plain_hex(crdt::text_state_key()) + "\", \""
        + plain_hex(crdt::encode_text_state(*snapshot.state)) + "\"]]}";

    wendle_test::TempDir dir;
    auto const description = dir.write("snapshot.json", json);
    ASSERT_TRUE(crdt_test::page_bytes_tool("write " + crdt_test::shell_quoted(description.string()) + " "
        + crdt_test::shell_quoted((dir / "out").string())));
    std::string const written = dir.read("out");
    auto envelope = crdt::open_envelope(written);
    ASSERT_TRUE(envelope) << envelope.error().message();
    auto decoded = crdt::decode_snapshot(envelope->body);
    ASSERT_TRUE(decoded) << decoded.error().message();
    Snapshot expected = snapshot;
    // Peer 0x0200 sorts after 0x0102, so its block comes last. The version is left without that
    // peer, and the decoder has to return it as it was stored.
    expected.blocks.push_back(bulky);
    EXPECT_EQ(*decoded, expected);
}

} // namespace snapshot_tests
