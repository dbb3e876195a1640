/*
 * Moves colours between the stored premultiplied form and the straight channels that text uses.
 * Reading trims the text, takes off a prefix, parses the digits and ends in from_straight; writing
 * goes back through to_straight. A faint colour keeps few distinct channel steps once
 * premultiplied, so a round trip can shift its channels.
 */
#include "wendle_ui/theme/color.hpp"

#include "wendle_shared/ascii.hpp"
#include "wendle_shared/color.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <array>

namespace wendle_ui::theme {

std::uint8_t unmultiply(std::uint8_t channel, std::uint8_t alpha)
{
    if (alpha == 0 || alpha == 255)
        return channel;
    // Channel 64 at alpha 128 gives 127.5, and the added 0.5 makes it 128. A channel above its
    // alpha would pass 255 (200 at alpha 100 gives 510.5), so the cap comes before the narrowing
    // cast.
    float value = std::min(255.0f, static_cast<float>(channel) * (255.0f / static_cast<float>(alpha)) + 0.5f);
    return static_cast<std::uint8_t>(value);
}

Color32 from_straight(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
{
    // The hue is dropped here: red and green at alpha 0 become the same value.
    if (alpha == 0)
        return Color32::TRANSPARENT;
    return Color32::from_rgba_premultiplied(
        premultiply(red, alpha), premultiply(green, alpha), premultiply(blue, alpha), alpha);
}

Straight to_straight(Color32 color)
{
    return { unmultiply(color.r, color.a), unmultiply(color.g, color.a), unmultiply(color.b, color.a), color.a };
}

std::string hex_text(Color32 color)
{
    Straight s = to_straight(color);
    return wendle_shared::color::to_hex_alpha({ s.red, s.green, s.blue, s.alpha });
}

Color32 opaque(Color32 color)
{
    if (color.a == 0)
        return Color32::BLACK;
    Straight s = to_straight(color);
    return Color32::from_rgb(s.red, s.green, s.blue);
}

Color32 scaled(Color32 color, float factor)
{
    auto scale = [factor](std::uint8_t c) {
        // Clamped as a float, since casting one outside 0..255 to a byte is undefined. With factor
        // 0.5, channel 101 becomes 51.
        float value = std::clamp(static_cast<float>(c) * factor + 0.5f, 0.0f, 255.0f);
        return static_cast<std::uint8_t>(value);
    };
    return Color32::from_rgba_premultiplied(scale(color.r), scale(color.g), scale(color.b), scale(color.a));
}

std::optional<Color32> parse_color(std::string_view text)
{
    std::string_view digits = wendle_shared::utf8::trim(text);
    // One prefix at most is taken off, so "#0xfff" still holds its "0x" when parsed.
    if (digits.starts_with('#'))
        digits.remove_prefix(1);
    else if (digits.starts_with("0x") || digits.starts_with("0X"))
        digits.remove_prefix(2);
    auto straight = wendle_shared::color::parse_hex(digits);
    if (!straight)
        return std::nullopt;
    return from_straight(straight->red, straight->green, straight->blue, straight->alpha);
}

std::optional<Color32> named_color(std::string_view text)
{
    struct Name {
        std::string_view name;
        Color32 color;
    };
    static std::array<Name, 10> const NAMES { {
        { "red", Color32::from_rgb(0xef, 0x6b, 0x6b) },
        { "orange", Color32::from_rgb(0xf0, 0xa3, 0x5e) },
        { "yellow", Color32::from_rgb(0xe8, 0xc9, 0x5b) },
        { "green", Color32::from_rgb(0x6f, 0xcf, 0x8e) },
        { "teal", Color32::from_rgb(0x56, 0xc7, 0xc0) },
        { "blue", Color32::from_rgb(0x6a, 0xa7, 0xf5) },
        { "purple", Color32::from_rgb(0xa7, 0x8b, 0xfa) },
        { "pink", Color32::from_rgb(0xf0, 0x7f, 0xb8) },
        { "gray", Color32::from_rgb(0x9a, 0x9a, 0xa5) },
        { "grey", Color32::from_rgb(0x9a, 0x9a, 0xa5) },
    } };
    std::string_view trimmed = wendle_shared::utf8::trim(text);
    for (Name const& entry : NAMES) {
        if (wendle_shared::ascii::equals_ignoring_case(trimmed, entry.name))
            return entry.color;
    }
    return std::nullopt;
}

std::optional<Color32> note_color(std::string_view text)
{
    // Each name has a letter past f, so trying names first hides no hexadecimal colour.
    if (auto named = named_color(text))
        return named;
    return parse_color(text);
}

} // namespace wendle_ui::theme
