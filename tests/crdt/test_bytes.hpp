/*
 * Turns lists of numbers into byte strings and byte strings into spaced lowercase hex, so that a
 * failed comparison is readable.
 */
#pragma once

// Hex helpers for the byte-exact tests of page bytes.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace crdt_test {

inline std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int value : values)
        out.push_back(static_cast<char>(value));
    return out;
}

inline std::string hex(std::string_view bytes)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        if (!out.empty())
            out.push_back(' ');
        // Where char is signed, 0x82 is negative and would index outside DIGITS without the cast.
        out.push_back(DIGITS[static_cast<uint8_t>(c) >> 4]);
        out.push_back(DIGITS[static_cast<uint8_t>(c) & 0x0F]);
    }
    return out;
}

} // namespace crdt_test
