/*
 * Reads the block between a note's opening "---" and its closing "---" or "..." into ordered
 * entries, lets callers edit them, and writes the block again. FrontMatter::parse gives each
 * property line its indented or dashed followers, and parse_value turns them into a text, a list
 * or Other. Parsed entries keep their lines in `raw`; render copies those when present and
 * otherwise calls Property::write, which is why set and rename drop `raw`. Reader and writer have
 * to agree: split_property with key_fault on keys, unquote with needs_quotes on values.
 */
#include "wendle_core/markdown/properties.hpp"

#include "wendle_shared/escape.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>

namespace wendle_core::markdown::properties {

namespace utf8 = wendle_shared::utf8;

namespace {

    // `text` is a view into the note, so a Line is valid only while that text lives. For "a\r\nb"
    // the first line has the text "a" and the end 3.
    struct Line {
        std::string_view text; // without the line break and carriage returns at its end
        size_t end = 0; // just past the line break
    };

    /// The line that starts at `at`.
    Line line_from(std::string_view text, size_t at)
    {
        size_t const break_at = text.find('\n', at);
        size_t const end = break_at == std::string_view::npos ? text.size() : break_at + 1;
        std::string_view line = text.substr(at, end - at);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        return { line, end };
    }

    std::vector<Line> split_lines(std::string_view text)
    {
        std::vector<Line> lines;
        for (size_t at = 0; at < text.size(); at = lines.back().end)
            lines.push_back(line_from(text, at));
        return lines;
    }

    bool starts_with_any(std::string_view text, std::string_view characters)
    {
        return !text.empty() && characters.find(text.front()) != std::string_view::npos;
    }

    bool is_blank(std::string_view line)
    {
        return utf8::trim(line).empty();
    }

    // The key of a property line, or none for a line that holds no property.
    std::optional<std::pair<std::string_view, std::string_view>> split_property(std::string_view line)
    {
        // White space or "-" at the start marks a line that belongs to an entry above, and "#" a
        // comment. key_fault refuses the same characters, so the two sets have to change together.
        if (line.empty() || starts_with_any(line, "\t \"'#-"))
            return std::nullopt;
        // The first ": " splits, so "a:b: c" has the key "a:b". Without one, only a colon at the
        // line's end will do: "tags:" is a key, while "12:30" holds no property.
        size_t colon = line.find(": ");
        if (colon == std::string_view::npos) {
            if (line.back() != ':')
                return std::nullopt;
            colon = line.size() - 1;
        }
        std::string_view const key = utf8::trim_end(line.substr(0, colon));
        if (key.empty())
            return std::nullopt;
        return std::pair { key, utf8::trim(line.substr(colon + 1)) };
    }

    bool is_continuation(std::string_view line)
    {
        // A "-" at the margin counts too, since YAML lets a list's dashes stand level with its
        // key.
        return !is_blank(line) && starts_with_any(line, "\t -");
    }

    // Block list items; a quoted item may hold ": " because its quotes show it is
    // no nested map (a list written with such an item must read back).
    std::optional<List> block_list(std::span<std::string_view const> lines)
    {
        List items;
        for (std::string_view line : lines) {
            std::string_view const text = utf8::trim_start(line);
            // One line that is no "- " item fails the whole list, so parse_value gives Other and
            // the line is kept instead of lost.
            if (text.substr(0, 2) != "- ")
                return std::nullopt;
            std::string_view const item = text.substr(2);
            bool const quoted = starts_with_any(utf8::trim(item), "'\"");
            if (!quoted && item.find(": ") != std::string_view::npos)
                return std::nullopt;
            std::optional<std::string> content = unquote(item);
            if (!content)
                return std::nullopt;
            items.push_back(std::move(*content));
        }
        return items;
    }

