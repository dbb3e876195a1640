#pragma once

#include "rope/rope.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Where a caret goes by grapheme, word or line edge, and how lines are found.
/// Everything here reads the text and never changes it; positions are char
/// indices up to the text length.
namespace wendle_core::motion {

enum class CharClass : uint8_t {
    /// White_Space other than "\n" and "\r" (U+0085, U+2028 and U+2029 too).
    Space = 0,
    LineBreak = 1,
    /// Alphabetic or numeric chars and "_".
    Word = 2,
    Other = 3,
};

CharClass class_of(char32_t c);

/// The line holding the position; positions past the end count as the end.
size_t line_of(rope::Rope const& text, size_t at);
/// The line's first char; the number of lines gives the text length.
size_t line_start(rope::Rope const& text, size_t line);
/// Where the line's text ends, before its break (line below the line count).
size_t line_end(rope::Rope const& text, size_t line);
/// The line's text without its break (line below the line count).
std::string line_text(rope::Rope const& text, size_t line);

/// The first char after the line's leading spaces and tabs, or the line's
/// start when the position is already there.
size_t smart_line_start(rope::Rope const& text, size_t at);

/// The word (or run of spaces or punctuation) around the position; an empty
/// range when there is none.
std::pair<size_t, size_t> word_range(rope::Rope const& text, size_t at);
size_t next_word(rope::Rope const& text, size_t at);
size_t prev_word(rope::Rope const& text, size_t at);

/// One extended grapheme cluster forward or back. A line break is one step
/// ("\r\n" at once); segmentation never looks past the caret's line.
size_t next_grapheme(rope::Rope const& text, size_t at);
size_t prev_grapheme(rope::Rope const& text, size_t at);

/// Byte offsets of the extended grapheme cluster boundaries of a UTF-8 text,
/// 0 and text.size() included (just 0 for an empty text).
std::vector<size_t> grapheme_boundaries(std::string_view text);

} // namespace wendle_core::motion
