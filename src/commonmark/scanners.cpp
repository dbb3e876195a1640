#include "commonmark/internal.hpp"
#include "wendle_shared/ascii.hpp"

// Scanners shared by the inline pass and link reference definitions: link
// labels, destinations and titles, and raw HTML.

namespace commonmark {

using namespace detail;
using State = Parser::State;

namespace detail {

    /// "[" at i: finds the matching "]" of a link label (no unescaped brackets,
    /// at most 999 characters). Sets `end` after the "]".
    bool scan_label(std::string_view b, uint32_t i, uint32_t& end)
    {
        if (i >= b.size() || b[i] != '[')
            return false;
        uint32_t j = i + 1;
        uint32_t length = 0;
        while (j < b.size() && b[j] != '[' && b[j] != ']') {
            if (b[j] == '\\' && j + 1 < b.size() && is_ascii_punct(static_cast<unsigned char>(b[j + 1]))) {
                j += 2;
                length += 2;
            } else {
                ++j;
                ++length;
            }
            if (length > MAX_LABEL)
                return false;
        }
        if (j >= b.size() || b[j] != ']')
            return false;
        end = j + 1;
        return true;
    }

    /// A link destination at i. `to_end` allows the destination to run to the
    /// end of the buffer (definitions); inline links need a ")" after it.
    bool scan_destination(std::string_view b, uint32_t i, uint32_t& end, bool to_end)
    {
        uint32_t n = static_cast<uint32_t>(b.size());
        if (i < n && b[i] == '<') {
            uint32_t j = i + 1;
            while (j < n) {
                char c = b[j];
                if (c == '\\' && j + 1 < n && is_ascii_punct(static_cast<unsigned char>(b[j + 1]))) {
                    j += 2;
                } else if (c == '>') {
                    end = j + 1;
                    return true;
                } else if (c == '<' || c == '\n' || c == '\r') {
                    return false;
                } else {
                    ++j;
                }
            }
            return false;
        }
        uint32_t j = i;
        int depth = 0;
        while (j < n) {
            unsigned char c = static_cast<unsigned char>(b[j]);
            if (c == '\\' && j + 1 < n && is_ascii_punct(static_cast<unsigned char>(b[j + 1]))) {
                j += 2;
            } else if (c == '(') {
                ++depth;
                ++j;
                if (depth > 32)
                    return false;
            } else if (c == ')') {
                if (depth == 0)
                    break;
                --depth;
                ++j;
            } else if ((c <= ' ' && c != 0) || c == 0x7f) {
                // Spaces and controls end it, but not U+0000: it stands for U+FFFD.
                break;
            } else {
                ++j;
            }
        }
        if (depth != 0 || (j >= n && !to_end))
            return false;
        end = j;
        return true;
    }

    bool scan_title(std::string_view b, uint32_t i, uint32_t& end)
    {
        if (i >= b.size())
            return false;
        char open = b[i];
        char close;
        if (open == '"' || open == '\'') {
            close = open;
        } else if (open == '(') {
            close = ')';
        } else {
            return false;
        }
        for (uint32_t j = i + 1; j < b.size(); ++j) {
            char c = b[j];
            if (c == '\\' && j + 1 < b.size() && is_ascii_punct(static_cast<unsigned char>(b[j + 1]))) {
                ++j;
            } else if (c == close) {
                end = j + 1;
                return true;
            } else if (open == '(' && c == '(') {
                return false;
            }
        }
        return false;
    }

} // namespace detail

namespace {

    size_t scan_tag_name(std::string_view t, size_t i)
    {
        if (i >= t.size() || !is_alpha(t[i]))
            return 0;
        size_t j = i + 1;
        while (j < t.size() && (is_alpha(t[j]) || is_digit(t[j]) || t[j] == '-'))
            ++j;
        return j - i;
    }

    size_t scan_open_tag(std::string_view t, size_t at)
    {
        size_t i = at + 1;
        size_t name = scan_tag_name(t, i);
        if (name == 0)
            return 0;
        i += name;
        for (;;) {
            size_t ws = i;
            while (ws < t.size() && is_ws(t[ws]))
                ++ws;
            if (ws >= t.size())
                return 0;
            if (t[ws] == '>')
                return ws + 1 - at;
            if (t[ws] == '/')
                return (ws + 1 < t.size() && t[ws + 1] == '>') ? ws + 2 - at : 0;
            if (ws == i)
                return 0; // attributes need white space before them
            char c = t[ws];
            if (!(is_alpha(c) || c == '_' || c == ':'))
                return 0;
            size_t j = ws + 1;
            while (j < t.size()
                && (is_alpha(t[j]) || is_digit(t[j]) || t[j] == '_' || t[j] == '.' || t[j] == ':' || t[j] == '-'))
                ++j;
            i = j;
            size_t k = j;
            while (k < t.size() && is_ws(t[k]))
                ++k;
            if (k < t.size() && t[k] == '=') {
                ++k;
                while (k < t.size() && is_ws(t[k]))
                    ++k;
                if (k >= t.size())
                    return 0;
                char q = t[k];
                if (q == '"' || q == '\'') {
                    size_t close = t.find(q, k + 1);
                    if (close == std::string_view::npos)
                        return 0;
                    i = close + 1;
                } else {
                    size_t v = k;
                    while (v < t.size() && !is_ws(t[v]) && t[v] != '"' && t[v] != '\'' && t[v] != '=' && t[v] != '<'
                        && t[v] != '>' && t[v] != '`')
                        ++v;
                    if (v == k)
                        return 0;
                    i = v;
                }
            }
        }
    }

