// The highlight walk: captures come from the query cursor in text order; the
// first pattern to capture a node gives its colour, locals decide whether a
// name refers to a definition (whose colour it then takes), and injection
// matches are dropped since no injected language is highlighted.

#include "wendle_editor/highlight/grammar_walk.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <utility>

namespace wendle_editor::highlight {

using wendle_shared::ErrorKind;
using wendle_shared::fail;
using wendle_shared::Result;

namespace {

    using Clock = std::chrono::steady_clock;

    // Gives an empty view when the node's byte range does not fit the text, so that `substr` is
    // not called with a bad position.
    std::string_view node_text(std::string_view text, TSNode node)
    {
        uint32_t start = ts_node_start_byte(node);
        uint32_t end = ts_node_end_byte(node);
        if (start > end || end > text.size())
            return {};
        return text.substr(start, end - start);
    }

    // Decides one predicate for one match. `positive` is false for the negated forms: a "not
    // equal" test against "self" on a node reading "self" has a hit, the hit differs from
    // `positive`, and the predicate fails.
    bool passes(TextPredicate const& predicate, std::span<TSQueryCapture const> captures, std::string_view text)
    {
        if (predicate.op == TextPredicate::Op::EqCapture) {
            // Upstream pairs the first node of each capture; a capture not
            // (yet) in the match passes.
            TSQueryCapture const* first = nullptr;
            TSQueryCapture const* second = nullptr;
            for (auto const& capture : captures) {
                if (!first && capture.index == predicate.capture)
                    first = &capture;
                if (!second && capture.index == predicate.other)
                    second = &capture;
            }
            if (!first || !second)
                return true;
            return (node_text(text, first->node) == node_text(text, second->node)) == predicate.positive;
        }
        // A capture can hold several nodes in one match. Without `any` the first bad node fails
        // the predicate; with `any` the first good node passes it.
        bool seen = false;
        for (auto const& capture : captures) {
            if (capture.index != predicate.capture)
                continue;
            seen = true;
            std::string_view value = node_text(text, capture.node);
            bool hit = false;
            switch (predicate.op) {
            case TextPredicate::Op::EqText:
                hit = value == predicate.text;
                break;
            case TextPredicate::Op::Match:
                // The search is unanchored, so a pattern meant for the whole node text needs its
                // own `^` and `$`.
                hit = RE2::PartialMatch(re2::StringPiece(value.data(), value.size()), *predicate.regex);
                break;
            case TextPredicate::Op::AnyOf:
                for (auto const& candidate : predicate.values)
                    hit = hit || candidate == value;
                break;
            case TextPredicate::Op::EqCapture:
                break;
            }
            bool const good = hit == predicate.positive;
            if (predicate.any && good)
                return true;
            if (!predicate.any && !good)
                return false;
        }
        // Reached without `any` when no node was bad, and with `any` when no node was good. The
        // second case passes only if the capture had no node at all.
        return !predicate.any || !seen;
    }

    /// One capture taken from the cursor, with a copy of its match's
    /// captures: the cursor may reuse the match's storage on the next call.
    struct Item {
        uint32_t match_id = 0;
        uint16_t pattern = 0;
        TSQueryCapture capture {};
        std::vector<TSQueryCapture> captures;
    };

    /// The cursor's captures whose matches pass their predicates, with one
    /// capture of look-ahead.
    class Captures {
    public:
        Captures(TSQueryCursor* cursor, Configuration const& config, std::string_view text)
            : m_cursor(cursor)
            , m_config(config)
            , m_text(text)
        {
        }

        // The pointer refers to `m_next`, whose content `take` swaps away, so read what is needed
        // from it before taking.
        Item const* peek()
        {
            if (!m_has_next && !m_done)
                fetch();
            return m_has_next ? &m_next : nullptr;
        }

        /// Moves the peeked capture into `into`; there must be one.
        void take(Item& into)
        {
            peek();
            // Swapping hands the old vector of `into` back to `m_next`, where the next fetch can
            // reuse its memory.
            std::swap(into, m_next);
            m_has_next = false;
        }

