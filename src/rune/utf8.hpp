#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rune::utf8 {

/// One decoded scalar value and the bytes it took. A malformed sequence
/// (overlong, surrogate, past U+10FFFF, cut short) decodes as one byte with
/// `valid` false, so a walk over any bytes always moves forward.
struct Decoded {
    char32_t scalar = 0;
    uint8_t length = 1;
    bool valid = false;
};

Decoded decode(std::string_view text, std::size_t at);

/// Appends the UTF-8 form of a scalar value (the caller checks it is one).
void append(std::string& out, char32_t scalar);

/// Whether `c` is a Unicode scalar value (not a surrogate, at most U+10FFFF).
constexpr bool is_scalar(uint32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

} // namespace rune::utf8