    std::optional<List> flow_list(std::string_view inside)
    {
        List items;
        auto take = [&items](std::string_view piece) {
            piece = utf8::trim(piece);
            // Empty pieces are skipped, so "[]" gives no items and a comma at the end adds none.
            // An empty item has to be written as `""`, which is not an empty piece.
            if (piece.empty())
                return true;
            std::optional<std::string> content = unquote(piece);
            if (!content)
                return false;
            items.push_back(std::move(*content));
            return true;
        };
        char quote = 0;
        size_t piece_start = 0;
        for (size_t at = 0; at < inside.size(); ++at) {
            char const c = inside[at];
            if (quote != 0) {
                // A double-quoted item holds its quotes escaped: "\"" must
                // not end the item, or the list it was written in reads
                // back as something else.
                if (c == '\\' && quote == '"')
                    ++at;
                else if (c == quote)
                    quote = 0;
            } else if (c == '\'' || c == '"') {
                // A doubled single quote needs no case of its own: in 'it''s, so' the second quote
                // closes the stretch and the third opens it again, so the comma stays inside.
                quote = c;
            } else if (c == ',') {
                if (!take(inside.substr(piece_start, at - piece_start)))
                    return std::nullopt;
                piece_start = at + 1;
            }
        }
        if (!take(inside.substr(piece_start)))
            return std::nullopt;
        return items;
    }

    bool is_white_space_at_start(std::string_view text)
    {
        return !text.empty() && utf8::is_white_space(utf8::decode(text, 0).code_point);
    }

    bool is_white_space_at_end(std::string_view text)
    {
        return !text.empty() && utf8::is_white_space(utf8::decode_before(text, text.size()).code_point);
    }

    bool needs_quotes(std::string_view text, bool in_list)
    {
        // These tests mirror the places where parse_value, block_list and flow_list would cut,
        // trim or refuse plain text. A new special form in the reader needs a test here as well.
        if (text.empty() || is_white_space_at_start(text) || starts_with_any(text, ",[]{}#&*!|>%@`'\""))
            return true;
        if (text.size() > 1) {
            std::string_view const head = text.substr(0, 2);
            if (head == "- " || head == "? " || head == ": ")
                return true;
            if (is_white_space_at_end(text) || text.back() == ':')
                return true;
        }
        if (text == "-" || text == ":")
            return true;
        if (text.find(": ") != std::string_view::npos || text.find(" #") != std::string_view::npos)
            return true;
        if (text.find_first_of("\n\r\t") != std::string_view::npos)
            return true;
        // Inside brackets a quote opens a quoted stretch wherever it
        // stands, so an item holding one is quoted as a whole.
        return in_list && text.find_first_of(",[]{} \t'\"") != std::string_view::npos;
    }

    std::string quoted(std::string_view text)
    {
        return "\u201c" + std::string(text) + "\u201d";
    }

    wendle_shared::Result<void> refused(std::string message)
    {
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidInput, std::move(message));
    }

    void write_key(std::string& out, std::string_view key)
    {
        out += key;
        out += ':';
    }

} // namespace

std::optional<std::string> unquote(std::string_view text)
{
    text = utf8::trim(text);
    if (text.empty())
        return std::string();
    // A doubled quote is the only escape between single quotes: `'it''s'` gives "it's", and
    // backslashes stay as they are.
    if (text.front() == '\'') {
        if (text.size() < 2 || text.back() != '\'')
            return std::nullopt;
        std::string_view const content = text.substr(1, text.size() - 2);
        std::string out;
        out.reserve(content.size());
        for (size_t at = 0; at < content.size(); ++at) {
            out += content[at];
            if (content[at] == '\'' && at + 1 < content.size() && content[at + 1] == '\'')
                ++at;
        }
        return out;
    }
    if (text.front() == '"') {
        if (text.size() < 2 || text.back() != '"')
            return std::nullopt;
        return wendle_shared::escape::unbackslashed(text.substr(1, text.size() - 2), "\"");
    }
    return std::string(text);
}

std::string scalar(std::string_view text, bool in_list)
{
    if (!needs_quotes(text, in_list))
        return std::string(text);
    std::string out = "\"";
    out.reserve(text.size() + 2);
    wendle_shared::escape::append_backslashed(out, text, "\"");
    out += '"';
    return out;
}