        // Stops the cursor from returning further captures of this match. An item already fetched
        // into the look-ahead is not affected.
        void remove(uint32_t match_id) { ts_query_cursor_remove_match(m_cursor, match_id); }

    private:
        void fetch()
        {
            TSQueryMatch match;
            uint32_t index = 0;
            while (ts_query_cursor_next_capture(m_cursor, &match, &index)) {
                // Checked for each capture the cursor returns, not once per match, because a match
                // may still lack captures when its first one arrives. A failed match is removed so
                // that its other captures do not come up.
                if (!satisfies(m_config, match, m_text)) {
                    ts_query_cursor_remove_match(m_cursor, match.id);
                    continue;
                }
                m_next.match_id = match.id;
                m_next.pattern = match.pattern_index;
                std::span<TSQueryCapture const> captures(match.captures, match.capture_count);
                m_next.capture = captures[index];
                m_next.captures.assign(captures.begin(), captures.end());
                m_has_next = true;
                return;
            }
            // Remembered so that later peeks do not ask the exhausted cursor again.
            m_done = true;
        }

        TSQueryCursor* m_cursor;
        Configuration const& m_config;
        std::string_view m_text;
        Item m_next;
        bool m_has_next = false;
        bool m_done = false;
    };

    // A definition seen in a scope. `name` is a view into the text. A reference that starts before
    // `value_end` does not see the definition: if the value `x + 1` of `let x = x + 1` is
    // captured, it ends at byte 13, and the `x` at byte 8 is looked up further out. Without a
    // captured value it stays 0 and the name is visible at once.
    struct LocalDef {
        std::string_view name;
        size_t value_end = 0;
        // Empty until the walk reaches the highlighting pattern of the defining node, and after
        // that too if its capture has no recognised name.
        std::optional<uint16_t> highlight;
    };

    // `inherits` says whether a lookup that fails here goes on to the enclosing scope; `end` is a
    // byte offset.
    struct LocalScope {
        bool inherits = true;
        size_t end = 0;
        std::vector<LocalDef> defs;
    };

    /// The event stream of one text with one configuration: a single layer,
    /// since injected languages are never highlighted.
    class Walk {
    public:
        Walk(Captures& captures, Configuration const& config, std::string_view text, Clock::time_point deadline)
            : m_captures(captures)
            , m_config(config)
            , m_text(text)
            , m_deadline(deadline)
        {
            // The root scope never ends and does not inherit.
            m_scopes.push_back(LocalScope { false, std::numeric_limits<size_t>::max(), {} });
        }

        std::optional<HighlightEvent> next();

    private:
        using Event = HighlightEvent;

        // Puts the plain text before `offset` ahead of `event`. With `m_offset` at 3, a start at 7
        // returns the source range 3 to 7 now and leaves the start in `m_pending` for the next
        // call. When nothing lies between, the event goes out directly, so no empty source range
        // arises here.
        std::optional<Event> emit(size_t offset, std::optional<Event> event)
        {
            if (m_offset < offset) {
                Event source { Event::Kind::Source, 0, m_offset, offset };
                m_offset = offset;
                m_pending = event;
                return source;
            }
            return event;
        }

        bool same_node(Item const* item, TSQueryCapture const& capture) const
        {
            return item && ts_node_eq(item->capture.node, capture.node);
        }

        // Reads the clock on every 256th step to keep the check cheap; a walk with fewer steps
        // never reads it. A step is one round of the main loop in `next`.
        bool out_of_time()
        {
            if (++m_steps % 256 != 0)
                return false;
            return Clock::now() > m_deadline;
        }

