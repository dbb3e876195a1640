/*
 * Checks conversion between bytes and hexadecimal text, then the reading and writing of colours as
 * hexadecimal digits. Each half pairs fixed examples, refusals included, with a round trip over
 * random values, so encoder and decoder are also held against each other. The generators have
 * fixed seeds, so a failing round comes back on the next run.
 */
#include "wendle_shared/color.hpp"
#include "wendle_shared/hex.hpp"

#include <gtest/gtest.h>

#include <random>

namespace hex_color_tests {

using namespace wendle_shared;
using Bytes = std::vector<uint8_t>;

TEST(Hex, EncodeAndDecode)
{
    EXPECT_EQ(hex::encode(Bytes { 0x00, 0xAB, 0xFF }), "00abff");
    EXPECT_EQ(hex::encode(Bytes {}), "");
    // The parentheses around the braced list keep the preprocessor from splitting it at its commas
    // into extra macro arguments.
    EXPECT_EQ(hex::decode("00ABff"), (Bytes { 0x00, 0xAB, 0xFF }));
    EXPECT_EQ(hex::decode(""), Bytes {});

    struct Refused {
        std::string_view text;
        size_t limit;
    };
    // With the largest size_t as limit, length can't be the reason for a refusal, so those rows
    // fail on their characters or digit count alone.
    size_t const none = std::numeric_limits<size_t>::max();
    Refused const refused[] = {
        { "abc", none },
        { "zz", none },
        { "+f", none },
        { " 0a", none },
        { "0x0a", none },
        { "0g", none },
        { "0a0b", 1 },
        { "0a", 0 },
    };
    for (auto const& c : refused)
        EXPECT_EQ(hex::decode(c.text, c.limit), std::nullopt) << c.text << " limit " << c.limit;
    // The limit counts decoded bytes, not digits, and is inclusive: four digits make two bytes,
    // accepted at 2 but refused at 1 above.
    EXPECT_EQ(hex::decode("0a0b", 2), (Bytes { 0x0A, 0x0B }));

    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 39, so empty input takes part too.
        Bytes bytes(random() % 40);
        for (auto& byte : bytes)
            byte = static_cast<uint8_t>(random());
        EXPECT_EQ(hex::decode(hex::encode(bytes)), bytes);
    }
}

TEST(Color, ParseHex)
{
    using color::Color;
    struct Case {
        std::string_view text;
        std::optional<Color> expected;
    };
    // Short forms double each digit: the 8 in "0008" becomes 0x88, which is 136. Without alpha
    // digits the colour is opaque, 255.
    Case const cases[] = {
        { "fff", Color { 255, 255, 255, 255 } },
        { "0008", Color { 0, 0, 0, 136 } },
        { "FFaa0080", Color { 255, 170, 0, 128 } },
        { "123456", Color { 0x12, 0x34, 0x56, 255 } },
        { "12345", std::nullopt },
        { "1234567", std::nullopt },
        { "#123456", std::nullopt },
        { "", std::nullopt },
        { "12", std::nullopt },
        { "123456789", std::nullopt },
        { "ggg", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(color::parse_hex(c.text), c.expected) << c.text;
}

TEST(Color, HexTextRoundTrips)
{
    EXPECT_EQ(color::to_hex_alpha({ 255, 170, 0, 255 }), "#ffaa00");
    EXPECT_EQ(color::to_hex_alpha({ 1, 2, 3, 4 }), "#01020304");
    std::mt19937 random(11);
    for (int round = 0; round < 500; ++round) {
        // Every third round forces alpha to 255, since a random byte would seldom reach the short
        // form without alpha.
        color::Color c { static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
            static_cast<uint8_t>(round % 3 == 0 ? 255 : random()) };
        std::string text = color::to_hex_alpha(c);
        EXPECT_EQ(text.size(), c.alpha == 255 ? 7u : 9u);
        // The leading # is cut off because parse_hex refuses it, as the "#123456" row shows.
        EXPECT_EQ(color::parse_hex(std::string_view(text).substr(1)), c) << text;
    }
}

} // namespace hex_color_tests
