#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wendle_shared::utf8 {

inline constexpr char32_t REPLACEMENT = 0xFFFD;

/// The byte-order mark some programs put at the head of a UTF-8 file. It
/// says how the file is encoded and is no part of the text.
inline constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

/// The text after a leading byte-order mark; the text itself without one.
inline std::string_view without_mark(std::string_view text)
{
    return text.starts_with(BYTE_ORDER_MARK) ? text.substr(BYTE_ORDER_MARK.size()) : text;
}

/// One decoded character and how many bytes it took. A malformed or cut-off
/// sequence decodes as REPLACEMENT covering its longest valid prefix (at least
/// one byte), so scanning never stalls and never reads past the end.
struct Decoded {
    char32_t code_point;
    size_t length;
};

/// Decodes the character starting at `at` (which must be < text.size()).
Decoded decode(std::string_view text, size_t at);

/// Decodes the character that ends at `end` (which must be > 0), stepping back
/// over at most three continuation bytes.
Decoded decode_before(std::string_view text, size_t end);

/// True when `at` is 0, text.size(), or not inside a well-formed multi-byte
/// sequence. Bytes of a malformed sequence each count as a boundary.
bool is_char_boundary(std::string_view text, size_t at);

/// Appends the UTF-8 form of a code point (surrogates and out-of-range values
/// become REPLACEMENT).
void append(std::string& out, char32_t code_point);

/// True when the whole text is well-formed UTF-8.
bool is_valid(std::string_view text);

/// Number of characters, a malformed sequence counting as one.
size_t count_chars(std::string_view text);

/// The characters of the text, a malformed sequence as one REPLACEMENT.
std::u32string code_points(std::string_view text);

/// The Unicode White_Space property (25 code points).
bool is_white_space(char32_t code_point);

/// The text without characters of the White_Space property at either end.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

} // namespace wendle_shared::utf8
