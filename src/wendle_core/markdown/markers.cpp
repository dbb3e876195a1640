/*
 * Recognises the markers that open a markdown line: list and quote prefixes, callout headers, code
 * fences and link definitions. Each public function works on one line with no shared state, so
 * context such as being inside a fence is up to the caller. Those returning an optional give none
 * as soon as the line stops fitting, and the offsets they report are bytes from the line's start.
 * Callout headers pass their name on to the name lookup, which has a fallback instead of a
 * failure.
 */
#include "wendle_core/markdown/markers.hpp"

#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"

#include <array>
#include <utility>

namespace wendle_core::markdown {

namespace utf8 = wendle_shared::utf8;

namespace {

    bool is_space_or_tab(char c)
    {
        return c == ' ' || c == '\t';
    }

    size_t skip_white_space(std::string_view text, size_t at)
    {
        while (at < text.size()) {
            auto decoded = utf8::decode(text, at);
            if (!utf8::is_white_space(decoded.code_point))
                break;
            at += decoded.length;
        }
        return at;
    }

    size_t skip_non_white_space(std::string_view text, size_t at)
    {
        while (at < text.size()) {
            auto decoded = utf8::decode(text, at);
            if (utf8::is_white_space(decoded.code_point))
                break;
            at += decoded.length;
        }
        return at;
    }

