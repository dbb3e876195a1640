/*
 * Pins the exact bytes of the number, text and column encodings that larger page forms are built
 * from, then reads them back. A Writer appends to a buffer and a Reader consumes it from the
 * front, so many tests also check that nothing is left over. Columns come in four kinds:
 * run-length, delta, boolean and delta-of-delta. Comparing bytes as well as round trips matters
 * because a writer and reader changed together would still agree while no longer reading stored
 * data. Bad input must give InvalidData, including short input that claims a huge number of rows.
 */
#include "crdt/bytes.hpp"
#include "crdt/columns.hpp"

#include "support/result_matchers.hpp"
#include "test_bytes.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace primitives_tests {

using crdt::Int128;
using crdt::Reader;
using crdt::Writer;
using crdt_test::bytes;
using crdt_test::hex;
using wendle_shared::ErrorKind;
using wendle_test::FailedWithKind;
using wendle_test::HoldsValue;

constexpr uint64_t U64_MAX = std::numeric_limits<uint64_t>::max();
constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();
constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();

// Each byte carries seven bits, and its top bit says that another follows. 300 is 0b10'0101100:
// the low group 0x2C with the top bit set is ac, and the remaining 2 is 02. The largest 64-bit
// number needs ten bytes, nine groups making 63 bits and a last byte of 01.
TEST(Varint, WritesSevenBitGroupsLeastSignificantFirst)
{
    struct Case {
        uint64_t value;
        char const* expected;
    };
    Case const cases[] = {
        { 0, "00" },
        { 127, "7f" },
        { 128, "80 01" },
        { 300, "ac 02" },
        { 0xFFFFFFFFull, "ff ff ff ff 0f" },
        { U64_MAX, "ff ff ff ff ff ff ff ff ff 01" },
    };
    for (Case const& c : cases) {
        Writer out;
        out.varint(c.value);
        EXPECT_EQ(hex(out.out()), c.expected) << c.value;
        Reader in(out.out());
        EXPECT_THAT(in.varint(), HoldsValue(c.value));
        EXPECT_TRUE(in.at_end());
    }
}

// The tenth byte has room for bit 63 alone, so 02 there would be bit 64. The eleven-byte form
// would add up to 0 but is refused for its length, and the cut-off one ends on a byte that
// promises another.
TEST(Varint, RefusesLongOverflowingAndCutOffNumbers)
{
    struct Case {
        char const* name;
        std::string bytes;
    };
    Case const cases[] = {
        { "eleven bytes", bytes({ 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00 }) },
        { "tenth byte past 64 bits", bytes({ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02 }) },
        { "cut off", bytes({ 0x80, 0x80 }) },
        { "nothing", "" },
    };
    for (Case const& c : cases) {
        Reader in(c.bytes);
        EXPECT_THAT(in.varint(), FailedWithKind(ErrorKind::InvalidData)) << c.name;
    }
    // A 32-bit read refuses a 64-bit value rather than cutting it.
    Writer out;
    // 2^32 is the smallest value that doesn't fit 32 bits; as a varint it is well formed.
    out.varint(uint64_t { 1 } << 32);
    Reader in(out.out());
    EXPECT_THAT(in.varint32(), FailedWithKind(ErrorKind::InvalidData));
}

TEST(Varint, ZigzagMapsSmallMagnitudesOfEitherSignToSmallNumbers)
{
    // The position in this list is the expected code: 0, -1, 1, -2 map to 0, 1, 2, 3. The 32-, 64-
    // and 128-bit versions must agree on it.
    int64_t const values[] = { 0, -1, 1, -2 };
    for (uint64_t expected = 0; expected < 4; ++expected) {
        int64_t const value = values[expected];
        EXPECT_EQ(crdt::zigzag(static_cast<int32_t>(value)), expected);
        EXPECT_EQ(crdt::zigzag(value), expected);
        EXPECT_EQ(crdt::zigzag(static_cast<Int128>(value)), static_cast<crdt::UInt128>(expected));
        EXPECT_EQ(crdt::unzigzag(static_cast<uint32_t>(expected)), value);
        EXPECT_EQ(crdt::unzigzag(expected), value);
        EXPECT_TRUE(crdt::unzigzag(static_cast<crdt::UInt128>(expected)) == value);
    }
    // The ends of each width round-trip.
    EXPECT_EQ(crdt::unzigzag(crdt::zigzag(std::numeric_limits<int32_t>::min())), std::numeric_limits<int32_t>::min());
    // I64_MIN maps to 2^64 - 1 and I64_MAX to 2^64 - 2, so the codes fill the unsigned range and
    // leave no spare bit for careless signed arithmetic.
    EXPECT_EQ(crdt::unzigzag(crdt::zigzag(I64_MIN)), I64_MIN);
    EXPECT_EQ(crdt::unzigzag(crdt::zigzag(I64_MAX)), I64_MAX);
    // The lowest 128-bit number, whose zigzag form has all 128 bits set.
    Int128 const low = static_cast<Int128>(1) << 127;
    EXPECT_TRUE(crdt::unzigzag(crdt::zigzag(low)) == low);
    Writer out;
    out.svarint128(low);
    Reader in(out.out());
    auto back = in.svarint128();
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == low);
}