std::pair<Value, bool> parse_value(std::string_view value, std::span<std::string_view const> continuation)
{
    value = utf8::trim(value);
    // Followers under a bare key may form a block list. Beside a value on the key's own line, as
    // in "a: b" with an indented line below, they make the entry Other.
    if (!continuation.empty()) {
        if (!value.empty())
            return { Other {}, false };
        if (std::optional<List> items = block_list(continuation))
            return { std::move(*items), false };
        return { Other {}, false };
    }
    if (value.empty())
        return { Text(), false };
    if (value.size() >= 2 && value.front() == '[' && value.back() == ']') {
        if (std::optional<List> items = flow_list(value.substr(1, value.size() - 2)))
            return { std::move(*items), true };
        return { Other {}, true };
    }
    // These open YAML forms such as block scalars, anchors, aliases, tags and maps. Read as plain
    // text they would be quoted, and so change their meaning, once the property is written anew.
    if (starts_with_any(value, ">&*!%{|@`"))
        return { Other {}, false };
    // Text has nowhere to hold a trailing comment, so a plain value with one becomes Other. `"a #
    // b"` passes as quoted text; `"a" # b` fails in unquote because its last character is no
    // quote.
    if (!starts_with_any(value, "'\"") && value.find(" #") != std::string_view::npos)
        return { Other {}, false };
    if (std::optional<std::string> text = unquote(value))
        return { std::move(*text), false };
    return { Other {}, false };
}

Range FrontMatter::range_of(std::string_view text)
{
    bool opened = false;
    for (size_t at = 0; at < text.size();) {
        Line const line = line_from(text, at);
        // The opening and closing tests have to match those in parse, or the two would give
        // different ranges.
        std::string_view const trimmed = utf8::trim_end(line.text);
        if (!opened) {
            if (trimmed != "---")
                return {};
            opened = true;
        } else if (trimmed == "---" || trimmed == "...") {
            return { 0, line.end };
        }
        at = line.end;
    }
    return {};
}

FrontMatter FrontMatter::parse(std::string_view text)
{
    FrontMatter front_matter;
    std::vector<Line> const lines = split_lines(text);
    if (lines.empty() || utf8::trim_end(lines[0].text) != "---")
        return front_matter;
    // The closing line is found before any entry is read, so the body of a note with an unclosed
    // block is never taken for properties.
    size_t closing = 1;
    while (closing < lines.size()) {
        std::string_view const line = utf8::trim_end(lines[closing].text);
        if (line == "---" || line == "...")
            break;
        ++closing;
    }
    if (closing == lines.size()) {
        front_matter.unclosed = true;
        return front_matter;
    }
    front_matter.range = { 0, lines[closing].end };

    size_t cursor = 1;
    while (cursor < closing) {
        std::string_view const line = lines[cursor].text;
        Property property;
        // Set before the split is checked, so lines without a property are kept too. The break
        // added is "\n", even where the note had "\r\n".
        property.raw = std::string(line) + "\n";
        auto const split = split_property(line);
        ++cursor;
        // Comments, blank lines and stray indented lines become entries with an empty key, which
        // holds their place among the properties.
        if (!split) {
            property.value = Other {};
            front_matter.properties.push_back(std::move(property));
            continue;
        }
        // For the lines "a:", "" and "  - b", the blank line ends the followers: "a" gets the
        // empty text, and "  - b" becomes a kept line of its own.
        std::vector<std::string_view> continuation;
        while (cursor < closing && is_continuation(lines[cursor].text)) {
            continuation.push_back(lines[cursor].text);
            *property.raw += lines[cursor].text;
            *property.raw += '\n';
            ++cursor;
        }
        property.key = std::string(split->first);
        auto [value, is_inline] = parse_value(split->second, continuation);
        property.value = std::move(value);
        property.is_inline = is_inline;
        front_matter.properties.push_back(std::move(property));
    }
    return front_matter;
}

void Property::write(std::string& out) const
{
    if (Text const* text = std::get_if<Text>(&value)) {
        write_key(out, key);
        // A bare "key:" reads back as the empty text, so the `""` that scalar would give isn't
        // needed.
        if (!text->empty()) {
            out += ' ';
            out += scalar(*text, false);
        }
        out += '\n';
        return;
    }
    List const* items = std::get_if<List>(&value);
    if (!items)
        return;
    write_key(out, key);
    // An empty list needs its brackets whatever `is_inline` says, because a bare "key:" would read
    // back as a text.
    if (items->empty()) {
        out += " []\n";
        return;
    }
    if (is_inline) {
        out += " [";
        for (size_t item = 0; item < items->size(); ++item) {
            if (item > 0)
                out += ", ";
            out += scalar((*items)[item], true);
        }
        out += "]\n";
        return;
    }
    out += '\n';
    // A block item ends with its line, not at a comma, so the looser quoting is enough: "a, b"
    // stays plain here but is quoted in brackets.
    for (std::string const& item : *items) {
        out += "  - ";
        out += scalar(item, false);
        out += '\n';
    }
}

