/*
 * Locates the waypoint block in one forward pass over the lines, tracking whether the current line
 * is inside a code fence and where a begin marker was seen.
 */
#include "wendle_core/waypoint/markers.hpp"

#include "wendle_shared/utf8.hpp"

namespace wendle_core::waypoint {

std::optional<Range> find(std::string_view text)
{
    // A cheap way out for most notes: all three markers contain this text.
    if (text.find("Waypoint %%") == std::string_view::npos)
        return std::nullopt;
    bool in_backticks = false;
    bool in_tildes = false;
    std::optional<size_t> begin;
    size_t start = 0;
    while (start < text.size()) {
        auto newline = text.find('\n', start);
        auto next = newline == std::string_view::npos ? text.size() : newline + 1;
        auto end = newline == std::string_view::npos ? text.size() : newline;
        while (end > start && (text[end - 1] == '\r' || text[end - 1] == '\n'))
            --end;
        auto const line = text.substr(start, end - start);
        auto const trimmed = wendle_shared::utf8::trim(line);
        auto const line_start = start;
        start = next;

        // Each kind of fence is ignored while the other is open, so a "~~~" line inside a backtick
        // block neither opens nor closes anything.
        if (!in_tildes && trimmed.starts_with("```")) {
            in_backticks = !in_backticks;
            continue;
        }
        if (!in_backticks && trimmed.starts_with("~~~")) {
            in_tildes = !in_tildes;
            continue;
        }
        if (in_backticks || in_tildes)
            continue;
        // Once a begin line is held, placeholders and further begin lines are passed over; the
        // range starts at the first one.
        if (!begin) {
            if (trimmed == BEGIN)
                begin = line_start;
            else if (trimmed == PLACEHOLDER)
                return Range { line_start, end };
            continue;
        }
        if (trimmed == END)
            return Range { *begin, end };
    }
    return std::nullopt;
}

} // namespace wendle_core::waypoint