        Captures& m_captures;
        Configuration const& m_config;
        std::string_view m_text;
        Clock::time_point m_deadline;
        size_t m_offset = 0;
        size_t m_steps = 0;
        std::optional<Event> m_pending;
        // End offsets of the open highlights, innermost last: one is pushed for each start and
        // popped for each end.
        std::vector<size_t> m_ends;
        // Innermost scope last. The root scope's end is the largest `size_t`, so it is never
        // popped and `back()` is valid.
        std::vector<LocalScope> m_scopes;
        Item m_item;
        // Receives the captures that are passed over, leaving `m_item` alone.
        Item m_skipped;
        bool m_finished = false;
        bool m_failed = false;
    };

    // Returns one event per call and keeps its place in the members between calls. An empty result
    // means the walk is over, either at the end of the text or after an error event has been given
    // out.
    std::optional<HighlightEvent> Walk::next()
    {
        while (true) {
            // Goes first: a parked start or end must follow its source text directly, and `m_ends`
            // has already been updated for it.
            if (m_pending)
                return std::exchange(m_pending, std::nullopt);
            if (m_failed)
                return std::nullopt;
            if (out_of_time()) {
                m_failed = true;
                return Event { Event::Kind::Error };
            }
            if (m_finished) {
                // Hands out the uncovered tail once; moving `m_offset` to the end makes the
                // following call return nothing.
                if (m_offset < m_text.size()) {
                    Event source { Event::Kind::Source, 0, m_offset, m_text.size() };
                    m_offset = m_text.size();
                    return source;
                }
                return std::nullopt;
            }

            Item const* peeked = m_captures.peek();
            if (!peeked) {
                // No captures left: close what is open, then the rest of the
                // text is plain.
                if (!m_ends.empty()) {
                    size_t end = m_ends.back();
                    m_ends.pop_back();
                    return emit(end, Event { Event::Kind::End });
                }
                m_finished = true;
                continue;
            }
            // Read before `take` below, which swaps the item out from under `peeked`.
            size_t const start = ts_node_start_byte(peeked->capture.node);
            size_t const end = ts_node_end_byte(peeked->capture.node);
            // Ends are exclusive, so a highlight over bytes 0 to 3 closes before a capture
            // starting at 3 opens. One highlight closes per call; the capture stays in the
            // look-ahead and is met again until no finished highlight is left open.
            if (!m_ends.empty() && m_ends.back() <= start) {
                size_t closed = m_ends.back();
                m_ends.pop_back();
                return emit(closed, Event { Event::Kind::End });
            }

            m_captures.take(m_item);
            // A copy, because later calls to `take` replace the content of `m_item`.
            TSQueryCapture capture = m_item.capture;

            // The pattern index tells the kind of query: injections come first, then locals from
            // `locals_pattern_index`, then highlights from `highlights_pattern_index`.
            if (m_item.pattern < m_config.locals_pattern_index) {
                // An injection: no language is ever injected, so the match
                // only has to leave the stream.
                m_captures.remove(m_item.match_id);
                continue;
            }

            // Leaves the scopes that ended before this node. A node starting exactly at a scope's
            // end still counts as inside it.
            while (start > m_scopes.back().end)
                m_scopes.pop_back();

            std::optional<uint16_t> reference_highlight;
            // The scope's position in `m_scopes` and the definition's position in that scope's
            // `defs`.
            std::optional<std::pair<size_t, size_t>> definition;
            bool next_main = false;
            // Works through the locals patterns that captured this node. It ends either with
            // `m_item` at the node's first highlighting pattern or, when the node has none, with
            // `next_main` set.
            while (m_item.pattern < m_config.highlights_pattern_index) {
                if (capture.index == m_config.local_scope_capture) {
                    definition.reset();
                    m_scopes.push_back(LocalScope { m_config.scope_inherits[m_item.pattern], end, {} });
                } else if (capture.index == m_config.local_definition_capture) {
                    // A node that defines a name is not also a reference to it: an earlier lookup
                    // is dropped here, and the test of `definition` below prevents a later one.
                    reference_highlight.reset();
                    definition.reset();
                    // Stays 0 when the match captures no value, which makes the definition visible
                    // from anywhere in its scope.
                    size_t value_end = 0;
                    for (auto const& other : m_item.captures) {
                        if (other.index == m_config.local_definition_value_capture)
                            value_end = ts_node_end_byte(other.node);
                    }
                    LocalScope& scope = m_scopes.back();
                    scope.defs.push_back(LocalDef { m_text.substr(start, end - start), value_end, std::nullopt });
                    definition = std::pair { m_scopes.size() - 1, scope.defs.size() - 1 };
                } else if (capture.index == m_config.local_reference_capture && !definition) {
                    std::string_view name = m_text.substr(start, end - start);
                    // Searches from the innermost scope outwards and the newest definition first,
                    // so that shadowing works. The first fitting name ends the search even if it
                    // has no colour yet.
                    for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope) {
                        auto found = std::find_if(scope->defs.rbegin(), scope->defs.rend(),
                            [&](LocalDef const& def) { return def.name == name && start >= def.value_end; });
                        if (found != scope->defs.rend()) {
                            reference_highlight = found->highlight;
                            break;
                        }
                        // Tested after the scope's own definitions, so a scope that does not
                        // inherit still resolves the names defined in it.
                        if (!scope->inherits)
                            break;
                    }
                }

                // Further matches of the same node.
                if (same_node(m_captures.peek(), capture)) {
                    m_captures.take(m_item);
                    capture = m_item.capture;
                    continue;
                }
                next_main = true;
                break;
            }
            if (next_main)
                continue;

            // A node known to be a local variable skips the patterns that
            // say they are not for locals.
            if (definition || reference_highlight) {
                // Tries the node's patterns in turn until one applies to locals too. If none does,
                // the node opens no highlight.
                while (m_config.non_local[m_item.pattern]) {
                    m_captures.remove(m_item.match_id);
                    if (!same_node(m_captures.peek(), capture)) {
                        next_main = true;
                        break;
                    }
                    m_captures.take(m_item);
                    capture = m_item.capture;
                }
                if (next_main)
                    continue;
            }

            // The first highlighting pattern of a node wins; later ones for
            // the same node are passed over.
            while (same_node(m_captures.peek(), capture))
                m_captures.take(m_skipped);

            // Empty when the capture's name is not recognised. The node's later patterns are
            // already consumed by then, so they cannot supply a colour instead.
            std::optional<uint16_t> current = m_config.highlight_of_capture[capture.index];
            // Stored for the references that follow; without it they would find the definition but
            // no colour to take.
            if (definition)
                m_scopes[definition->first].defs[definition->second].highlight = current;
            std::optional<uint16_t> shown = reference_highlight ? reference_highlight : current;
            if (shown) {
                m_ends.push_back(end);
                return emit(start, Event { Event::Kind::Start, *shown });
            }
        }
    }

