#pragma once
// Counting the words of a note. A word is a run of anything but Unicode
// White_Space: markup, links and code count like any other text, so the
// count is cheap to keep and never depends on how a line parses.

#include <cstddef>

#include "wendle_shared/utf8.hpp"

namespace rope {
class Rope;
} // namespace rope

namespace wendle_editor {

/// Whether `c` is one of Unicode's 25 White_Space characters. Zero-width
/// characters such as U+200B are not.
using wendle_shared::utf8::is_white_space;

/// The words in `text` from the start of `first_line` to the start of
/// `end_line`; an end at or past the line count reads to the text's end.
std::size_t words_in(rope::Rope const& text, std::size_t first_line, std::size_t end_line);

} // namespace wendle_editor
