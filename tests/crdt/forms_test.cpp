// The small byte forms: the envelope, version vectors, frontiers and cursors.
#include "crdt/cursor.hpp"
#include "crdt/envelope.hpp"
#include "crdt/version.hpp"

#include "python_tool.hpp"
#include "support/result_matchers.hpp"
#include "support/temp_dir.hpp"
#include "test_bytes.hpp"

#include "support/skips.hpp"
#include <gtest/gtest.h>

namespace forms_tests {

using crdt_test::bytes;
using crdt_test::hex;
using wendle_shared::ErrorKind;
using wendle_test::FailedWith;
using wendle_test::FailedWithKind;
using wendle_test::HoldsValue;

// An envelope is 4 bytes of “vexa”, 12 zero bytes, a 4-byte checksum at offset 16 and a 2-byte
// mode at offset 20, then the body. With no body that makes 4 + 12 + 4 + 2 = 22 bytes, the least
// that can be opened.
TEST(Envelope, TheEmptyUpdateIsTwentyTwoBytesWhoseChecksumCoversTheMode)
{
    std::string const empty = crdt::seal(crdt::Mode::Updates, "");
    ASSERT_EQ(empty.size(), 22u);
    EXPECT_EQ(empty.substr(0, 16), std::string("vexa") + std::string(12, '\0'));
    // The mode is stored most significant byte first, while the checksum before it is stored least
    // significant byte first.
    EXPECT_EQ(hex(empty.substr(20)), "00 04");
    // The sum runs from offset 20 to the end, so for an empty body it is taken over the two mode
    // bytes alone.
    uint32_t const sum = crdt::checksum(bytes({ 0x00, 0x04 }));
    EXPECT_EQ(
        empty.substr(16, 4), bytes({ int(sum & 0xFF), int(sum >> 8 & 0xFF), int(sum >> 16 & 0xFF), int(sum >> 24) }));

    auto opened = crdt::open_envelope(empty);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->mode, crdt::Mode::Updates);
    EXPECT_EQ(opened->body, "");
}

// Seal and open could share a mistake about the checksum and still agree with each other, so a
// Python tool reads the same bytes from files and reports the mode it finds.
TEST(Envelope, AnIndependentScriptRecomputesTheChecksum)
{
    if (!crdt_test::python_ready())
        WENDLE_MISSING("python3-xxhash or python3-lz4", "packages python3-xxhash and python3-lz4 (scripts/setup)");
    wendle_test::TempDir dir;
    std::string const updates = crdt::seal(crdt::Mode::Updates, "");
    std::string const snapshot = crdt::seal(crdt::Mode::Snapshot, "some body bytes");
    EXPECT_EQ(crdt_test::page_bytes_tool("envelope " + crdt_test::shell_quoted(dir.write("u", updates).string())),
        "mode 4\n");
    EXPECT_EQ(crdt_test::page_bytes_tool("envelope " + crdt_test::shell_quoted(dir.write("s", snapshot).string())),
        "mode 3\n");
    std::string damaged = snapshot;
    // This flips one bit in the body and keeps the stored sum, so the tool must give no mode at
    // all rather than “mode 3”.
    damaged.back() ^= 1;
    EXPECT_EQ(crdt_test::page_bytes_tool("envelope " + crdt_test::shell_quoted(dir.write("d", damaged).string())),
        std::nullopt);
}

