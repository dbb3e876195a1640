/*
 * Turns bytes into lower-case hexadecimal text and back, with a digit table for writing and
 * digit_value for reading.
 */
#include "wendle_shared/hex.hpp"

namespace wendle_shared::hex {

namespace {

    constexpr char DIGITS[] = "0123456789abcdef";

} // namespace

int digit_value(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

std::string encode(std::span<uint8_t const> bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        // High half first: 0x4f gives '4', then 'f'.
        text.push_back(DIGITS[byte >> 4]);
        text.push_back(DIGITS[byte & 0x0F]);
    }
    return text;
}

std::string encode(std::string_view bytes)
{
    return encode(std::span(reinterpret_cast<uint8_t const*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<uint8_t>> decode(std::string_view text, size_t limit)
{
    // Checked before memory is reserved, so text over the limit allocates nothing. The even length
    // also keeps text[at + 1] in range below. Empty text passes and gives an empty vector, not
    // nullopt.
    if (text.size() % 2 != 0 || text.size() / 2 > limit)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t at = 0; at < text.size(); at += 2) {
        int high = digit_value(text[at]);
        int low = digit_value(text[at + 1]);
        // A -1 must be caught before the halves are combined; '4' and 'f' give 4 << 4 | 15 = 79.
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return bytes;
}

} // namespace wendle_shared::hex
