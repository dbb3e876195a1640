/*
 * Turns a unit and a direction into a new position by handing the work to the motion functions;
 * `at` plays no part for the whole text, whose edges are 0 and its length.
 */
#include "wendle_core/document/target.hpp"

#include "wendle_core/motion.hpp"

namespace wendle_core::document {

size_t target(rope::Rope const& text, size_t at, MotionUnit unit, bool forward)
{
    switch (unit) {
    case MotionUnit::Word:
        return forward ? motion::next_word(text, at) : motion::prev_word(text, at);
    case MotionUnit::Line:
        return forward ? motion::line_end(text, motion::line_of(text, at)) : motion::smart_line_start(text, at);
    case MotionUnit::Whole:
        return forward ? text.len_chars() : 0;
    case MotionUnit::Grapheme:
        break;
    }
    return forward ? motion::next_grapheme(text, at) : motion::prev_grapheme(text, at);
}

} // namespace wendle_core::document