std::string FrontMatter::render() const
{
    if (properties.empty())
        return {};
    std::string out = "---\n";
    for (Property const& property : properties) {
        // `raw` wins over `value`, so code that changes an entry directly has to reset `raw` too,
        // or the change isn't written.
        if (property.raw)
            out += *property.raw;
        else
            property.write(out);
    }
    // A block that was closed by "..." is closed by "---" from here on.
    out += "---\n";
    return out;
}

std::optional<std::string> key_fault(std::string_view key)
{
    if (key.empty())
        return "A property needs a name";
    if (starts_with_any(key, "\t \"'#-"))
        return "A property's name can't begin with " + quoted(key.substr(0, 1));
    if (key.find('\n') != std::string_view::npos)
        return std::string("A property's name can't hold a line break");
    // split_property would cut "a: b" at the colon and read the key "a". "a:b" is let through
    // because it reads back whole.
    if (key.find(": ") != std::string_view::npos)
        return "A property's name can't hold " + quoted(": ");
    if (is_white_space_at_end(key))
        return std::string("A property's name can't end with a space");
    return std::nullopt;
}

wendle_shared::Result<void> FrontMatter::set(std::string_view key, Value value)
{
    // Checked before the search, so an empty key can't match a kept line and overwrite it.
    if (std::optional<std::string> fault = key_fault(key))
        return refused(std::move(*fault));
    auto const found
        = std::find_if(properties.begin(), properties.end(), [key](Property const& p) { return p.key == key; });
    if (found != properties.end()) {
        found->value = std::move(value);
        found->raw.reset();
        return wendle_shared::ok();
    }
    properties.push_back(Property { std::move(value), std::string(key), std::nullopt, false });
    return wendle_shared::ok();
}

bool FrontMatter::insert(size_t index, Property property)
{
    if (!property.key.empty()) {
        bool const taken = std::any_of(
            properties.begin(), properties.end(), [&property](Property const& p) { return p.key == property.key; });
        if (taken)
            return false;
    }
    // Clamped because forming an iterator past the end is undefined.
    index = std::min(index, properties.size());
    properties.insert(properties.begin() + static_cast<ptrdiff_t>(index), std::move(property));
    return true;
}

wendle_shared::Result<void> FrontMatter::rename(std::string_view old_key, std::string_view new_key)
{
    new_key = utf8::trim(new_key);
    if (std::optional<std::string> fault = key_fault(new_key))
        return refused(std::move(*fault));
    // Stricter than key_fault, which accepts "a:b".
    if (new_key.find(':') != std::string_view::npos)
        return refused("A property's name can't hold a colon");
    auto const has_key = [](std::string_view key) { return [key](Property const& p) { return p.key == key; }; };
    // Other entries count as well, and so does the entry being renamed, so giving a property the
    // name it already has is refused.
    if (std::any_of(properties.begin(), properties.end(), has_key(new_key)))
        return refused("There's a property named " + quoted(new_key) + " already");
    // An Other entry lives only in `raw`. Resetting that for a new key would leave write with
    // nothing to put out, and the user's lines would be lost.
    auto const found = std::find_if(properties.begin(), properties.end(),
        [old_key](Property const& p) { return p.key == old_key && !std::holds_alternative<Other>(p.value); });
    if (found == properties.end())
        return refused("There's no property named " + quoted(old_key) + " to rename");
    found->key = std::string(new_key);
    found->raw.reset();
    return wendle_shared::ok();
}

void FrontMatter::move_before(size_t from, size_t before)
{
    if (from >= properties.size())
        return;
    Property moving = std::move(properties[from]);
    properties.erase(properties.begin() + static_cast<ptrdiff_t>(from));
    // Erasing shifts the later entries down by one. Moving 0 before 2 in a, b, c leaves b, c;
    // `before` becomes 1, and the result is b, a, c.
    if (before > from)
        --before;
    before = std::min(before, properties.size());
    properties.insert(properties.begin() + static_cast<ptrdiff_t>(before), std::move(moving));
}

void FrontMatter::remove(std::string_view key)
{
    // The empty key would match the kept comments and blank lines and erase them.
    if (key.empty())
        return;
    std::erase_if(properties, [key](Property const& p) { return p.key == key; });
}

} // namespace wendle_core::markdown::properties