    /// Turns events into spans one by one.
    struct SpanCollector {
        // One entry for each open highlight, kept even when it has no token, so that an end event
        // removes the entry of its own start.
        std::vector<std::optional<wendle_ui::theme::Token>> open;
        std::vector<Span> spans;

        /// False on an error event.
        bool feed(HighlightEvent const& event)
        {
            switch (event.kind) {
            case HighlightEvent::Kind::Start:
                open.push_back(token_of(event.highlight));
                break;
            case HighlightEvent::Kind::End:
                if (!open.empty())
                    open.pop_back();
                break;
            case HighlightEvent::Kind::Source:
                // With a keyword open and a highlight without token inside it, the source text
                // becomes a keyword span. If no open highlight has a token, the text gets no span.
                for (auto it = open.rbegin(); it != open.rend(); ++it) {
                    if (*it) {
                        spans.push_back(Span { event.start, event.end, **it });
                        break;
                    }
                }
                break;
            case HighlightEvent::Kind::Error:
                return false;
            }
            return true;
        }
    };

} // namespace

GrammarHighlighter::GrammarHighlighter(WalkLimits limits)
    : m_parser(ts_parser_new())
    , m_cursor(ts_query_cursor_new())
    , m_limits(limits)
{
    ts_query_cursor_set_match_limit(m_cursor, m_limits.match_limit);
}

