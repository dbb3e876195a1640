#pragma once
// Highlighting a text with a language's configuration: parse it, walk the
// query's captures in text order into a stream of highlight events (a
// highlight starts, source text, a highlight ends), and turn the events into
// coloured spans. Runs on the highlighting thread only.

#include "wendle_editor/highlight/grammar.hpp"
#include "wendle_editor/highlight/lexicon.hpp"
#include "wendle_shared/result.hpp"

#include <tree_sitter/api.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace wendle_editor::highlight {

/// One step of a highlighted text.
struct HighlightEvent {
    enum class Kind : uint8_t { Start, Source, End, Error };
    Kind kind = Kind::Source;
    /// For `Start`: the highlight index.
    uint16_t highlight = 0;
    /// For `Source`: the byte range.
    size_t start = 0;
    size_t end = 0;

    bool operator==(HighlightEvent const&) const = default;
};

/// The limits that keep one text from holding the worker.
struct WalkLimits {
    /// For parsing, in microseconds.
    uint64_t parse_micros = 1'000'000;
    /// For walking the captures, in microseconds.
    uint64_t walk_micros = 1'000'000;
    /// Matches the query cursor keeps in progress at once.
    uint32_t match_limit = 1024;
};

/// A parser and its query cursor, reused for every text: made once per
/// highlighting thread.
class GrammarHighlighter {
public:
    explicit GrammarHighlighter(WalkLimits limits = {});
    ~GrammarHighlighter();
    GrammarHighlighter(GrammarHighlighter const&) = delete;
    GrammarHighlighter& operator=(GrammarHighlighter const&) = delete;

    /// The highlight events of `text`, passed one by one to `sink` in text
    /// order. Fails when the grammar does not load, parsing runs out of time,
    /// or the walk runs out of time or matches; `sink` may then have seen
    /// part of the events. Injected languages are never highlighted: their
    /// matches are dropped and the outer language's captures colour them.
    wendle_shared::Result<void> events(
        Configuration const& config, std::string_view text, std::function<void(HighlightEvent const&)> const& sink);

    WalkLimits const& limits() const { return m_limits; }

private:
    TSParser* m_parser = nullptr;
    TSQueryCursor* m_cursor = nullptr;
    WalkLimits m_limits;
};

/// Whether a match passes its pattern's text predicates. A capture a
/// predicate names that is not (yet) in the match passes.
bool satisfies(Configuration const& config, TSQueryMatch const& match, std::string_view text);

/// The spans of a stream of events: source text takes the token of the
/// nearest open highlight that has one, an end closes the innermost open
/// highlight (none when nothing is open), and an error fails the whole text.
/// Neighbouring spans of one token are not merged.
std::optional<std::vector<Span>> spans_of(std::span<HighlightEvent const> events);

/// The coloured spans of `text`, in text order; fails as `events` does.
wendle_shared::Result<std::vector<Span>> highlight(
    GrammarHighlighter& highlighter, Configuration const& config, std::string_view text);

} // namespace wendle_editor::highlight
