/*
 * Claims stretches of one line as comments, bare addresses, tags and highlights by setting style
 * bits and taken flags for their bytes. The rules keep no state of their own: they pass results on
 * through the two arrays behind RuleLine's spans, which need an entry for each byte of the text.
 * scan_all sets the order, and a byte taken by an earlier rule can't be claimed by a later one.
 */
#include "wendle_core/markdown/rules.hpp"

#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>

namespace wendle_core::markdown::rules {

namespace utf8 = wendle_shared::utf8;

namespace {

    constexpr auto npos = std::string_view::npos;

    bool is_free(RuleLine const& line, size_t start, size_t end)
    {
        for (size_t i = start; i < end; ++i) {
            if (line.taken[i] != 0)
                return false;
        }
        return true;
    }

    void mark(RuleLine const& line, size_t start, size_t end, uint32_t bits)
    {
        for (size_t i = start; i < end; ++i) {
            line.styles[i] |= bits;
            line.taken[i] = 1;
        }
    }

    bool is_ascii_digit(char c)
    {
        return c >= '0' && c <= '9';
    }

    // Consumes one or more ASCII digits at `at`; false when there are none.
    bool digits(std::string_view text, size_t& at)
    {
        size_t from = at;
        while (at < text.size() && is_ascii_digit(text[at]))
            ++at;
        return at > from;
    }

    // "C" and digits, when present.
    bool optional_column(std::string_view text, size_t& at)
    {
        if (at < text.size() && text[at] == 'C') {
            ++at;
            return digits(text, at);
        }
        return true;
    }

    bool is_tag_char(char32_t c)
    {
        if (c < 0x80) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/'
                || c == '_';
        }
        return wendle_shared::unicode::is_alphanumeric(c);
    }

    bool is_url_trailing_punctuation(char c)
    {
        switch (c) {
        case '!':
        case '"':
        case '\'':
        case '*':
        case ',':
        case '.':
        case ':':
        case ';':
        case '?':
        case '_':
        case '~':
            return true;
        default:
            return false;
        }
    }

    // The end of an address that starts at `start`: the first white-space
    // character or "<", or the line's end.
    size_t address_end(std::string_view text, size_t start)
    {
        size_t at = start;
        while (at < text.size()) {
            unsigned char byte = static_cast<unsigned char>(text[at]);
            if (byte < 0x80) {
                if (byte == '<' || (byte >= 0x09 && byte <= 0x0D) || byte == ' ')
                    return at;
                ++at;
                continue;
            }
            auto decoded = utf8::decode(text, at);
            if (utf8::is_white_space(decoded.code_point))
                return at;
            at += decoded.length;
        }
        return at;
    }

    void scan_addresses(RuleLine const& line, std::string_view prefix)
    {
        std::string_view text = line.text;
        size_t cursor = 0;
        while (cursor < text.size()) {
            size_t b = text.find(prefix, cursor);
            if (b == npos)
                return;
            size_t e = address_end(text, b + prefix.size());
            size_t opens = static_cast<size_t>(
                std::count(text.begin() + static_cast<ptrdiff_t>(b), text.begin() + static_cast<ptrdiff_t>(e), '('));
            size_t closes = static_cast<size_t>(
                std::count(text.begin() + static_cast<ptrdiff_t>(b), text.begin() + static_cast<ptrdiff_t>(e), ')'));
            while (e > b) {
                char last = text[e - 1];
                if (is_url_trailing_punctuation(last)) {
                    --e;
                    continue;
                }
                if (last == ')' && opens < closes) {
                    --e;
                    --closes;
                    continue;
                }
                break;
            }
            // A prefix with nothing after it is no address, and a range with even one taken byte
            // is left alone as a whole.
            if (e > b + prefix.size() && is_free(line, b, e))
                mark(line, b, e, Style::URL);
            cursor = std::max(e, b + 1);
        }
    }

    bool is_tag_boundary(RuleLine const& line, size_t p)
    {
        if (p == 0)
            return true;
        char before = line.text[p - 1];
        if (before == '\t' || before == '\n' || before == '\f' || before == '\r' || before == ' ')
            return true;
        // A free ">" is plain text, so "a>#b" has no tag. After a taken one a tag may start,
        // unless the byte before it has the URL style.
        if (before != '>' || line.taken[p - 1] == 0)
            return false;
        return p < 2 || !line.styles[p - 2].has(Style::URL);
    }

} // namespace

