#pragma once

#include "commonmark/parser.hpp"

#include <span>
#include <string_view>
#include <vector>

namespace wendle_core::markdown::parse {

/// The parser options every parse of a note uses; math follows `draw_math`.
commonmark::Options note_options(bool draw_math);

/// Brings the parser's events into the shape the walk reads: a run of plain
/// text events that touch each other becomes one event. Escaped characters
/// (whose event starts after the backslash) and entities (whose source differs
/// from their text) keep their own events, so the walk can take the one and
/// mark the other. `out` is cleared and reused.
void adapt_events(
    std::span<commonmark::Event const> events, std::string_view source, std::vector<commonmark::Event>& out);

/// As `adapt_events`, for events that come a batch at a time: they are put
/// after those `out` holds, a run of plain text going on across batches.
void append_adapted(
    std::span<commonmark::Event const> events, std::string_view source, std::vector<commonmark::Event>& out);

} // namespace wendle_core::markdown::parse