TEST(Primitives, OptionsAndTexts)
{
    // The byte strings are named variables so that they outlive the readers made from them.
    std::string const absent_bytes = bytes({ 0 });
    Reader absent(absent_bytes);
    EXPECT_THAT(absent.option(), HoldsValue(false));
    std::string const present_bytes = bytes({ 1 });
    Reader present(present_bytes);
    EXPECT_THAT(present.option(), HoldsValue(true));
    // An option byte is 0 or 1; another value is an error and doesn't count as present.
    std::string const other_bytes = bytes({ 2 });
    Reader other(other_bytes);
    EXPECT_THAT(other.option(), FailedWithKind(ErrorKind::InvalidData));

    Writer out;
    out.text("h\xC3\xA9");
    // The length in front counts bytes: “hé” has two characters but three bytes.
    EXPECT_EQ(hex(out.out()), "03 68 c3 a9");
    Reader text(out.out());
    EXPECT_THAT(text.text(), HoldsValue(std::string_view("h\xC3\xA9")));
    // C3 opens a two-byte sequence and 28 can't continue it, so the length is right and the UTF-8
    // isn't.
    std::string const invalid_bytes = bytes({ 2, 0xC3, 0x28 });
    Reader invalid(invalid_bytes);
    EXPECT_THAT(invalid.text(), FailedWithKind(ErrorKind::InvalidData));
    std::string const past_bytes = bytes({ 5, 'a' });
    Reader past(past_bytes);
    EXPECT_THAT(past.text(), FailedWithKind(ErrorKind::InvalidData));
}

std::string written_unsigned(std::vector<uint64_t> const& values)
{
    Writer out;
    crdt::column::write_unsigned(out, values);
    return out.take();
}

TEST(RunLengthColumn, WritesRunsAndLiteralSegments)
{
    // Heads are zigzag numbers. 06 is +3, a run of three 5s; 01 is -1, one literal value 1; 04 is
    // +2, a run of two 2s. Below, 05 is -3, three literals.
    EXPECT_EQ(hex(written_unsigned({ 5, 5, 5, 1, 2, 2 })), "06 05 01 01 04 02");
    EXPECT_EQ(hex(written_unsigned({ 1, 2, 3 })), "05 01 02 03");
    // An empty column has no bytes at all, not even a count.
    EXPECT_EQ(written_unsigned({}), "");

    // Readers take any mix: runs of one, literals of equal values.
    std::string const mixed = bytes({ 0x02, 0x05, 0x03, 0x05, 0x05, 0x06, 0x01 });
    crdt::column::RunReader<uint64_t> in(mixed, 10);
    std::vector<uint64_t> values;
    while (!in.at_end())
        values.push_back(in.next().value());
    EXPECT_EQ(values, (std::vector<uint64_t> { 5, 5, 5, 1, 1, 1 }));
}

