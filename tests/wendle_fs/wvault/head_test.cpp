/*
 * Pins the 4096-byte head at the front of a vault file: where each field lies, that parsing gives
 * back what was written, and which heads are refused and why. `sample` fills the fields with
 * distinct runs of bytes, `to_bytes` lays them out, and the tests compare fixed offsets or edit
 * the bytes before `Head::parse`. An edit that should get past the checksum needs `fix_checksum`
 * after it, or the head may be refused as damaged instead.
 */
#include "wendle_fs/wvault/head.hpp"

#include "support/result_matchers.hpp"
#include "wendle_shared/hash.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace head_tests {

using namespace wendle_fs::wvault;
using wendle_shared::ErrorKind;
using wendle_test::FailedWith;
using wendle_test::IsOk;

// Counting up from a start of its own gives a field bytes that show where they came from: a shift
// by one or two swapped fields changes the hex.
template<size_t N> std::array<uint8_t, N> filled(uint8_t first)
{
    std::array<uint8_t, N> out {};
    for (size_t i = 0; i < N; ++i)
        out[i] = static_cast<uint8_t>(first + i);
    return out;
}

Head sample()
{
    Head head;
    head.uuid = filled<16>(0x10);
    head.kdf = { .memory = 0x00040000, .passes = 3, .lanes = 4, .kind = 1 };
    head.salt = filled<16>(0x30);
    head.wrapped_key = filled<72>(0x40);
    head.kept_key = filled<72>(0x90);
    head.writer = filled<16>(0xE0);
    head.nonce = filled<24>(0xA0);
    // No two bytes of this number are alike, so a wrong byte order or width can't pass.
    head.body_len = 0x0102030405060708;
    head.generation = 0x1122334455667788;
    // The lowest and highest of the 16 bits, so a flag this code has no name for is carried along
    // too.
    head.flags = 0x8001;
    return head;
}

std::string hex(std::string_view bytes, size_t at, size_t count)
{
    std::string out;
    char buffer[4];
    for (size_t i = 0; i < count; ++i) {
        // Without the cast a signed char above 0x7F would widen to a negative int and print as
        // "ffffffa0", cut to fit the buffer. Four bytes hold the two digits and the closing zero.
        std::snprintf(buffer, sizeof buffer, "%02x", static_cast<uint8_t>(bytes[at + i]));
        out += buffer;
    }
    return out;
}

// Sums the bytes before `at` and stores the result there, low byte first, so the sum never covers
// itself. `at` is 260 for a version 2 head and 236 for version 1. It has to run after the edits it
// should cover.
void fix_checksum(std::string& bytes, size_t at)
{
    uint64_t sum = wendle_shared::hash::fnv1a_64(std::string_view(bytes).substr(0, at));
    for (size_t i = 0; i < 8; ++i)
        bytes[at + i] = static_cast<char>(sum >> (8 * i));
}

TEST(Head, WritesEveryFieldAtItsOffset)
{
    std::string bytes = sample().to_bytes();
    ASSERT_EQ(bytes.size(), 4096u);
    EXPECT_EQ(hex(bytes, 0, 8), "77656e646c650076");
    EXPECT_EQ(hex(bytes, 8, 2), "0200");
    EXPECT_EQ(hex(bytes, 10, 2), "0180");
    EXPECT_EQ(hex(bytes, 12, 16), "101112131415161718191a1b1c1d1e1f");
    EXPECT_EQ(hex(bytes, 28, 4), "01000000") << "kind, then three reserved zero bytes";
    EXPECT_EQ(hex(bytes, 32, 12),
        "00000400"
        "03000000"
        "04000000");
    EXPECT_EQ(hex(bytes, 44, 16), "303132333435363738393a3b3c3d3e3f");
    // The two 72-byte slots are checked at both ends: the first runs from 60 to 131 and ends in
    // 0x40 + 71 = 0x87, and the second starts right after it at 132.
    EXPECT_EQ(hex(bytes, 60, 2), "4041");
    EXPECT_EQ(hex(bytes, 130, 2), "8687");
    EXPECT_EQ(hex(bytes, 132, 2), "9091");
    EXPECT_EQ(hex(bytes, 202, 2), "d6d7");
    EXPECT_EQ(hex(bytes, 204, 24), "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7");
    EXPECT_EQ(hex(bytes, 228, 8), "0807060504030201");
    EXPECT_EQ(hex(bytes, 236, 8), "8877665544332211");
    EXPECT_EQ(hex(bytes, 244, 16), "e0e1e2e3e4e5e6e7e8e9eaebecedeeef");
    // The sum covers 0 to 259, ending with the writer's 16 bytes at 244, and is stored directly
    // behind them.
    uint64_t sum = wendle_shared::hash::fnv1a_64(std::string_view(bytes).substr(0, 260));
    uint64_t stored = 0;
    for (size_t i = 0; i < 8; ++i)
        stored |= uint64_t(uint8_t(bytes[260 + i])) << (8 * i);
    EXPECT_EQ(stored, sum);
    EXPECT_EQ(bytes.find_first_not_of('\0', 268), std::string::npos) << "padding to 4096 is zero";
}

