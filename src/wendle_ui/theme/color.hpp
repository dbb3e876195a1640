#pragma once
// Colour values and colour text. A colour is stored premultiplied by alpha in
// sRGB space (the toolkit's Color32); every text form holds straight values,
// "#rrggbb" or "#rrggbbaa".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gui/color.hpp"

namespace wendle_ui::theme {

using gui::Color32;

/// c x a / 255 rounded to nearest, in integers only.
constexpr std::uint8_t premultiply(std::uint8_t channel, std::uint8_t alpha)
{
    if (alpha == 255)
        return channel;
    std::uint32_t x = std::uint32_t { channel } * alpha;
    return static_cast<std::uint8_t>((x + (x + 128) / 256 + 128) / 256);
}

/// The straight channel back from a stored one, in single precision; alpha 0
/// and 255 pass the channel unchanged.
std::uint8_t unmultiply(std::uint8_t channel, std::uint8_t alpha);

/// A colour from straight channels.
Color32 from_straight(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 255);

/// The straight channels of a stored colour, in text order.
struct Straight {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;
    bool operator==(Straight const&) const = default;
};
Straight to_straight(Color32 color);

/// "#rrggbb" for an opaque colour, else "#rrggbbaa", of the straight channels.
std::string hex_text(Color32 color);

/// The colour with its channels unmultiplied and alpha 255; fully transparent
/// becomes black.
Color32 opaque(Color32 color);

/// Each of the four stored channels times `factor`, plus 0.5, kept in 0..255
/// and truncated: how scrims, shadows, glows and tints are faded.
Color32 scaled(Color32 color, float factor);

/// Hexadecimal colour text: trimmed, an optional "#" or "0x"/"0X", then 3, 4,
/// 6 or 8 digits. Nothing for anything else.
std::optional<Color32> parse_color(std::string_view text);

/// One of the nine colour names ("red" .. "gray"/"grey"), trimmed and without
/// regard to ASCII case.
std::optional<Color32> named_color(std::string_view text);

/// The colour property of a note or a board card: a colour name, else
/// hexadecimal colour text.
std::optional<Color32> note_color(std::string_view text);

} // namespace wendle_ui::theme