TEST(RunLengthColumn, RefusesRunsLongerThanTheColumnCanHold)
{
    Writer out;
    // Ten bytes that claim 2^60 values. Both the limit of 1000 and the requested count of 3 must
    // stop them.
    out.svarint(int64_t { 1 } << 60);
    out.varint(uint64_t { 7 });
    std::vector<uint64_t> values;
    crdt::column::RunReader<uint64_t> all(out.out(), 1000);
    EXPECT_THAT(all.next(), FailedWithKind(ErrorKind::InvalidData));
    Reader counted(out.out());
    EXPECT_THAT(crdt::column::read_unsigned(counted, 3, values), FailedWithKind(ErrorKind::InvalidData));
    // A literal segment can't claim more values than bytes remain.
    std::string const literal_bytes = bytes({ 0x7F, 0x01 });
    crdt::column::RunReader<uint64_t> literal(literal_bytes, 1000);
    EXPECT_THAT(literal.next(), FailedWithKind(ErrorKind::InvalidData));
    // The refused counted read must not leave values behind in the caller's vector.
    EXPECT_TRUE(values.empty());
}

// The step from I64_MAX to I64_MIN is -(2^64 - 1), which doesn't fit in 64 signed bits; hence the
// wider differences. The first value is stored as its difference from 0.
TEST(DeltaColumn, StoresDifferencesAsSigned128BitNumbers)
{
    std::vector<int64_t> const values = { 3, 4, 5, 6, 2, I64_MAX, I64_MIN, 0 };
    Writer out;
    crdt::column::write_delta(out, values);
    // 3, then a run of three 1s.
    EXPECT_EQ(hex(out.out().substr(0, 4)), "01 06 06 02");
    Reader in(out.out());
    std::vector<int64_t> back;
    ASSERT_THAT(crdt::column::read_delta_all(in, 100, I64_MIN, I64_MAX, back), wendle_test::IsOk());
    EXPECT_EQ(back, values);

    // A value outside the column's type is an error, not a wrapped number.
    Reader narrow(out.out());
    back.clear();
    // 3, 4, 5, 6 and 2 lie within the given range of 0 to 2^32 - 1; I64_MAX is the first that
    // doesn't.
    EXPECT_THAT(crdt::column::read_delta_all(narrow, 100, 0, 0xFFFFFFFF, back), FailedWithKind(ErrorKind::InvalidData));
}

TEST(BooleanColumn, AlternatesRunsStartingWithFalse)
{
    Writer out;
    std::vector<uint8_t> const values = { 1, 1, 0 };
    crdt::column::write_bools(out, values);
    // No false, two trues, one false. A column starting with true needs the leading 00, and the
    // counts are plain numbers: in zigzag form the two would be 04.
    EXPECT_EQ(hex(out.out()), "00 02 01");
    Reader in(out.out());
    std::vector<uint8_t> back;
    ASSERT_THAT(crdt::column::read_bools(in, 3, back), wendle_test::IsOk());
    EXPECT_EQ(back, values);

    Writer empty;
    crdt::column::write_bools(empty, {});
    EXPECT_EQ(empty.out(), "");
}

std::string written_dod(std::vector<int64_t> const& values)
{
    Writer out;
    crdt::column::write_dod(out, values);
    return out.take();
}

std::vector<int64_t> read_dod(std::string const& bytes, size_t count)
{
    Reader in(bytes);
    std::vector<int64_t> values;
    auto read = crdt::column::read_dod(in, count, values);
    EXPECT_THAT(read, wendle_test::IsOk());
    // Checks that reading `count` values also uses up the padding bits of the last byte.
    EXPECT_TRUE(in.at_end());
    return values;
}

TEST(DeltaOfDeltaColumn, WritesPrefixCodesMostSignificantBitFirst)
{
    // 01 says there is a first value, 14 is 10 in zigzag form, and 03 is the number of bits used
    // in the last byte. The differences 1, 1, 2 change by 1, 0, 1. A change of 0 is the bit 0; a
    // change of 1 is the prefix 10 and then 1 + 63 in seven bits. Together that is 9 + 1 + 9 = 19
    // bits, a0 28 00, with 19 % 8 = 3.
    EXPECT_EQ(hex(written_dod({ 10, 11, 12, 14 })), "01 14 03 a0 28 00");
    // With no first value the column is still two bytes. A single value has no codes after it, so
    // its bit count is 0.
    EXPECT_EQ(hex(written_dod({})), "00 00");
    EXPECT_EQ(hex(written_dod({ 7 })), "01 0e 00");
    EXPECT_EQ(read_dod(written_dod({ 10, 11, 12, 14 }), 4), (std::vector<int64_t> { 10, 11, 12, 14 }));
}

