/*
 * Converts between bytes and Unicode scalar values, one scalar per call and with no state between
 * calls. Decoding works out the length from the lead byte, gathers six bits from each continuation
 * byte, then checks the result; encoding picks the shortest form by range.
 */
#include "rune/utf8.hpp"

namespace rune::utf8 {

// `at` must be below `text.size()`, since the lead byte is read without a check.
Decoded decode(std::string_view text, std::size_t at)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char const lead = byte(at);
    if (lead < 0x80)
        return { lead, 1, true };
    uint8_t length = 0;
    char32_t scalar = 0;
    // The smallest scalar that needs this length; C0 80 gives 0, below 0x80, and is refused as
    // overlong.
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        scalar = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        scalar = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        scalar = lead & 0x07;
        least = 0x10000;
    } else {
        return { lead, 1, false };
    }
    if (at + length > text.size())
        return { lead, 1, false };
    for (uint8_t i = 1; i < length; ++i) {
        unsigned char const next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return { lead, 1, false };
        // For C3 A9, 0x03 shifted by six plus 0x29 gives 0xE9.
        scalar = (scalar << 6) | (next & 0x3F);
    }
    // Lead bytes F5 to F7 pass the mask above but give at least 0x140000, which `is_scalar`
    // refuses.
    if (scalar < least || !is_scalar(scalar))
        return { lead, 1, false };
    return { scalar, length, true };
}

void append(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // For 0x20AC the three bytes are E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace rune::utf8
