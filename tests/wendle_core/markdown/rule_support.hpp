#pragma once

#include "wendle_core/markdown/style.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::markdown::testing {

/// A picture of which bytes carry a bit: '^' under each byte that has it,
/// ' ' elsewhere, trailing spaces trimmed. Reads well next to the text.
inline std::string picture(std::vector<Style> const& styles, uint32_t bit)
{
    std::string out;
    for (Style s : styles)
        out.push_back(s.has(bit) ? '^' : ' ');
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

inline std::string picture(std::vector<uint8_t> const& flags)
{
    std::string out;
    for (uint8_t f : flags)
        out.push_back(f ? '^' : ' ');
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

/// Flags from a picture: 1 under each '^'.
inline std::vector<uint8_t> flags_from(std::string_view picture, size_t size)
{
    std::vector<uint8_t> flags(size, 0);
    for (size_t i = 0; i < picture.size() && i < size; ++i)
        flags[i] = picture[i] == '^';
    return flags;
}

} // namespace wendle_core::markdown::testing