    bool has_white_space(std::string_view text)
    {
        return skip_non_white_space(text, 0) < text.size();
    }

} // namespace

// Worked example: "  12. [x] a" gives the indent "  ", the marker "12. " with its space, a ticked
// task, and an end of 10, where "a" stands.
std::optional<ListPrefix> list_prefix(std::string_view line)
{
    size_t at = 0;
    while (at < line.size() && is_space_or_tab(line[at]))
        ++at;
    if (at == line.size())
        return std::nullopt;
    ListPrefix prefix;
    prefix.indent = std::string(line.substr(0, at));
    size_t marker_start = at;
    char first = line[at];
    bool quote = first == '>';
    if (first == '-' || first == '*' || first == '+' || quote) {
        ++at;
    } else if (first >= '0' && first <= '9') {
        while (at < line.size() && line[at] >= '0' && line[at] <= '9')
            ++at;
        // At most nine digits count as a number. The size test must come first, since the digits
        // may run to the end of the line.
        if (at == line.size() || at - marker_start > 9 || (line[at] != '.' && line[at] != ')'))
            return std::nullopt;
        ++at;
    } else {
        return std::nullopt;
    }
    // A lone ">" is a quote, but a lone "-" or "1." is no list item. The marker given here is
    // longer than the text it stands for: for ">" it is "> " while the end is 1, so don't derive
    // one from the other.
    if (at == line.size()) {
        if (!quote)
            return std::nullopt;
        prefix.marker = "> ";
        prefix.end = at;
        return prefix;
    }
    if (!is_space_or_tab(line[at]))
        return std::nullopt;
    ++at;
    prefix.marker = std::string(line.substr(marker_start, at - marker_start));
    prefix.end = at;
    if (quote)
        return prefix;
    std::string_view rest = line.substr(at);
    static constexpr std::array<std::pair<std::string_view, bool>, 3> boxes { {
        { "[ ]", false },
        { "[x]", true },
        { "[X]", true },
    } };
    for (auto const& [box, ticked] : boxes) {
        if (rest == box) {
            prefix.task = ticked;
            prefix.end = line.size();
            break;
        }
        // The space is required so that "[x](url)" or "[x]y" stays ordinary text; the prefix then
        // ends right after the list marker.
        if (rest.size() > box.size() && rest.starts_with(box) && rest[box.size()] == ' ') {
            prefix.task = ticked;
            prefix.end = at + box.size() + 1;
            break;
        }
    }
    return prefix;
}

// The depth counts from zero, so depth + 1 ">" signs are consumed. With depth 1, "> > [!tip]-
// Title" starts at 4, is folded closed, and ends at 12, where the title begins.
std::optional<CalloutMarker> callout_marker(std::string_view line, size_t depth)
{
    size_t at = 0;
    for (size_t level = 0; level <= depth; ++level) {
        at = skip_white_space(line, at);
        if (at >= line.size() || line[at] != '>')
            return std::nullopt;
        ++at;
        // Just one space is taken here, so after the last ">" a second space or a tab makes the
        // "[!" test fail.
        if (at < line.size() && line[at] == ' ')
            ++at;
    }
    if (!line.substr(at).starts_with("[!"))
        return std::nullopt;
    size_t name_start = at + 2;
    size_t close = line.find(']', name_start);
    if (close == std::string_view::npos || close == name_start)
        return std::nullopt;
    std::string_view name = line.substr(name_start, close - name_start);
    if (has_white_space(name))
        return std::nullopt;
    CalloutMarker marker;
    marker.start = at;
    marker.kind = callout_from_name(name);
    size_t end = close + 1;
    if (end < line.size() && line[end] == '+') {
        marker.fold = Fold::Open;
        ++end;
    } else if (end < line.size() && line[end] == '-') {
        marker.fold = Fold::Closed;
        ++end;
    }
    if (end < line.size() && line[end] == ' ')
        ++end;
    marker.end = end;
    return marker;
}

Callout callout_from_name(std::string_view name)
{
    // Keys must be lower case, as the name is lowered before the comparison. Keep the array size
    // equal to the number of entries: a larger one would leave blank keys that match an empty
    // name.
    static constexpr std::array<std::pair<std::string_view, Callout>, 27> names { {
        { "abstract", Callout::Abstract },
        { "summary", Callout::Abstract },
        { "tldr", Callout::Abstract },
        { "info", Callout::Info },
        { "todo", Callout::Todo },
        { "tip", Callout::Tip },
        { "hint", Callout::Tip },
        { "important", Callout::Tip },
        { "success", Callout::Success },
        { "check", Callout::Success },
        { "done", Callout::Success },
        { "question", Callout::Question },
        { "help", Callout::Question },
        { "faq", Callout::Question },
        { "warning", Callout::Warning },
        { "caution", Callout::Warning },
        { "attention", Callout::Warning },
        { "failure", Callout::Failure },
        { "fail", Callout::Failure },
        { "missing", Callout::Failure },
        { "danger", Callout::Danger },
        { "error", Callout::Danger },
        { "bug", Callout::Bug },
        { "example", Callout::Example },
        { "quote", Callout::Quote },
        { "cite", Callout::Quote },
        { "note", Callout::Note },
    } };
    std::string lower = wendle_shared::ascii::lower(utf8::trim(name));
    for (auto const& [known, kind] : names) {
        if (lower == known)
            return kind;
    }
    // An unknown name still makes a callout: "[!foo]" is shown as a note.
    return Callout::Note;
}

std::optional<FenceOpening> fence_open(std::string_view line)
{
    if (line.empty() || (line[0] != '`' && line[0] != '~'))
        return std::nullopt;
    char character = line[0];
    size_t run = line.find_first_not_of(character);
    if (run == std::string_view::npos)
        run = line.size();
    if (run < 3)
        return std::nullopt;
    // A later backtick means inline code, as in "```a```". Tildes have no such limit, so "~~~a~b"
    // opens a fence.
    if (character == '`' && line.find('`', run) != std::string_view::npos)
        return std::nullopt;
    return FenceOpening { character, run };
}

std::optional<std::vector<Span>> definition_spans(std::string_view line)
{
    size_t spaces = 0;
    // Counting goes on to four so that the test below can tell three spaces, still allowed, from
    // too many.
    while (spaces < line.size() && spaces < 4 && line[spaces] == ' ')
        ++spaces;
    if (spaces > 3 || spaces == line.size() || line[spaces] != '[')
        return std::nullopt;
    size_t colon = line.find("]:", spaces + 1);
    if (colon == std::string_view::npos)
        return std::nullopt;
    // The ranges are pushed left to right and meet end to end, covering the whole line. For "[a]:
    // b c" they are 0-1, 1-2, 2-4, 4-5, 5-6 and 6-8. Some can be empty, such as the destination of
    // "[a]:".
    std::vector<Span> spans;
    push_span(spans, 0, spaces + 1, Style::MARKUP);
    push_span(spans, spaces + 1, colon, Style::LINK);
    push_span(spans, colon, colon + 2, Style::MARKUP);
    size_t destination = skip_white_space(line, colon + 2);
    push_span(spans, colon + 2, destination, 0);
    size_t destination_end = skip_non_white_space(line, destination);
    push_span(spans, destination, destination_end, Style::URL);
    push_span(spans, destination_end, line.size(), Style::MARKUP);
    return spans;
}

} // namespace wendle_core::markdown
