/*
 * Pins down how colours are stored, parsed and written as text. Color32 holds its channels already
 * multiplied by alpha, so premultiply, unmultiply, parse_color and hex_text have to agree on
 * rounding. The value tests check that arithmetic, and the text tests run tables of inputs through
 * parse_color, named_color and note_color, where an empty optional means the text is refused.
 */
#include "wendle_ui/theme/color.hpp"

#include <gtest/gtest.h>

#include "wendle_ui/print.hpp"

#include <cmath>
#include <optional>
#include <string_view>

namespace color_tests {

using gui::Color32;
using namespace wendle_ui::theme;

TEST(ColorValues, PremultiplyRoundsToNearestForEveryChannelAndAlpha)
{
    for (int a = 0; a < 256; ++a) {
        for (int c = 0; c < 256; ++c) {
            // For c=167 and a=34 this gives 167 x 34 / 255 = 22.27, so 22.
            auto expected = static_cast<int>(std::lround(c * a / 255.0));
            ASSERT_EQ(premultiply(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(a)), expected)
                << "c=" << c << " a=" << a;
        }
    }
}

TEST(ColorValues, UnmultiplyPassesOpaqueAndTransparentAlphaUnchanged)
{
    EXPECT_EQ(unmultiply(200, 255), 200);
    EXPECT_EQ(unmultiply(17, 0), 17);
    // In single precision: 19 x (255 / 34) + 0.5 lands exactly on 143.
    EXPECT_EQ(unmultiply(19, 34), 143);
    // 255 x 255 / 1 would be 65025.
    EXPECT_EQ(unmultiply(255, 1), 255); // kept within a byte
}

TEST(ColorValues, TranslucentAccentStoresPremultipliedAndWritesBackStraight)
{
    std::optional<Color32> soft = parse_color("#a78bfa22");
    ASSERT_TRUE(soft);
    EXPECT_EQ(*soft, Color32::from_rgba_premultiplied(22, 19, 33, 34));
    // Storing eight-bit premultiplied channels loses detail, so the text differs from the input:
    // a7 (167) is stored as 22, and 22 x 255 / 34 = 165, which is a5.
    EXPECT_EQ(hex_text(*soft), "#a58ff822");
    EXPECT_EQ(hex_text(Color32::from_rgb(0x19, 0x19, 0x1d)), "#19191d");
}

struct ParseCase {
    std::string_view text;
    std::optional<Color32> stored;
};

TEST(ColorText, ParseColor)
{
    // Short forms double each digit, so #f008 reads as ff000088 with alpha 136. Outer white space
    // is dropped, the no-break space included, but a space between digits refuses the text.
    ParseCase const cases[] = {
        { "#abc", Color32::from_rgb(0xaa, 0xbb, 0xcc) },
        { " 0XFF000080 ", Color32::from_rgba_premultiplied(128, 0, 0, 128) },
        { "0x00ff00", Color32::from_rgb(0, 255, 0) },
        { "ABCDEF", Color32::from_rgb(0xab, 0xcd, 0xef) },
        { "#f008", Color32::from_rgba_premultiplied(136, 0, 0, 136) },
        { "#ff000000", Color32::TRANSPARENT },
        { "\u00a0#000\t", Color32::BLACK },
        { "#12345", std::nullopt },
        { "red", std::nullopt },
        { "", std::nullopt },
        { "##abc", std::nullopt },
        { "#ab c", std::nullopt },
        { "0x", std::nullopt },
    };
    for (ParseCase const& c : cases)
        EXPECT_EQ(parse_color(c.text), c.stored) << '"' << c.text << '"';
}

TEST(ColorText, NamedAndNoteColors)
{
    ParseCase const named[] = {
        { " Grey ", Color32::from_rgb(0x9a, 0x9a, 0xa5) },
        { "gray", Color32::from_rgb(0x9a, 0x9a, 0xa5) },
        { "PURPLE", Color32::from_rgb(0xa7, 0x8b, 0xfa) },
        { "pink", Color32::from_rgb(0xf0, 0x7f, 0xb8) },
        { "navy", std::nullopt },
        { "#ef6b6b", std::nullopt },
    };
    for (ParseCase const& c : named)
        EXPECT_EQ(named_color(c.text), c.stored) << '"' << c.text << '"';

    // Unlike named_color, note_color takes both hex text and names.
    ParseCase const note[] = {
        { "#00ff00", Color32::from_rgb(0, 255, 0) },
        { "green", Color32::from_rgb(0x6f, 0xcf, 0x8e) },
        { "navy", std::nullopt },
        { "", std::nullopt },
    };
    for (ParseCase const& c : note)
        EXPECT_EQ(note_color(c.text), c.stored) << '"' << c.text << '"';
}

} // namespace color_tests