GrammarHighlighter::~GrammarHighlighter()
{
    ts_query_cursor_delete(m_cursor);
    ts_parser_delete(m_parser);
}

Result<void> GrammarHighlighter::events(
    Configuration const& config, std::string_view text, std::function<void(HighlightEvent const&)> const& sink)
{
    // Tree-sitter counts bytes in 32 bits; a longer text would be cut short by the cast below.
    if (text.size() > std::numeric_limits<uint32_t>::max())
        return fail(ErrorKind::FileTooLarge, "the text is too long to highlight");
    if (!ts_parser_set_language(m_parser, config.language))
        return fail(ErrorKind::Unsupported, "grammar " + config.name + ": cannot be loaded");
    ts_parser_set_timeout_micros(m_parser, m_limits.parse_micros);
    TSTree* tree = ts_parser_parse_string(m_parser, nullptr, text.data(), static_cast<uint32_t>(text.size()));
    if (!tree) {
        // A parse stopped by the time limit would otherwise resume with the
        // next text.
        ts_parser_reset(m_parser);
        return fail(ErrorKind::TimedOut, "parsing the " + config.name + " text took too long");
    }
    // Set after parsing, so the walk has its full time whatever the parse used: with the default
    // limits, up to one second for each.
    auto const deadline = Clock::now() + std::chrono::microseconds(m_limits.walk_micros);
    // The cursor and the nodes it returns refer to the tree, so the tree is deleted after the walk
    // and before the failure checks that return.
    ts_query_cursor_exec(m_cursor, config.query.get(), ts_tree_root_node(tree));
    Captures captures(m_cursor, config, text);
    Walk walk(captures, config, text, deadline);
    bool timed_out = false;
    while (auto event = walk.next()) {
        // The sink sees the error event as well, before the loop stops.
        sink(*event);
        if (event->kind == HighlightEvent::Kind::Error) {
            timed_out = true;
            break;
        }
    }
    // Past the limit the cursor drops matches, so the events may have gaps, and the call fails
    // although the walk reached its end.
    bool const exceeded = ts_query_cursor_did_exceed_match_limit(m_cursor);
    ts_tree_delete(tree);
    if (timed_out)
        return fail(ErrorKind::TimedOut, "highlighting the " + config.name + " text took too long");
    if (exceeded)
        return fail(ErrorKind::OutOfMemory, "highlighting the " + config.name + " text met too many matches");
    return {};
}

bool satisfies(Configuration const& config, TSQueryMatch const& match, std::string_view text)
{
    // A pattern without an entry in the list has no predicates to fail.
    if (match.pattern_index >= config.predicates.size())
        return true;
    std::span<TSQueryCapture const> captures(match.captures, match.capture_count);
    for (auto const& predicate : config.predicates[match.pattern_index]) {
        if (!passes(predicate, captures, text))
            return false;
    }
    return true;
}

std::optional<std::vector<Span>> spans_of(std::span<HighlightEvent const> events)
{
    SpanCollector collector;
    for (auto const& event : events) {
        // Spans collected before the error are thrown away, so a caller never gets half a text.
        if (!collector.feed(event))
            return std::nullopt;
    }
    return std::move(collector.spans);
}

Result<std::vector<Span>> highlight(GrammarHighlighter& highlighter, Configuration const& config, std::string_view text)
{
    // Fed as the events come, so that a long text never holds its whole
    // event list.
    SpanCollector collector;
    // The result of `feed` can be ignored: after an error event `events` itself fails, and the
    // collected spans are dropped with that failure.
    WENDLE_TRY(highlighter.events(config, text, [&](HighlightEvent const& event) { (void)collector.feed(event); }));
    return std::move(collector.spans);
}

} // namespace wendle_editor::highlight
