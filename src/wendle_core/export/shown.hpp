#pragma once

// The note constructs CommonMark does not know, made into HTML for the
// exported page: callouts, wiki links and embeds, highlights, tags, math and
// fenced blocks drawn as pictures. Works on the parser's event list between
// parsing and rendering; what it makes goes in as raw HTML events.

#include "wendle_core/export/parts.hpp"

#include "commonmark/parser.hpp"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::export_ {

/// A rewritten event list. The raw HTML events point into `storage`, which
/// stays put when the value is moved.
struct Shown {
    std::vector<commonmark::Event> events;
    std::unique_ptr<std::string> storage;
};

/// Rewrites a note's events (adjacent texts already merged) for the page.
/// Asks `parts` once per image or embed, math span and fenced block with a
/// language, in order; whatever it declines falls back to text or code.
Shown shown(std::span<commonmark::Event const> events, Parts& parts);

} // namespace wendle_core::export_