TEST(Envelope, RefusesShortForeignOlderUnknownAndDamagedBytes)
{
    std::string const good = crdt::seal(crdt::Mode::Snapshot, "body");
    // Builds a body-less envelope with any mode and a matching checksum, so that a refusal below
    // comes from the mode and not from the sum.
    auto with_mode = [](uint16_t mode) {
        std::string bytes = "vexa" + std::string(12, '\0') + std::string(4, '\0');
        bytes.push_back(static_cast<char>(mode >> 8));
        bytes.push_back(static_cast<char>(mode));
        uint32_t const sum = crdt::checksum(std::string_view(bytes).substr(20));
        // The sum overwrites four placeholder zeros. It has to be computed after the mode is
        // appended, because it covers the mode.
        for (size_t index = 0; index < 4; ++index)
            bytes[16 + index] = static_cast<char>(sum >> (8 * index));
        return bytes;
    };
    // “good” has 26 bytes; 21 is one short of a whole header.
    EXPECT_THAT(crdt::open_envelope(good.substr(0, 21)),
        FailedWith(ErrorKind::InvalidData, "the page's data is too short: 21 bytes, where at least 22 are needed"));
    // The leading four bytes lie outside the checksum, so a wrong one has to be found by comparing
    // them, and the comparison is case-sensitive.
    std::string foreign = good;
    foreign[0] = 'V';
    EXPECT_THAT(crdt::open_envelope(foreign),
        FailedWith(ErrorKind::InvalidData, "these bytes aren't a page's data: they don't start with “vexa”"));
    EXPECT_THAT(crdt::open_envelope(with_mode(1)),
        FailedWith(ErrorKind::InvalidData, "the page's data is in an older form this program can't read (mode 1)"));
    EXPECT_THAT(crdt::open_envelope(with_mode(2)), FailedWithKind(ErrorKind::InvalidData));
    // Modes 0 and 5 lie just outside the range 1 to 4. Of those four, 1 and 2 are refused and 3
    // and 4 open.
    EXPECT_THAT(crdt::open_envelope(with_mode(0)),
        FailedWith(ErrorKind::InvalidData, "the page's data is of an unknown kind (mode 0)"));
    EXPECT_THAT(crdt::open_envelope(with_mode(5)), FailedWithKind(ErrorKind::InvalidData));
    // Opening succeeds with an empty body even for a snapshot, as the envelope doesn't look into
    // what it carries.
    EXPECT_TRUE(crdt::open_envelope(with_mode(3)));
    EXPECT_TRUE(crdt::open_envelope(with_mode(4)));

    // Any flipped bit from the checksum on is caught.
    for (size_t at = 16; at < good.size(); ++at) {
        // Offsets 16 to 19 hit the stored sum, 20 and 21 the mode, and 22 to 25 the body.
        for (int bit = 0; bit < 8; ++bit) {
            std::string flipped = good;
            flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
            EXPECT_FALSE(crdt::open_envelope(flipped)) << "offset " << at << " bit " << bit;
        }
    }
    // The loop above accepts any error; this pins the message a reader of a damaged page gets.
    std::string body_flip = good;
    body_flip.back() ^= 0x40;
    EXPECT_THAT(crdt::open_envelope(body_flip),
        FailedWith(ErrorKind::InvalidData, "the page's data is damaged: its checksum doesn't match"));
}

// A version is a count, then a peer and a counter for each entry. The counter is zigzag-coded, so
// 3 is written as 06, and a version without peers is the single count byte 00.
TEST(VersionVector, BytesOfOnePeerAndOfNone)
{
    crdt::VersionVector version;
    EXPECT_EQ(hex(crdt::encode_version(version)), "00");
    version.set(1, 3);
    EXPECT_EQ(hex(crdt::encode_version(version)), "01 01 06");
    EXPECT_THAT(crdt::decode_version(bytes({ 0x01, 0x01, 0x06 })), HoldsValue(version));
    EXPECT_THAT(crdt::decode_version(bytes({ 0x00 })), HoldsValue(crdt::VersionVector {}));
}

TEST(VersionVector, EntryOrderDoesNotMatterAndTheLaterEntryForAPeerWins)
{
    crdt::VersionVector expected;
    expected.set(7, 2);
    expected.set(300, 9);
    // Peer 7 with counter 2 is 07 04. Peer 300 takes two bytes, AC 02 (0x2C + 2 * 128), and its
    // counter 9 becomes 12.
    std::string const one = bytes({ 0x02, 0x07, 0x04, 0xAC, 0x02, 0x12 });
    std::string const other = bytes({ 0x02, 0xAC, 0x02, 0x12, 0x07, 0x04 });
    EXPECT_THAT(crdt::decode_version(one), HoldsValue(expected));
    EXPECT_THAT(crdt::decode_version(other), HoldsValue(expected));
    // Our own bytes list peers in ascending order.
    EXPECT_EQ(crdt::encode_version(expected), one);

    // Two entries for peer 7: the later in the bytes, not the larger counter.
    crdt::VersionVector later;
    // The bytes below give peer 7 the counter 5 (0A) and then 1 (02), so 1 must remain.
    later.set(7, 1);
    EXPECT_THAT(crdt::decode_version(bytes({ 0x02, 0x07, 0x0A, 0x07, 0x02 })), HoldsValue(later));
    // Bytes after the last entry are ignored.
    EXPECT_THAT(crdt::decode_version(bytes({ 0x01, 0x07, 0x02, 0xFF, 0xFF })), HoldsValue(later));

    // No bytes at all is an error, unlike a count of zero. The next two promise more entries than
    // follow: two with one present, then 33554431 with none.
    EXPECT_THAT(crdt::decode_version(""), FailedWithKind(ErrorKind::InvalidData));
    EXPECT_THAT(crdt::decode_version(bytes({ 0x02, 0x07, 0x02 })), FailedWithKind(ErrorKind::InvalidData));
    EXPECT_THAT(crdt::decode_version(bytes({ 0xFF, 0xFF, 0xFF, 0x0F })), FailedWithKind(ErrorKind::InvalidData));
}

