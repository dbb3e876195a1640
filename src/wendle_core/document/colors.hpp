#pragma once

#include "rope/rope.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::document {

/// True when the text may hold colour markup ("<span", "<font", "</span" or
/// "</font", ASCII letters in any case); a cheap filter before the tag search.
bool may_color(std::string_view text);

/// True when the line lies in a fenced code block: its opening fence line,
/// the lines inside, or its closing fence line. A fence never closed runs to
/// the end of the text.
bool in_code_block(rope::Rope const& text, size_t line);

/// `in_code_block` for one text, remembering the fence state after every
/// line read so far, so that asking about a line near the end of a long
/// note costs only the lines not read before. The owner forgets the states
/// from the first line an edit touches.
class FenceMemo {
public:
    bool in_code_block(rope::Rope const& text, size_t line);
    void forget_from(size_t line);

private:
    struct State {
        uint32_t run = 0;
        /// The open fence's char, 0 when none is open after the line.
        char mark = 0;
        bool closed_here = false;
    };
    std::vector<State> m_states;
};

/// The fence that closes the code block an opening fence line starts: the
/// line's leading spaces and tabs and its run of backticks or tildes, read
/// as `in_code_block` reads fences. Empty when the line opens no fence.
std::string leave_code(std::string_view fence_line);

} // namespace wendle_core::document
