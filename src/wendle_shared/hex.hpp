#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_shared::hex {

/// The value of one hexadecimal digit (either case), or -1.
int digit_value(char digit);

/// Two lower-case hexadecimal digits per byte.
std::string encode(std::span<uint8_t const> bytes);
std::string encode(std::string_view bytes);

/// The bytes that pairs of hexadecimal digits (either case) stand for; none
/// when the length is odd, any character is not a digit (signs, spaces and
/// "0x" included), or the result would exceed `limit` bytes.
std::optional<std::vector<uint8_t>> decode(std::string_view text, size_t limit = std::numeric_limits<size_t>::max());

} // namespace wendle_shared::hex
