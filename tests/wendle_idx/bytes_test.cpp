/*
 * Checks the byte codec in both directions: put_uint, put_str and Pool::write_to append to a byte
 * vector, and Reader takes the same bytes back from the front. Each successful read moves the
 * Reader on, so at_end() after the last one shows that nothing was left over. Truncated or
 * malformed input comes back as std::nullopt. The same varint carries plain numbers, text lengths
 * and pool counts, so the text and pool tests rest on the varint ones.
 */
#include "wendle_idx/bytes.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace bytes_tests {

using namespace wendle_idx::bytes;
using testing::ElementsAre;

struct VarintCase {
    char const* name;
    uint64_t value;
    Bytes encoded;
};

// The leading one bits of the first byte count the bytes that follow; its remaining bits are the
// top of the value, and the following bytes hold the rest, lowest first. So 300 is 0x81 0x2C: one
// byte follows, 1 * 256 + 44. Lengths one to eight hold seven bits per byte, up to 56; the ninth
// byte takes the range to the full 64.
std::vector<VarintCase> const VARINTS = {
    { "zero", 0, { 0x00 } },
    { "largest_one_byte", 127, { 0x7F } },
    { "smallest_two_bytes", 128, { 0x80, 0x80 } },
    { "three_hundred", 300, { 0x81, 0x2C } },
    { "largest_two_bytes", 16383, { 0xBF, 0xFF } },
    { "smallest_three_bytes", 16384, { 0xC0, 0x00, 0x40 } },
    { "largest_three_bytes", 2097151, { 0xDF, 0xFF, 0xFF } },
    { "smallest_four_bytes", 2097152, { 0xE0, 0x00, 0x00, 0x20 } },
    { "two_to_35", uint64_t(1) << 35, { 0xF8, 0, 0, 0, 0, 0x08 } },
    { "below_two_to_56", (uint64_t(1) << 56) - 1, { 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF } },
    { "two_to_56", uint64_t(1) << 56, { 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x01 } },
    { "largest", UINT64_MAX, { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF } },
};

class Varint : public testing::TestWithParam<VarintCase> { };

TEST_P(Varint, WritesShortestFormAndReadsItBack)
{
    auto const& item = GetParam();
    Bytes out;
    put_uint(out, item.value);
    EXPECT_EQ(out, item.encoded);

    Reader reader(out);
    EXPECT_EQ(reader.uint(), item.value);
    EXPECT_TRUE(reader.at_end());

    // Any cut of the encoding is refused rather than read past its end.
    for (size_t cut = 0; cut < out.size(); ++cut) {
        Reader short_reader(View(out).first(cut));
        EXPECT_EQ(short_reader.uint(), std::nullopt) << "cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Bytes, Varint, testing::ValuesIn(VARINTS), [](auto const& info) { return info.param.name; });

TEST(VarintRead, AcceptsLongerFormsThanNeeded)
{
    Bytes padded = { 0x80, 0x05 };
    Reader reader(padded);
    EXPECT_EQ(reader.uint(), 5u);
    Bytes nine = { 0xFF, 5, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ(Reader(nine).uint(), 5u);
}

TEST(VarintRead, RoundTripsRandomValuesOfEveryWidth)
{
    std::mt19937_64 random(7);
    Bytes out;
    std::vector<uint64_t> values;
    for (int bits = 0; bits <= 64; ++bits) {
        for (int i = 0; i < 20; ++i) {
            // Shifting a 64-bit value by 64 is undefined, so the full width skips the mask. At 0
            // bits the mask is 0, which gives the value 0.
            uint64_t value = bits == 64 ? random() : random() & ((uint64_t(1) << bits) - 1);
            values.push_back(value);
            put_uint(out, value);
        }
    }
    Reader reader(out);
    // The values lie back to back, so one wrong length would make later reads start in the middle
    // of a value; ASSERT stops at the first.
    for (uint64_t value : values)
        ASSERT_EQ(reader.uint(), value);
    EXPECT_TRUE(reader.at_end());
}

TEST(ReaderStr, ReadsTextsAndRefusesBadOnes)
{
    Bytes good;
    put_str(good, "héllo");
    put_str(good, "");
    Reader reader(good);
    EXPECT_EQ(reader.str(), "héllo");
    EXPECT_EQ(reader.str(), "");
    EXPECT_TRUE(reader.at_end());

    Bytes past_end = { 0x05, 'a', 'b' };
    EXPECT_EQ(Reader(past_end).str(), std::nullopt);
    // The length fits, but 0xC3 opens a two-byte UTF-8 sequence that 0x28 cannot continue.
    Bytes not_utf8 = { 0x02, 0xC3, 0x28 };
    EXPECT_EQ(Reader(not_utf8).str(), std::nullopt);
    // A length near 2^64 must not wrap a bounds check around.
    Bytes huge = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a' };
    EXPECT_EQ(Reader(huge).str(), std::nullopt);
}

TEST(ReaderPool, ReadsNoMoreTextsThanBytesLeft)
{
    // Count 10 with three zero-length texts left: three empty texts.
    Bytes short_pool = { 0x0A, 0x00, 0x00, 0x00 };
    Reader reader(short_pool);
    auto pool = reader.pool();
    ASSERT_TRUE(pool);
    EXPECT_THAT(*pool, ElementsAre("", "", ""));

    // A count near 2^64 reads as many texts as bytes are left, with no
    // allocation sized by the count; a text that then fails fails the pool.
    Bytes huge_count;
    put_uint(huge_count, UINT64_MAX);
    huge_count.insert(huge_count.end(), { 0x00, 0x00 });
    auto two = Reader(huge_count).pool();
    ASSERT_TRUE(two);
    EXPECT_THAT(*two, ElementsAre("", ""));
    // Keeps the nine count bytes alone. put_str then adds two bytes, so two texts are tried: "x"
    // uses up both, and the second finds no length byte.
    huge_count.resize(9);
    put_str(huge_count, "x");
    EXPECT_EQ(Reader(huge_count).pool(), std::nullopt);

    Bytes bad_text = { 0x02, 0x01, 'a', 0x01, 0xFF };
    EXPECT_EQ(Reader(bad_text).pool(), std::nullopt);
}

TEST(PoolIntern, NumbersTextsInFirstSeenOrderAndWritesThem)
{
    Pool pool;
    EXPECT_EQ(pool.intern("b"), 0u);
    EXPECT_EQ(pool.intern("a"), 1u);
    EXPECT_EQ(pool.intern("b"), 0u);
    EXPECT_EQ(pool.intern(""), 2u);
    Bytes out;
    pool.write_to(out);
    EXPECT_EQ(out, (Bytes { 0x03, 0x01, 'b', 0x01, 'a', 0x00 }));
    auto read = Reader(out).pool();
    ASSERT_TRUE(read);
    EXPECT_THAT(*read, ElementsAre("b", "a", ""));
}

} // namespace bytes_tests
