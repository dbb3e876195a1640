#pragma once

#include "rope/rope.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace wendle_core::document {

/// True when the text may hold colour markup ("<span", "<font", "</span" or
/// "</font", ASCII letters in any case); a cheap filter before the tag search.
bool may_color(std::string_view text);

/// True when the line lies in a fenced code block: its opening fence line,
/// the lines inside, or its closing fence line. A fence never closed runs to
/// the end of the text.
bool in_code_block(rope::Rope const& text, size_t line);

/// The fence that closes the code block an opening fence line starts: the
/// line's leading spaces and tabs and its run of backticks or tildes, read
/// as `in_code_block` reads fences. Empty when the line opens no fence.
std::string leave_code(std::string_view fence_line);

} // namespace wendle_core::document