// After a code's prefix come 7, 9, 12, 21 or 64 bits. A field of n bits below 64 covers -(2^(n-1)
// - 1) to 2^(n-1), so seven bits hold -63 to 64, one more above zero than below.
TEST(DeltaOfDeltaColumn, EveryCodeRoundTripsAtBothEndsOfItsRange)
{
    struct Case {
        int64_t dod;
        size_t bits;
    };
    // Each range's ends and the first values past them; the bits include the
    // code's prefix.
    Case const cases[] = {
        { 0, 1 },
        { -63, 9 },
        { 64, 9 },
        { -64, 12 },
        { 65, 12 },
        { -255, 12 },
        { 256, 12 },
        { -256, 16 },
        { 257, 16 },
        { -2047, 16 },
        { 2048, 16 },
        { -2048, 26 },
        { 2049, 26 },
        { -1048575, 26 },
        { 1048576, 26 },
        { -1048576, 69 },
        { 1048577, 69 },
    };
    for (Case const& c : cases) {
        // With the previous difference 0, the second value's dod is its
        // difference from the first.
        std::vector<int64_t> const values = { 1000, 1000 + c.dod };
        std::string const encoded = written_dod(values);
        // Four bytes come before the codes: the presence byte, two for 1000 (2000 in zigzag form)
        // and the bit count, which is why the count is at index 3.
        size_t const stream = encoded.size() - 3 - (encoded[1] == 0 ? 0 : 1);
        EXPECT_EQ(stream, (c.bits + 7) / 8) << c.dod;
        // A full last byte is written as 8, not 0: the 16-bit code gives 8 and the 9-bit code
        // gives 1. Zero is kept for a column without codes.
        EXPECT_EQ(static_cast<uint8_t>(encoded[3]), c.bits % 8 == 0 ? 8 : c.bits % 8) << c.dod;
        EXPECT_EQ(read_dod(encoded, 2), values) << c.dod;
    }
}

// Differences are taken modulo 2^64. From I64_MIN to I64_MAX the step is 2^64 - 1, which wraps to
// -1, and adding it back with the same wrapping restores the value exactly.
TEST(DeltaOfDeltaColumn, SixtyFourBitNeighboursWrapExactly)
{
    std::vector<std::vector<int64_t>> const cases = {
        { I64_MIN, I64_MAX },
        { I64_MAX, I64_MIN, I64_MAX },
        { 0, I64_MAX, I64_MIN + 1, -1 },
        { I64_MIN, I64_MIN + 1, I64_MAX - 1, I64_MAX },
    };
    for (auto const& values : cases) {
        std::string const encoded = written_dod(values);
        EXPECT_EQ(read_dod(encoded, values.size()), values);
    }
    // dod of I64_MAX takes the 64-bit code: 5 + 64 bits.
    std::string const widest = written_dod({ 0, I64_MAX });
    // The first value 0 takes one byte, so the bit count is at index 2 here; 69 % 8 is 5.
    EXPECT_EQ(static_cast<uint8_t>(widest[2]), 69 % 8);
}

TEST(DeltaOfDeltaColumn, RefusesMoreCodesThanBitsOrAWrongBitCount)
{
    std::vector<int64_t> values;
    // One byte with all 8 bits used can hold at most eight one-bit codes, nine values with the
    // first, and 20 are asked for.
    std::string const too_many_bytes = bytes({ 0x01, 0x00, 0x08, 0x00 });
    Reader too_many(too_many_bytes);
    EXPECT_THAT(crdt::column::read_dod(too_many, 20, values), FailedWithKind(ErrorKind::InvalidData));
    // The column of 10, 11, 12, 14 from above with its bit count changed from 3 to 5: four values
    // use 19 bits where 21 are claimed.
    std::string const wrong_count_bytes = bytes({ 0x01, 0x14, 0x05, 0xA0, 0x28, 0x00 });
    Reader wrong_count(wrong_count_bytes);
    EXPECT_THAT(crdt::column::read_dod(wrong_count, 4, values), FailedWithKind(ErrorKind::InvalidData));
    // A valid empty column, refused because the caller expects one value.
    std::string const missing_bytes = bytes({ 0x00, 0x00 });
    Reader missing(missing_bytes);
    EXPECT_THAT(crdt::column::read_dod(missing, 1, values), FailedWithKind(ErrorKind::InvalidData));
}

} // namespace primitives_tests