bool is_line_anchor(std::string_view name)
{
    size_t at = 0;
    if (name.empty() || name[0] != 'L')
        return false;
    ++at;
    if (!digits(name, at) || !optional_column(name, at))
        return false;
    if (at < name.size() && name[at] == '-') {
        ++at;
        if (at < name.size() && name[at] == 'L')
            ++at;
        if (!digits(name, at) || !optional_column(name, at))
            return false;
    }
    // Anything left over, as in "L12x", makes it an ordinary name. "L3C5-7" passes, since the "L"
    // after the dash may be left out.
    return at == name.size();
}

void Comments::scan(RuleLine line) const
{
    std::string_view text = line.text;
    size_t cursor = 0;
    while (cursor < text.size()) {
        size_t b = text.find("%%", cursor);
        if (b == npos)
            return;
        // Searching from b + 2 keeps the opening signs from closing themselves: "%%%" runs to the
        // line's end.
        size_t c = text.find("%%", b + 2);
        size_t end = c == npos ? text.size() : c + 2;
        if (is_free(line, b, end))
            mark(line, b, end, Style::MARKUP);
        cursor = end;
    }
}

void BareUrls::scan(RuleLine line) const
{
    scan_addresses(line, "https://");
    scan_addresses(line, "http://");
}

void Tags::scan(RuleLine line) const
{
    std::string_view text = line.text;
    size_t cursor = 0;
    while (cursor < text.size()) {
        size_t p = text.find('#', cursor);
        if (p == npos)
            return;
        // Moved on before the tests, so each `continue` below goes to the next "#".
        cursor = p + 1;
        if (!is_tag_boundary(line, p) || line.styles[p].has(Style::LINK))
            continue;
        size_t end = p + 1;
        bool all_digits = true;
        while (end < text.size()) {
            auto decoded = utf8::decode(text, end);
            if (!is_tag_char(decoded.code_point))
                break;
            if (decoded.code_point < '0' || decoded.code_point > '9')
                all_digits = false;
            end += decoded.length;
        }
        // "#" alone, "#12" and "#L12" are no tags, while "#1a" is one.
        if (end == p + 1 || all_digits || is_line_anchor(text.substr(p + 1, end - p - 1)))
            continue;
        if (!is_free(line, p, end))
            continue;
        mark(line, p, end, Style::TAG);
        cursor = end;
    }
}

void Highlight::scan(RuleLine line) const
{
    std::string_view text = line.text;
    size_t cursor = 0;
    while (cursor < text.size()) {
        size_t h = text.find("==", cursor);
        if (h == npos)
            return;
        if (line.taken[h] != 0 || line.taken[h + 1] != 0) {
            cursor = h + 2;
            continue;
        }
        // An opener needs text right after it, so "a == b" and "===" stay plain.
        if (h + 2 < text.size()) {
            char32_t next = utf8::decode(text, h + 2).code_point;
            if (next == '=' || utf8::is_white_space(next)) {
                cursor = h + 2;
                continue;
            }
        }
        size_t g = text.find("==", h + 2);
        while (g != npos) {
            bool refused = g == h + 2 || line.taken[g] != 0 || line.taken[g + 1] != 0
                || utf8::is_white_space(utf8::decode_before(text, g).code_point);
            if (!refused)
                break;
            // Steps by one byte, because the next "==" may overlap the refused one.
            g = text.find("==", g + 1);
        }
        // A later opener would search a shorter stretch under the same tests, so it couldn't find
        // a closer either and the line is done.
        if (g == npos)
            return;
        mark(line, h, h + 2, Style::MARKUP);
        mark(line, g, g + 2, Style::MARKUP);
        // Adds the style without taking the bytes, so a tag or address between the delimiters
        // keeps its own bits and is highlighted as well.
        for (size_t i = h + 2; i < g; ++i)
            line.styles[i] |= Style::HIGHLIGHT;
        cursor = g + 2;
    }
}

void scan_all(RuleLine line)
{
    Comments().scan(line);
    BareUrls().scan(line);
    Tags().scan(line);
    Highlight().scan(line);
}

} // namespace wendle_core::markdown::rules
