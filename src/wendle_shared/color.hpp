#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wendle_shared::color {

/// Four 8-bit channels, kept exactly as written: never premultiplied.
struct Color {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;

    friend bool operator==(Color const&, Color const&) = default;
};

/// 'rgb', 'rgba', 'rrggbb' or 'rrggbbaa' in hexadecimal digits of either case,
/// without the "#"; a short digit d stands for d x 17. None for anything else.
std::optional<Color> parse_hex(std::string_view text);

/// "#rrggbb" for an opaque colour, else "#rrggbbaa"; lower-case digits.
std::string to_hex_alpha(Color color);

} // namespace wendle_shared::color
