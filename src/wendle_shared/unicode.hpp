#pragma once

#include <string>
#include <string_view>

namespace wendle_shared::unicode {

/// Full Unicode lower-case mapping (one character may become several, 'İ'
/// becomes "i̇"), independent of the locale. Malformed bytes become U+FFFD.
std::string to_lower(std::string_view text);

/// Full Unicode upper-case mapping ('ß' becomes "SS"), independent of the
/// locale. Malformed bytes become U+FFFD.
std::string to_upper(std::string_view text);

/// Unicode case folding (full), for caseless matching of labels.
std::string fold_case(std::string_view text);

/// The Alphabetic property, or general category Nd, Nl or No.
bool is_alphanumeric(char32_t code_point);

/// The Alphabetic property alone.
bool is_alphabetic(char32_t code_point);

/// Display columns of one character: 0 for combining marks and other
/// zero-width characters, 2 for East Asian wide/full-width and emoji
/// presentation, 1 otherwise.
int char_width(char32_t code_point);

/// Display columns of a text, summed per character.
size_t display_width(std::string_view text);

} // namespace wendle_shared::unicode
