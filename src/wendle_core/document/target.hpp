#pragma once

#include "rope/rope.hpp"
#include "wendle_core/document/types.hpp"

#include <cstddef>

namespace wendle_core::document {

/// The position a move by `unit` reaches from `at`: a grapheme or word either
/// way, the line's text end or smart start, or the whole text's edge.
size_t target(rope::Rope const& text, size_t at, MotionUnit unit, bool forward);

} // namespace wendle_core::document
