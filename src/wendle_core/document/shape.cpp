/*
 * Reads the markdown lead of a single line in two separate ways. Shape::of records the quote
 * depth, list marker, task box and heading marks from left to right, each reader starting where
 * the one before it ended. line_prefix_bytes measures the stretch that inline markup must stay out
 * of, with helpers whose rules differ from the readers', so a change on one side does not carry
 * over to the other. Both drop trailing line breaks first and keep no state between calls.
 */
#include "wendle_core/document/shape.hpp"

#include "wendle_shared/utf8.hpp"

namespace wendle_core::document {

namespace {

    bool is_blank(char c)
    {
        return c == ' ' || c == '\t';
    }
    bool is_digit(char c)
    {
        return c >= '0' && c <= '9';
    }
    bool is_bullet(char c)
    {
        return c == '-' || c == '*' || c == '+';
    }

    std::string_view without_breaks(std::string_view line)
    {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        return line;
    }

    size_t skip_blanks(std::string_view text, size_t at)
    {
        while (at < text.size() && is_blank(text[at]))
            ++at;
        return at;
    }

    /// A "[ ]", "[x]" or "[X]" box at `at` that ends the line or is followed
    /// by a space; its end includes that space.
    void read_task(std::string_view line, Shape& shape)
    {
        size_t const at = shape.marker_end;
        std::string_view const rest = line.substr(at);
        if (rest.size() < 3 || rest[0] != '[' || rest[2] != ']')
            return;
        if (rest.size() > 3 && rest[3] != ' ')
            return;
        if (rest[1] == ' ')
            shape.task = TaskState::Open;
        else if (rest[1] == 'x' || rest[1] == 'X')
            shape.task = TaskState::Done;
        else
            return;
        shape.box_start = at;
        // For "- [x] a" marker_end is 2, so the box spans 2..6; in "- [x]", with nothing after it,
        // the box ends at 5.
        shape.box_end = at + (rest.size() > 3 ? 4 : 3);
    }

    void read_numbered(std::string_view line, size_t at, Shape& shape)
    {
        size_t end = at;
        uint64_t number = 0;
        // Reads up to ten digits, one more than allowed, so that a run that is too long can be
        // told from one of nine and refused. Ten digits cannot overflow the 64-bit number.
        while (end < line.size() && is_digit(line[end]) && end - at < 10) {
            number = number * 10 + static_cast<uint64_t>(line[end] - '0');
            ++end;
        }
        size_t const digits = end - at;
        if (digits == 0 || digits > 9 || end == line.size() || (line[end] != '.' && line[end] != ')'))
            return;
        if (end + 1 < line.size() && !is_blank(line[end + 1]))
            return;
        shape.list = ListKind::Numbered;
        shape.marker_char = line[end];
        shape.number = number;
        shape.marker_start = at;
        // "12. a" gives end 2 and marker_end 4. A bare "1." counts as a marker too, and the min
        // keeps its marker_end at the line's length, 2.
        shape.marker_end = std::min(end + 2, line.size());
    }

    void read_heading(std::string_view line, size_t at, Shape& shape)
    {
        size_t end = at;
        while (end < line.size() && line[end] == '#')
            ++end;
        size_t const count = end - at;
        if (count == 0 || count > 6 || (end < line.size() && line[end] != ' '))
            return;
        shape.heading = HeadingMarks { static_cast<uint8_t>(count), at, std::min(end + 1, line.size()) };
    }

    /// A callout head "[!kind]" with an optional fold sign and spaces.
    size_t callout_end(std::string_view text, size_t at)
    {
        if (!text.substr(at).starts_with("[!"))
            return at;
        size_t const close = text.find(']', at + 2);
        if (close == std::string_view::npos)
            return at;
        // In "> [!note]- Title" the head starts at 2 and its bracket closes at 8; the fold sign
        // and the space then bring end to 11.
        size_t end = close + 1;
        if (end < text.size() && (text[end] == '+' || text[end] == '-'))
            ++end;
        while (end < text.size() && text[end] == ' ')
            ++end;
        return end;
    }