    size_t scan_close_tag(std::string_view t, size_t at)
    {
        size_t i = at + 2;
        size_t name = scan_tag_name(t, i);
        if (name == 0)
            return 0;
        i += name;
        while (i < t.size() && is_ws(t[i]))
            ++i;
        if (i < t.size() && t[i] == '>')
            return i + 1 - at;
        return 0;
    }

    size_t find_end(std::string_view t, size_t from, std::string_view marker, size_t at)
    {
        size_t found = t.find(marker, from);
        if (found == std::string_view::npos)
            return 0;
        return found + marker.size() - at;
    }

} // namespace

size_t detail::scan_html_tag(std::string_view t, size_t at, HtmlTags which)
{
    if (at + 1 >= t.size() || t[at] != '<')
        return 0;
    char c = t[at + 1];
    if (c == '/')
        return scan_close_tag(t, at);
    if (which == HtmlTags::Any) {
        if (c == '?')
            return find_end(t, at + 2, "?>", at);
        if (c == '!') {
            if (t.substr(at, 4) == "<!--") {
                if (t.substr(at + 4, 1) == ">")
                    return 5;
                if (t.substr(at + 4, 2) == "->")
                    return 6;
                return find_end(t, at + 4, "-->", at);
            }
            if (t.substr(at, 9) == "<![CDATA[")
                return find_end(t, at + 9, "]]>", at);
            if (at + 2 < t.size() && is_alpha(t[at + 2]))
                return find_end(t, at + 2, ">", at);
            return 0;
        }
    }
    return scan_open_tag(t, at);
}

std::string_view State::lookup_key(std::string_view label)
{
    bool ascii = true;
    for (char c : label)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    scratch.clear();
    if (!ascii) {
        scratch = normalize_label(label);
        return scratch;
    }
    bool space = false;
    for (char c : label) {
        if (is_ws(c)) {
            space = !scratch.empty();
            continue;
        }
        if (space)
            scratch.push_back(' ');
        space = false;
        scratch.push_back(wendle_shared::ascii::lower(c));
    }
    return scratch;
}

bool State::parse_definition(std::string const& buf, uint32_t& pos)
{
    std::string_view b = buf;
    uint32_t n = static_cast<uint32_t>(b.size());
    uint32_t label_end = 0;
    if (!scan_label(b, pos, label_end))
        return false;
    std::string_view label = b.substr(pos + 1, label_end - pos - 2);
    uint32_t i = label_end;
    if (i >= n || b[i] != ':')
        return false;
    ++i;
    i = skip_spaces(b, i);
    if (i < n && b[i] == '\n')
        i = skip_spaces(b, i + 1);
    uint32_t dest_start = i;
    uint32_t dest_end = 0;
    if (!scan_destination(b, i, dest_end, true))
        return false;
    if (dest_end == dest_start)
        return false;
    i = dest_end;
    uint32_t before_title = i;
    i = skip_spaces(b, i);
    if (i < n && b[i] == '\n')
        i = skip_spaces(b, i + 1);
    uint32_t title_start = 0;
    uint32_t title_end = 0;
    bool has_title = i != before_title && scan_title(b, i, title_end);
    if (has_title) {
        title_start = i;
        i = title_end;
    } else {
        i = before_title;
    }
    i = skip_spaces(b, i);
    if (i < n && b[i] != '\n') {
        if (!has_title)
            return false;
        has_title = false;
        i = skip_spaces(b, before_title);
        if (i < n && b[i] != '\n')
            return false;
    }
    std::string_view key = lookup_key(label);
    if (key.empty())
        return false;
    pos = i < n ? i + 1 : n;

    std::string_view dest = b.substr(dest_start, dest_end - dest_start);
    if (!dest.empty() && dest.front() == '<')
        dest = dest.substr(1, dest.size() - 2);
    std::string_view title;
    if (has_title)
        title = b.substr(title_start + 1, title_end - title_start - 2);
    ReferenceDefinition def;
    def.label = arena.copy(label);
    def.destination = arena.copy(unescape(dest, arena, unescape_buffer));
    def.title = arena.copy(unescape(title, arena, unescape_buffer));
    definitions.push_back(def);
    definition_map.try_emplace(std::string(key), DefinitionValue { def.destination, def.title });
    return true;
}

} // namespace commonmark