TEST(Head, ReadsBackWhatItWrote)
{
    Head head = sample();
    // A real file goes on with its body, so parsing must take the first 4096 bytes and leave the
    // rest alone.
    std::string file = head.to_bytes() + "body bytes follow";
    auto read = Head::parse(file);
    ASSERT_THAT(read, IsOk());
    EXPECT_EQ(*read, head);
    EXPECT_EQ(read->flags, 0x8001) << "bits other than the plugins flag survive";
    EXPECT_TRUE(read->key_kept());
    // A kept slot of zeros means that no key is kept.
    head.kept_key = {};
    EXPECT_FALSE(head.key_kept());
}

TEST(Head, ReadsAVersionOneHead)
{
    std::string bytes = sample().to_bytes();
    bytes[8] = 1;
    // The short layout: the checksum of bytes 0 to 235 sits where the generation now is.
    std::fill(bytes.begin() + 236, bytes.end(), '\0');
    // Comes after the version byte is changed, since the sum covers it.
    fix_checksum(bytes, 236);
    auto read = Head::parse(bytes);
    ASSERT_THAT(read, IsOk());
    EXPECT_EQ(read->version, 1);
    // Version 1 has its checksum at 236, so those bytes must not be read as a generation; it and
    // the writer stay at their empty values.
    EXPECT_EQ(read->generation, 0u);
    EXPECT_EQ(read->writer, Id {});
    // Both fields lie before 236, where the two layouts agree.
    EXPECT_EQ(read->body_len, sample().body_len);
    EXPECT_EQ(read->nonce, sample().nonce);
}

TEST(Head, RefusesWhatIsNotAGoodHead)
{
    std::string good = sample().to_bytes();
    std::string wrong_magic = good;
    wrong_magic[6] = 'x';
    std::string later = good;
    later[8] = 3;
    // With the sum mended, the version is all that is left to refuse.
    fix_checksum(later, 260);
    std::string much_later = good;
    // 0x34 then 0x12 is 0x1234, or 4660, which needs both version bytes read. The checksum is left
    // stale, and the version message is still expected: the version is judged first, since a later
    // layout may keep its sum elsewhere.
    much_later[8] = char(0x34);
    much_later[9] = char(0x12);
    std::string damaged = good;
    // 259 is the last byte the sum covers, and 267 below is the last byte of the sum itself.
    damaged[259] ^= 1;
    std::string damaged_checksum = good;
    damaged_checksum[267] ^= 1;
    std::string old_damaged = good;
    old_damaged[8] = 1;
    // Mended first and damaged after, so the flipped bit at 200 is the only thing wrong with an
    // otherwise good version 1 head.
    fix_checksum(old_damaged, 236);
    old_damaged[200] ^= 1;
    struct Case {
        char const* name;
        std::string bytes;
        char const* text;
    };
    Case const cases[] = {
        { "empty", "", "it stops after 0 bytes, before a vault's head is through" },
        { "one byte short", good.substr(0, 4095), "it stops after 4095 bytes, before a vault's head is through" },
        { "wrong magic", wrong_magic, "it isn't a wendle vault" },
        { "version 3", later, "it was written by a later wendle (vault version 3); this one reads up to 2" },
        { "version 4660", much_later, "it was written by a later wendle (vault version 4660); this one reads up to 2" },
        { "byte 259 changed", damaged, "its head is damaged" },
        { "checksum changed", damaged_checksum, "its head is damaged" },
        { "version 1 head changed", old_damaged, "its head is damaged" },
    };
    for (auto const& item : cases)
        EXPECT_THAT(Head::parse(item.bytes), FailedWith(ErrorKind::Other, item.text)) << item.name;

    // The padding is outside the checksum: the head reads, and only the seal
    // over all 4096 bytes notices.
    std::string padding = good;
    // 268 is the first byte behind the checksum and 4095 the last of the head.
    padding[268] = 1;
    padding[4095] = 1;
    EXPECT_THAT(Head::parse(padding), IsOk());
}

} // namespace head_tests
