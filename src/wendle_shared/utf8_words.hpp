#pragma once

// Text cut into words at white space, for the places that wrap or read words
// out of a line.

#include <string_view>
#include <vector>

namespace wendle_shared::utf8 {

/// The words of a text: its runs of characters other than White_Space
/// (malformed bytes count as characters of a word).
std::vector<std::string_view> words(std::string_view text);

} // namespace wendle_shared::utf8
