/*
 * Turns colours between hexadecimal text and 8-bit channels. The two directions are not exact
 * mirrors: reading takes bare digits, writing puts a "#" in front.
 */
#include "wendle_shared/color.hpp"

#include "wendle_shared/hex.hpp"

#include <array>

namespace wendle_shared::color {

std::optional<Color> parse_hex(std::string_view text)
{
    std::array<int, 8> digits {};
    // Checked before the loop, which would otherwise write past the eight digits.
    if (text.size() > digits.size())
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        digits[i] = hex::digit_value(text[i]);
        if (digits[i] < 0)
            return std::nullopt;
    }
    // A short digit times 17 repeats itself: "a" is 10, and 10 x 17 = 170 = 0xaa. In the long form
    // "80" gives 8 << 4 | 0 = 128.
    auto channel = [&](size_t index, bool short_form) {
        if (short_form)
            return static_cast<uint8_t>(digits[index] * 17);
        return static_cast<uint8_t>(digits[index * 2] << 4 | digits[index * 2 + 1]);
    };
    switch (text.size()) {
    case 3:
        return Color { channel(0, true), channel(1, true), channel(2, true), 255 };
    case 4:
        return Color { channel(0, true), channel(1, true), channel(2, true), channel(3, true) };
    case 6:
        return Color { channel(0, false), channel(1, false), channel(2, false), 255 };
    case 8:
        return Color { channel(0, false), channel(1, false), channel(2, false), channel(3, false) };
    default:
        return std::nullopt;
    }
}

std::string to_hex_alpha(Color color)
{
    std::array<uint8_t, 4> channels { color.red, color.green, color.blue, color.alpha };
    // An alpha of 255 is left off; parse_hex fills it in again for six digits.
    size_t count = color.alpha == 255 ? 3 : 4;
    std::string text = "#";
    text += hex::encode(std::span<uint8_t const>(channels.data(), count));
    return text;
}

} // namespace wendle_shared::color
