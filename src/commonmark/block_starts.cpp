/*
 * Decides from the bytes at a position `p` whether a line opens or closes a block, and reads the
 * rows of pipe tables. The scanners return 0 for no match and otherwise a level, a length or a
 * kind, so the caller learns from one number both that it matched and what to do next. The kind
 * found for an HTML block is what `html_block_ends` later takes to look for its end. Table rows go
 * through `split_row`, which yields offsets into the text, and the delimiter row is checked on top
 * of it.
 */
#include "commonmark/bytes.hpp"
#include "commonmark/internal.hpp"
#include "wendle_shared/ascii.hpp"

#include <algorithm>
#include <array>

// Recognisers for the lines that open blocks (headings, fences, HTML blocks,
// rules, list markers, footnote definitions) and the pipe-table row syntax.
// Each looks at the current line only.

namespace commonmark::detail {

using State = Parser::State;

namespace {

    // Only the text is lowered, so `prefix` must be in lower case. When `at` is past the end the
    // subtraction wraps to a huge number and the second test refuses it; no byte is read before
    // both have passed.
    bool starts_with_ci(std::string_view text, size_t at, std::string_view prefix)
    {
        if (text.size() - at < prefix.size() || at > text.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (wendle_shared::ascii::lower(text[at + i]) != prefix[i])
                return false;
        return true;
    }

    // `needle` must be in lower case, as for `starts_with_ci`.
    bool contains_ci(std::string_view text, std::string_view needle)
    {
        if (needle.size() > text.size())
            return false;
        for (size_t i = 0; i + needle.size() <= text.size(); ++i)
            if (starts_with_ci(text, i, needle))
                return true;
        return false;
    }

    // The array's size is written out, so it has to change with the names: a name too many does
    // not compile, and one too few leaves an empty entry at the end.
    constexpr std::array<std::string_view, 62> BLOCK_TAGS = { "address", "article", "aside", "base", "basefont",
        "blockquote", "body", "caption", "center", "col", "colgroup", "dd", "details", "dialog", "dir", "div", "dl",
        "dt", "fieldset", "figcaption", "figure", "footer", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5",
        "h6", "head", "header", "hr", "html", "iframe", "legend", "li", "link", "main", "menu", "menuitem", "nav",
        "noframes", "ol", "optgroup", "option", "p", "param", "search", "section", "summary", "table", "tbody", "td",
        "tfoot", "th", "thead", "title", "tr", "track", "ul" };

} // namespace

uint32_t scan_atx(State const& s, uint32_t p)
{
    uint32_t level = 0;
    // Counts as far as seven so that a run too long can be told from six: "#######" is refused.
    while (peek(s, p + level) == '#' && level < 7)
        ++level;
    if (level == 0 || level > 6)
        return 0;
    // "#tag" is no heading, while "##" with nothing after it is one of level 2.
    char after = peek(s, p + level);
    if (after != ' ' && after != '\t' && !is_eol_char(after))
        return 0;
    return level;
}

// Returns the length of the fence's run, and sets `fence` only on a match. The caller needs both
// to recognise the closing fence.
uint32_t scan_open_fence(State const& s, uint32_t p, char& fence)
{
    char c = peek(s, p);
    if (c != '`' && c != '~')
        return 0;
    uint32_t n = count_run(s.text.data(), p, s.line_end, c);
    if (n < 3)
        return 0;
    // A further backtick on the line makes it inline code, as in "``` a ```". Tildes have no such
    // rule.
    if (c == '`' && std::memchr(s.text.data() + p + n, '`', s.line_end - p - n) != nullptr)
        return 0;
    fence = c;
    return n;
}

// Returns the length of the run but does not compare it with the opening fence; that is left to
// the caller. Unlike an opening fence, nothing but blanks may follow.
uint32_t scan_close_fence(State const& s, uint32_t p, char fence)
{
    if (p >= s.line_end)
        return 0;
    uint32_t n = count_run(s.text.data(), p, s.line_end, fence);
    if (n < 3)
        return 0;
    for (uint32_t i = p + n; i < s.line_end; ++i)
        if (!is_space_or_tab(s.text[i]))
            return 0;
    return n;
}

// Returns 1 for a line of equals signs and 2 for one of dashes. The run must be unbroken: "== ="
// is refused at the second group. A line such as "---" also passes `scan_thematic_break`, so the
// order in which the caller asks decides.
uint32_t scan_setext(State const& s, uint32_t p)
{
    char c = peek(s, p);
    if (c != '=' && c != '-')
        return 0;
    uint32_t i = p;
    while (peek(s, i) == c)
        ++i;
    while (is_space_or_tab(peek(s, i)))
        ++i;
    if (!is_eol_char(peek(s, i)))
        return 0;
    return c == '=' ? 1 : 2;
}

/// A failed scan remembers where it failed: a later scan on the same line
/// that starts before that point meets the same byte, so nested list
/// markers ("- - - … x") stay linear.
bool scan_thematic_break(State& s, uint32_t p)
{
    // For "- - - x" from 0 the scan fails at 6, so later scans from 2 and 4 return here. A start
    // at the mark itself is scanned anew, since the byte there may be another marker: "- * * *"
    // fails at 2 and is a rule from 2 on.
    if (p < s.thematic_break_fail)
        return false;
    char c = peek(s, p);
    if (c != '*' && c != '-' && c != '_')
        return false;
    uint32_t count = 0;
    for (uint32_t i = p; i < s.line_end; ++i) {
        char d = s.text[i];
        if (d == c) {
            ++count;
        } else if (!is_space_or_tab(d)) {
            s.thematic_break_fail = i;
            return false;
        }
    }
    // Having too few markers leaves no mark, because no byte stopped the scan.
    return count >= 3;
}

// Returns the kind of HTML block, 1 to 7, or 0. `p` must stand on a "<": the tests for kinds 4, 1
// and 6 look only at the bytes after it.
uint32_t scan_html_start(State const& s, uint32_t p, bool in_paragraph)
{
    // Cut at the line's end but not at its start, so `p` stays a valid index.
    std::string_view line = s.text.substr(0, s.line_end);
    if (starts_with_ci(line, p, "<!--"))
        return 2;
    if (starts_with_ci(line, p, "<?"))
        return 3;
    if (starts_with_ci(line, p, "<![cdata["))
        return 5;
    if (peek(s, p + 1) == '!') {
        char c = peek(s, p + 2);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            return 4;
    }
    for (std::string_view tag : { "script", "pre", "style", "textarea" }) {
        if (starts_with_ci(line, p + 1, tag)) {
            char after = peek(s, p + 1 + static_cast<uint32_t>(tag.size()));
            if (after == ' ' || after == '\t' || after == '>' || is_eol_char(after))
                return 1;
        }
    }
    // A closing tag opens a block of kind 6 as well, so "</div>" counts like "<div>".
    uint32_t name = p + 1;
    if (peek(s, name) == '/')
        ++name;
    uint32_t name_end = name;
    while (name_end < s.line_end && (is_alpha(s.text[name_end]) || is_digit(s.text[name_end])))
        ++name_end;
    if (name_end > name) {
        std::string_view tag_name = s.text.substr(name, name_end - name);
        if (std::ranges::any_of(BLOCK_TAGS,
                [&](std::string_view tag) { return wendle_shared::ascii::equals_ignoring_case(tag_name, tag); })) {
            // The byte after the name must end it; "<div/>" passes by the slash followed by ">",
            // but "<div/x" does not.
            char after = peek(s, name_end);
            if (after == ' ' || after == '\t' || after == '>' || is_eol_char(after)
                || (after == '/' && peek(s, name_end + 1) == '>'))
                return 6;
        }
    }
    // Kind 7 takes any complete tag and so may not interrupt a paragraph, where a line may well
    // begin with inline HTML.
    if (in_paragraph)
        return 0;
    size_t length = scan_html_tag(line, p, HtmlTags::OpenOrClose);
    if (length == 0)
        return 0;
    // Tags of kind 1 never start a kind 7 block.
    for (std::string_view tag : { "script", "pre", "style", "textarea" })
        if (starts_with_ci(line, p + 1, tag))
            return 0;
    // The tag must stand alone on its line: "<b>" is of kind 7, "<b>text" is not.
    for (uint32_t i = p + static_cast<uint32_t>(length); i < s.line_end; ++i)
        if (!is_space_or_tab(s.text[i]))
            return 0;
    return 7;
}

// `type` is a kind returned by `scan_html_start`. Kinds 6 and 7 fall to the default because a
// blank line ends them, not a text within a line.
bool html_block_ends(State const& s, uint32_t type, uint32_t from)
{
    // The minimum keeps the length from wrapping when `from` is past the line's end; the rest is
    // then empty.
    std::string_view rest = s.text.substr(from, s.line_end - std::min(from, s.line_end));
    switch (type) {
    case 1:
        // Any of the four closing tags ends the block, whichever opened it.
        return contains_ci(rest, "</script>") || contains_ci(rest, "</pre>") || contains_ci(rest, "</style>")
            || contains_ci(rest, "</textarea>");
    case 2:
        return rest.find("-->") != std::string_view::npos;
    case 3:
        return rest.find("?>") != std::string_view::npos;
    case 4:
        return rest.find('>') != std::string_view::npos;
    case 5:
        return rest.find("]]>") != std::string_view::npos;
    default:
        return false;
    }
}

// Returns the marker's width without the blanks after it: "12) x" gives 3, with number 12 and the
// delimiter ")". `data` may already be filled in when the last test returns 0, so it counts only
// with a result above 0; `number` is not set for bullets.
uint32_t parse_list_marker(State const& s, uint32_t p, bool interrupts_paragraph, ListMarker& data)
{
    char c = peek(s, p);
    uint32_t matched = 0;
    if (c == '*' || c == '+' || c == '-') {
        char after = peek(s, p + 1);
        if (!is_space_or_tab(after) && !is_eol_char(after))
            return 0;
        data.ordered = false;
        data.c = c;
        matched = 1;
    } else if (c >= '0' && c <= '9') {
        uint32_t number = 0;
        uint32_t digits = 0;
        // A tenth digit is read only to refuse it. The number may wrap there but is then dropped;
        // nine digits, at most 999,999,999, fit.
        while (digits < 10 && peek(s, p + digits) >= '0' && peek(s, p + digits) <= '9') {
            number = number * 10 + static_cast<uint32_t>(peek(s, p + digits) - '0');
            ++digits;
        }
        if (digits > 9)
            return 0;
        char delim = peek(s, p + digits);
        if (delim != '.' && delim != ')')
            return 0;
        char after = peek(s, p + digits + 1);
        if (!is_space_or_tab(after) && !is_eol_char(after))
            return 0;
        // Keeps a wrapped sentence whose next line begins with "1986. " part of its paragraph.
        if (interrupts_paragraph && number != 1)
            return 0;
        data.ordered = true;
        data.c = delim;
        data.number = number;
        matched = digits + 1;
    } else {
        return 0;
    }
    // An empty item cannot interrupt a paragraph either, so a lone "-" below text starts no list.
    if (interrupts_paragraph) {
        uint32_t i = p + matched;
        while (is_space_or_tab(peek(s, i)))
            ++i;
        if (is_eol_char(peek(s, i)))
            return 0;
    }
    return matched;
}

/// "[^label]:" at p, for footnote definitions. Returns the length up to and
/// including the colon.
uint32_t scan_footnote_definition(State const& s, uint32_t p)
{
    if (peek(s, p) != '[' || peek(s, p + 1) != '^')
        return 0;
    uint32_t i = p + 2;
    while (i < s.line_end && s.text[i] != ']' && s.text[i] != ' ' && s.text[i] != '\t' && s.text[i] != '[')
        ++i;
    // The label may not be empty, so "[^]:" is refused; "[^1]:" gives 5.
    if (i == p + 2 || peek(s, i) != ']' || peek(s, i + 1) != ':')
        return 0;
    return i + 2 - p;
}

/// Splits a row's source [start, end) at unescaped pipes, dropping an outer
/// leading and trailing pipe; cells come back trimmed.
void split_row(std::string_view text, uint32_t start, uint32_t end, std::vector<Cell>& cells, bool& had_pipe)
{
    cells.clear();
    had_pipe = false;
    while (start < end && is_space_or_tab(text[start]))
        ++start;
    while (end > start && is_space_or_tab(text[end - 1]))
        --end;
    if (start < end && text[start] == '|') {
        ++start;
        had_pipe = true;
    }
    // When the row is a single pipe the step above has already taken it and `start` equals `end`,
    // so it is not dropped twice. An escaped pipe at the end belongs to the last cell.
    if (end > start && text[end - 1] == '|' && !(end - 1 > start && text[end - 2] == '\\')) {
        --end;
        had_pipe = true;
    }
    uint32_t cell = start;
    // Runs one step past the last byte, where `i == end` closes the last cell without reading the
    // text, so there is always at least one cell. "| a | b\|c |" gives "a" and "b\|c", with the
    // backslash left in.
    for (uint32_t i = start; i <= end; ++i) {
        if (i == end || (text[i] == '|' && !(i > start && text[i - 1] == '\\'))) {
            if (i < end)
                had_pipe = true;
            uint32_t a = cell;
            uint32_t b = i;
            while (a < b && is_space_or_tab(text[a]))
                ++a;
            while (b > a && is_space_or_tab(text[b - 1]))
                --b;
            cells.push_back({ a, b });
            cell = i + 1;
        }
    }
}

// On success `aligns` has one entry for each of `cells`. On false both may hold leftovers and must
// not be used.
bool parse_delimiter_row(State const& s, std::vector<Cell>& cells, std::vector<Alignment>& aligns)
{
    // Most paragraph lines fail on their first byte.
    bool dash = false;
    for (uint32_t i = s.first_nonspace; i < s.line_end; ++i) {
        char c = s.text[i];
        if (c == '-')
            dash = true;
        else if (c != '|' && c != ':' && c != ' ' && c != '\t')
            return false;
    }
    if (!dash)
        return false;
    bool had_pipe = false;
    split_row(s.text, s.first_nonspace, s.line_end, cells, had_pipe);
    aligns.clear();
    for (Cell const& cell : cells) {
        uint32_t a = cell.start;
        uint32_t b = cell.end;
        if (a == b)
            return false;
        // For ":-:" both flags are set and the bounds close in on the one dash, giving Center. A
        // lone ":" counts as left only, which leaves nothing between the bounds and is refused.
        bool left = s.text[a] == ':';
        bool right = b - a > 1 && s.text[b - 1] == ':';
        if (left)
            ++a;
        if (right)
            --b;
        if (a == b)
            return false;
        for (uint32_t i = a; i < b; ++i)
            if (s.text[i] != '-')
                return false;
        aligns.push_back(left && right ? Alignment::Center
                : left                 ? Alignment::Left
                : right                ? Alignment::Right
                                       : Alignment::None);
    }
    if (!had_pipe && cells.size() < 2) {
        // A lone run of dashes with no pipe is a setext underline or a rule.
        return false;
    }
    return true;
}

} // namespace commonmark::detail
