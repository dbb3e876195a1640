#pragma once

#include "rope/rope.hpp"

#include <cstddef>
#include <string_view>

namespace wendle_core::document {

/// True when the text may hold colour markup ("<span", "<font", "</span" or
/// "</font", ASCII letters in any case); a cheap filter before the tag search.
bool may_color(std::string_view text);

/// True when the line lies in a fenced code block: its opening fence line,
/// the lines inside, or its closing fence line. A fence never closed runs to
/// the end of the text.
bool in_code_block(rope::Rope const& text, size_t line);

} // namespace wendle_core::document