    size_t footnote_end(std::string_view text, size_t at)
    {
        if (!text.substr(at).starts_with("[^"))
            return at;
        size_t const close = text.find("]:", at + 2);
        if (close == std::string_view::npos)
            return at;
        size_t end = close + 2;
        while (end < text.size() && text[end] == ' ')
            ++end;
        return end;
    }

    size_t heading_mark_end(std::string_view text, size_t at)
    {
        size_t end = at;
        while (end < text.size() && text[end] == '#')
            ++end;
        size_t const count = end - at;
        // Unlike in read_heading, a bare "##" at the line's end does not count here: the space is
        // required and belongs to the result.
        if (count == 0 || count > 6 || end == text.size() || text[end] != ' ')
            return at;
        return end + 1;
    }

    size_t list_marker_end(std::string_view text, size_t at)
    {
        size_t end = at;
        if (end < text.size() && is_bullet(text[end])) {
            ++end;
        } else {
            while (end < text.size() && is_digit(text[end]))
                ++end;
            if (end == at || end == text.size() || (text[end] != '.' && text[end] != ')'))
                return at;
            ++end;
        }
        if (end == text.size() || text[end] != ' ')
            return at;
        ++end;
        // Each box is tried once, in this order, from where the last match ended, so "- [ ] [x] a"
        // moves end from 2 to 6 and then to 10.
        for (std::string_view box : { "[ ] ", "[x] ", "[X] " }) {
            if (text.substr(end).starts_with(box))
                end += box.size();
        }
        return end;
    }

} // namespace

Shape Shape::of(std::string_view line)
{
    line = without_breaks(line);
    Shape shape;
    size_t at = skip_blanks(line, 0);
    shape.indent = at;
    if (at == line.size()) {
        shape.body_start = line.size();
        return shape;
    }
    // Takes at most one space per mark, so "> > a" has depth 2, while with two spaces between the
    // marks the second one stays in the body and the depth is 1.
    while (at < line.size() && line[at] == '>') {
        ++at;
        if (at < line.size() && line[at] == ' ')
            ++at;
        ++shape.quote_depth;
    }
    if (shape.quote_depth > 0) {
        at = skip_blanks(line, at);
        if (at == line.size()) {
            shape.body_start = line.size();
            return shape;
        }
    }
    shape.body_start = at;

    // The returns above ensure that `at` lies inside the line here. A bullet needs a blank after
    // it, so a lone "-" is no list.
    if (is_bullet(line[at]) && at + 1 < line.size() && is_blank(line[at + 1])) {
        shape.list = ListKind::Bullet;
        shape.marker_char = line[at];
        shape.marker_start = at;
        shape.marker_end = at + 2;
    } else {
        read_numbered(line, at, shape);
    }
    if (shape.list != ListKind::None)
        read_task(line, shape);

    // Heading marks may follow a list marker or a task box, so the search starts after whichever
    // came last: at 2 in "- # a".
    size_t heading_at = at;
    if (shape.task != TaskState::None)
        heading_at = shape.box_end;
    else if (shape.list != ListKind::None)
        heading_at = shape.marker_end;
    read_heading(line, heading_at, shape);
    return shape;
}

size_t line_prefix_bytes(std::string_view line)
{
    line = without_breaks(line);
    if (wendle_shared::utf8::trim(line).empty())
        return line.size();
    size_t at = skip_blanks(line, 0);
    bool quoted = false;
    while (at < line.size() && line[at] == '>') {
        quoted = true;
        ++at;
        while (at < line.size() && line[at] == ' ')
            ++at;
    }
    // At most one of these; each gives `at` back when it does not match.
    if (size_t const end = quoted ? callout_end(line, at) : at; end != at)
        return end;
    if (size_t const end = footnote_end(line, at); end != at)
        return end;
    if (size_t const end = heading_mark_end(line, at); end != at)
        return end;
    return list_marker_end(line, at);
}

size_t line_prefix(std::string_view line)
{
    // A callout kind or a footnote label can hold non-ASCII text, so the prefix has to be counted
    // in chars and not taken from the byte length.
    return wendle_shared::utf8::count_chars(line.substr(0, line_prefix_bytes(line)));
}

} // namespace wendle_core::document
