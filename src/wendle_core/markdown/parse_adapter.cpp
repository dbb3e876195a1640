#include "wendle_core/markdown/parse_adapter.hpp"

namespace wendle_core::markdown::parse {

commonmark::Options note_options(bool draw_math)
{
    commonmark::Options options;
    options.tables = true;
    options.footnotes = true;
    options.strikethrough = true;
    options.task_lists = true;
    options.wiki_links = true;
    options.math = draw_math;
    return options;
}

namespace {

    std::string_view source_of(commonmark::Event const& event, std::string_view source)
    {
        if (event.range.end > source.size() || event.range.start > event.range.end)
            return {};
        return source.substr(event.range.start, event.range.end - event.range.start);
    }

    // Plain text stands for exactly its source: no escape, no entity.
    bool is_plain_text(commonmark::Event const& event, std::string_view source)
    {
        if (event.kind != commonmark::EventKind::Text)
            return false;
        std::string_view covered = source_of(event, source);
        // Most texts point straight into the source; only the others need a compare.
        if (event.text.data() == covered.data() && event.text.size() == covered.size())
            return true;
        return event.text == covered;
    }

    bool starts_after_backslash(commonmark::Event const& event, std::string_view source)
    {
        return event.range.start > 0 && source[event.range.start - 1] == '\\';
    }

} // namespace

void adapt_events(
    std::span<commonmark::Event const> events, std::string_view source, std::vector<commonmark::Event>& out)
{
    out.clear();
    out.reserve(events.size());
    append_adapted(events, source, out);
}

void append_adapted(
    std::span<commonmark::Event const> events, std::string_view source, std::vector<commonmark::Event>& out)
{
    // A run joined so far reads as plain text, as its first event did.
    bool last_plain = !out.empty() && is_plain_text(out.back(), source);
    for (commonmark::Event const& event : events) {
        bool plain = is_plain_text(event, source);
        // An escaped character may start a run but never join one, or the
        // walk could not tell it was escaped.
        if (plain && last_plain && out.back().range.end == event.range.start
            && !starts_after_backslash(event, source)) {
            commonmark::Event& last = out.back();
            last.range.end = event.range.end;
            last.text = source_of(last, source);
            continue;
        }
        out.push_back(event);
        last_plain = plain;
    }
}

} // namespace wendle_core::markdown::parse