TEST(Frontiers, WrittenInAscendingPeerAndCounterOrder)
{
    // Given out of order on purpose. Peer 2 appears twice and both entries are kept, where a
    // version vector would hold one counter per peer. Counters are zigzag-coded here too: 3, 5 and
    // 1 become 06, 0a and 02.
    crdt::Frontiers const frontiers = { { 9, 1 }, { 2, 5 }, { 2, 3 } };
    std::string const encoded = crdt::encode_frontiers(frontiers);
    EXPECT_EQ(hex(encoded), "03 02 06 02 0a 09 02");
    EXPECT_THAT(crdt::decode_frontiers(encoded), HoldsValue(crdt::Frontiers { { 2, 3 }, { 2, 5 }, { 9, 1 } }));
    EXPECT_THAT(crdt::decode_frontiers(bytes({ 0x00 })), HoldsValue(crdt::Frontiers {}));
}

// The bytes are 0 for no character, then the container (0, the length 4, “text” and a type byte
// 0), then the side and the position, both 0.
TEST(Cursor, TheEmptyPageCursorIsTenBytes)
{
    crdt::Cursor const empty;
    std::string const encoded = crdt::encode_cursor(empty);
    EXPECT_EQ(encoded, bytes({ 0, 0, 4, 't', 'e', 'x', 't', 0, 0, 0 }));
    EXPECT_THAT(crdt::decode_cursor(encoded), HoldsValue(empty));
}

TEST(Cursor, RoundTripsACharacterSideAndPosition)
{
    crdt::Cursor cursor;
    cursor.id = crdt::ID { 7, 2 };
    cursor.side = crdt::Side::Right;
    cursor.origin = 5;
    std::string const encoded = crdt::encode_cursor(cursor);
    // 01 says a character follows: peer 07 and counter 2 as 04. After the container come the side
    // 02 and the position 05, which is a plain number; zigzag would have made it 0a.
    EXPECT_EQ(hex(encoded), "01 07 04 00 04 74 65 78 74 00 02 05");
    EXPECT_THAT(crdt::decode_cursor(encoded), HoldsValue(cursor));

    crdt::Cursor other;
    // A container known by an id instead of a name. Its counter is negative, which has to survive
    // the round trip.
    other.container = crdt::CursorContainer { false, "", { 3, -1 }, crdt::CursorType::List };
    EXPECT_THAT(crdt::decode_cursor(crdt::encode_cursor(other)), HoldsValue(other));
}

// An unknown container type is still a readable cursor that keeps its number, and callers ask
// is_known before relying on it. An unknown side isn't tolerated in the same way: 3 is refused.
TEST(Cursor, TypeBytesFromFiveOnAreUnknownKinds)
{
    for (int type = 0; type < 8; ++type) {
        std::string const encoded = bytes({ 0, 0, 4, 't', 'e', 'x', 't', type, 1, 0 });
        auto cursor = crdt::decode_cursor(encoded);
        ASSERT_TRUE(cursor) << type;
        EXPECT_EQ(static_cast<int>(cursor->container.type), type);
        EXPECT_EQ(crdt::is_known(cursor->container.type), type < 5) << type;
    }
    EXPECT_THAT(
        crdt::decode_cursor(bytes({ 0, 0, 4, 't', 'e', 'x', 't', 0, 3, 0 })), FailedWithKind(ErrorKind::InvalidData));
    // The first byte tells whether a character is present, so 2 is neither answer. The cursor
    // after it ends two letters into a four-letter name.
    EXPECT_THAT(crdt::decode_cursor(bytes({ 2 })), FailedWithKind(ErrorKind::InvalidData));
    EXPECT_THAT(crdt::decode_cursor(bytes({ 0, 0, 4, 't', 'e' })), FailedWithKind(ErrorKind::InvalidData));
}

} // namespace forms_tests
