// Cuts a line of any valid UTF-8 text around a range, as the links panel
// does for each mention: the line is valid UTF-8 again, the highlight lies
// inside it, covers the range, and is the source's own bytes, and "…" stands
// at an end only where the source line goes on past the cut.
//
// The first two bytes give where the range starts and the next two its
// length, each taken modulo the text's size; the rest is the note's text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <utf8proc.h>

#include "support/fuzz_check.hpp"
#include "wendle_ui/links_panel.hpp"

namespace {

constexpr std::string_view ELLIPSIS = "\u2026";

bool valid_utf8(std::string_view text)
{
    auto const* bytes = reinterpret_cast<utf8proc_uint8_t const*>(text.data());
    for (std::size_t at = 0; at < text.size();) {
        utf8proc_int32_t c = 0;
        utf8proc_ssize_t const n = utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &c);
        if (n <= 0)
            return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

bool continuation(std::string_view text, std::size_t at)
{
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

bool white(utf8proc_int32_t c)
{
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85)
        return true;
    utf8proc_category_t const category = utf8proc_category(c);
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
}

// Only white space and, when `marks`, list, heading and quote marks.
bool blank(std::string_view text, bool marks)
{
    auto const* bytes = reinterpret_cast<utf8proc_uint8_t const*>(text.data());
    for (std::size_t at = 0; at < text.size();) {
        char const b = text[at];
        if (marks && (b == '#' || b == '*' || b == '+' || b == '-' || b == '>')) {
            ++at;
            continue;
        }
        utf8proc_int32_t c = 0;
        utf8proc_ssize_t const n = utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &c);
        if (n <= 0 || !white(c))
            return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 4 || size > 4096)
        return 0;
    std::string_view const text(reinterpret_cast<char const*>(data) + 4, size - 4);
    // A text holding "…" itself can't tell a mark from its own character.
    if (!valid_utf8(text) || text.find(ELLIPSIS) != std::string_view::npos)
        return 0;
    std::size_t const room = text.size() + 1;
    std::size_t start = (std::size_t { data[0] } << 8 | data[1]) % room;
    std::size_t end = start + (std::size_t { data[2] } << 8 | data[3]) % room;
    end = std::min(end, text.size());
    while (continuation(text, start))
        ++start;
    end = std::max(end, start);
    while (continuation(text, end))
        ++end;

    wendle_ui::links_panel::Mention const m = wendle_ui::links_panel::mention(text, start, end);
    FUZZ_CHECK(m.at == start);
    FUZZ_CHECK(valid_utf8(m.line));
    FUZZ_CHECK(m.from <= m.to && m.to <= m.line.size());

    bool const lead = m.line.starts_with(ELLIPSIS);
    bool const trail = m.line.size() >= ELLIPSIS.size() + (lead ? ELLIPSIS.size() : 0) && m.line.ends_with(ELLIPSIS);
    std::string_view body = m.line;
    if (lead)
        body.remove_prefix(ELLIPSIS.size());
    if (trail)
        body.remove_suffix(ELLIPSIS.size());
    std::size_t const mark = lead ? ELLIPSIS.size() : 0;
    FUZZ_CHECK(m.from >= mark && m.to <= mark + body.size());
    std::size_t const hi_from = m.from - mark;
    std::size_t const hi_to = m.to - mark;

    // The source line holding the range.
    std::size_t ls = start == 0 ? std::string_view::npos : text.find_last_of("\r\n", start - 1);
    ls = ls == std::string_view::npos ? 0 : ls + 1;
    std::size_t le = text.find_first_of("\r\n", end);
    le = le == std::string_view::npos ? text.size() : le;

    // The body is the source's bytes at some place of that line where its
    // highlight covers the range, with a mark at an end exactly where the
    // line goes on past it (a repeated body may fit more than one place).
    bool found = false;
    for (std::size_t p = ls; p <= start && p + body.size() <= le && !found; ++p) {
        if (p + hi_from > start || p + hi_to < end || text.substr(p, body.size()) != body)
            continue;
        std::string_view const before = text.substr(ls, p - ls);
        std::string_view const after = text.substr(p + body.size(), le - p - body.size());
        found = lead != blank(before, true) && trail != blank(after, false);
    }
    FUZZ_CHECK(found);
    return 0;
}
