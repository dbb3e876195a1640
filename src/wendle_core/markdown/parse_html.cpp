// Readers of one inline HTML tag: style tags, colour tags, attributes, closing
// tags and the title of a details summary.
#include "wendle_core/markdown/parse.hpp"

#include "wendle_shared/ascii.hpp"
#include "wendle_shared/hex.hpp"
#include "wendle_shared/utf8.hpp"

#include <array>
#include <utility>

namespace wendle_core::markdown::parse {

namespace utf8 = wendle_shared::utf8;

namespace {

    // Plain range checks: a byte of a multi-byte UTF-8 character lies outside both ranges, so it
    // fails whether char is signed or not.
    bool is_ascii_letter(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }

    bool is_ascii_digit(char c)
    {
        return c >= '0' && c <= '9';
    }

    // Position of the first white-space character at or after `at`, or the end.
    size_t find_white_space(std::string_view text, size_t at)
    {
        while (at < text.size()) {
            // White space may take more than one byte in UTF-8, so the scan decodes whole
            // characters. It moves on by the decoded length, which has to be at least one for the
            // loop to end.
            auto decoded = utf8::decode(text, at);
            if (utf8::is_white_space(decoded.code_point))
                return at;
            at += decoded.length;
        }
        return text.size();
    }

    // The counterpart of `find_white_space`: position of the first character that is not white
    // space, or the end when nothing but white space is left.
    size_t skip_white_space(std::string_view text, size_t at)
    {
        while (at < text.size()) {
            auto decoded = utf8::decode(text, at);
            if (!utf8::is_white_space(decoded.code_point))
                return at;
            at += decoded.length;
        }
        return text.size();
    }

    // Reads a colour as '#' with hex digits or as a word of ASCII letters, and returns it in lower
    // case: `"#FFaa00"` gives `#ffaa00`, `Red` gives `red`. Anything else, such as `rgb(1, 2, 3)`,
    // gives nothing. Trimming twice drops the space outside the quotes and then the space inside
    // them.
    std::optional<std::string> color_value(std::string_view value)
    {
        value = utf8::trim(wendle_shared::ascii::strip_quotes(utf8::trim(value)));
        if (value.empty())
            return std::nullopt;
        if (value[0] == '#' && value.size() > 1) {
            bool hex = true;
            for (char c : value.substr(1))
                hex = hex && wendle_shared::hex::digit_value(c) >= 0;
            if (hex)
                return wendle_shared::ascii::lower(value);
        }
        // A '#' value that failed the hex test ends up here too and is refused at its first
        // character.
        for (char c : value) {
            if (!is_ascii_letter(c))
                return std::nullopt;
        }
        return wendle_shared::ascii::lower(value);
    }

} // namespace

// Maps a tag such as `<b>` or `</strong >` to its style bit and whether it closes. Attributes are
// ignored, since the name stops at white space or a slash.
std::optional<HtmlStyle> html_style(std::string_view tag)
{
    tag = utf8::trim(tag);
    if (tag.size() <= 2 || tag.front() != '<' || tag.back() != '>')
        return std::nullopt;
    bool closing = tag[1] == '/';
    size_t name_start = closing ? 2 : 1;
    size_t name_end = name_start;
    // Stops short of the final '>', which is not part of the name.
    while (name_end < tag.size() - 1 && tag[name_end] != '/') {
        auto decoded = utf8::decode(tag, name_end);
        if (utf8::is_white_space(decoded.code_point))
            break;
        name_end += decoded.length;
    }
    // Decoding can step over more than one byte, so the end is held at the final '>'.
    name_end = std::min(name_end, tag.size() - 1);
    // A tag without a name, such as `</>`, has both ends at 2 and is dropped here.
    if (name_end <= name_start)
        return std::nullopt;
    std::string name = wendle_shared::ascii::lower(tag.substr(name_start, name_end - name_start));
    // Names that look the same share one bit, so `HtmlStyles` counts `<b>` and `<strong>`
    // together.
    static constexpr std::array<std::pair<std::string_view, uint32_t>, 15> names { {
        { "b", Style::STRONG },
        { "strong", Style::STRONG },
        { "i", Style::EMPHASIS },
        { "em", Style::EMPHASIS },
        { "var", Style::EMPHASIS },
        { "cite", Style::EMPHASIS },
        { "s", Style::STRIKE },
        { "del", Style::STRIKE },
        { "strike", Style::STRIKE },
        { "kbd", Style::CODE },
        { "code", Style::CODE },
        { "samp", Style::CODE },
        { "mark", Style::HIGHLIGHT },
        { "u", Style::UNDERLINE },
        { "ins", Style::UNDERLINE },
    } };
    for (auto const& [known, bit] : names) {
        if (name == known)
            return HtmlStyle { Style(bit), closing };
    }
    return std::nullopt;
}

// Finds the value of one attribute in the text after a tag's name. `name` must be given in lower
// case, because only the attributes are lowered before the search.
std::optional<std::string_view> attribute(std::string_view attributes, std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    // Positions found in this copy are used on `attributes`, so lowering must not change the byte
    // length.
    std::string lower = wendle_shared::ascii::lower(attributes);
    size_t from = 0;
    while (true) {
        size_t at = lower.find(name, from);
        if (at == std::string::npos)
            return std::nullopt;
        // Set before the checks below, so each `continue` resumes past this hit and the loop moves
        // forward.
        from = at + 1;
        if (at > 0) {
            // Refuses a hit that is the tail of a longer name: looking for `color` in
            // `bgcolor="red" color="blue"` passes over the first and returns `blue`.
            char before = lower[at - 1];
            if (is_ascii_letter(before) || is_ascii_digit(before) || before == '-')
                continue;
        }
        size_t equals = skip_white_space(attributes, at + name.size());
        if (equals >= attributes.size() || attributes[equals] != '=')
            continue;
        size_t value = skip_white_space(attributes, equals + 1);
        // An equals sign with nothing after it yields an empty value, not a missing one.
        if (value >= attributes.size())
            return attributes.substr(attributes.size());
        char quote = attributes[value];
        if (quote == '"' || quote == '\'') {
            size_t close = attributes.find(quote, value + 1);
            // An unclosed quote takes everything up to the end as the value.
            if (close == std::string_view::npos)
                close = attributes.size();
            return attributes.substr(value + 1, close - value - 1);
        }
        // The value is cut from `attributes`, not from the local lowered copy, so it keeps its
        // letter case and outlives this call.
        return attributes.substr(value, find_white_space(attributes, value) - value);
    }
}

// Reads the look set by an opening `font` or `span` tag. A closing tag keeps its slash in the name
// (`/font`), matches neither, and gives nothing, which lets the walk try `closing_tag` next.
std::optional<ColorReading> html_color(std::string_view tag)
{
    tag = utf8::trim(tag);
    if (tag.size() < 2 || tag.front() != '<' || tag.back() != '>')
        return std::nullopt;
    std::string_view inside = tag.substr(1, tag.size() - 2);
    // Drops the slash of a self-closing tag, which would otherwise stick to an unquoted value:
    // `color=red/` would not read as a colour.
    while (!inside.empty() && inside.back() == '/')
        inside.remove_suffix(1);
    if (inside.empty())
        return std::nullopt;
    size_t name_end = find_white_space(inside, 0);
    std::string name = wendle_shared::ascii::lower(inside.substr(0, name_end));
    std::string_view attributes = inside.substr(name_end);
    ColorReading reading;
    if (name == "font") {
        if (auto value = attribute(attributes, "color"))
            reading.look.color = color_value(*value);
    } else if (name == "span") {
        auto style = attribute(attributes, "style");
        if (!style)
            return std::nullopt;
        std::string_view rest = *style;
        while (true) {
            size_t semicolon = rest.find(';');
            // Without a semicolon the position is npos, and substr then takes all that is left, so
            // the last declaration needs no terminator.
            std::string_view piece = rest.substr(0, semicolon);
            size_t colon = piece.find(':');
            if (colon != std::string_view::npos) {
                std::string property = wendle_shared::ascii::lower(utf8::trim(piece.substr(0, colon)));
                std::string_view value = utf8::trim(piece.substr(colon + 1));
                syntax::Look& look = reading.look;
                if (property == "color") {
                    // Assigned outright, so a later declaration of the same property replaces an
                    // earlier one.
                    look.color = color_value(value);
                } else if (property == "background" || property == "background-color") {
                    look.background = color_value(value);
                } else if (property == "font-style") {
                    look.italic = value == "italic";
                } else if (property == "font-weight") {
                    look.bold = value == "600" || value == "700" || value == "800" || value == "900" || value == "bold"
                        || value == "bolder";
                } else if (property == "text-decoration" || property == "text-decoration-line") {
                    // Searched for and not compared, since one value can name both lines, as in
                    // `underline line-through`.
                    look.underline = value.find("underline") != std::string_view::npos;
                    look.strike = value.find("line-through") != std::string_view::npos;
                }
            }
            if (semicolon == std::string_view::npos)
                break;
            rest.remove_prefix(semicolon + 1);
        }
    } else {
        return std::nullopt;
    }
    // A look needs a text colour or a background to count: a span that sets bold alone gives
    // nothing.
    if (!reading.look.color && !reading.look.background)
        return std::nullopt;
    reading.name = std::move(name);
    return reading;
}

// Returns the lowered name of a closing tag, whatever it is: `</ Font >` gives `font`. `</>` gives
// an empty name, which `OpenColors::take_latest` answers with nothing.
std::optional<std::string> closing_tag(std::string_view tag)
{
    tag = utf8::trim(tag);
    if (tag.size() < 3 || !tag.starts_with("</") || tag.back() != '>')
        return std::nullopt;
    return wendle_shared::ascii::lower(utf8::trim(tag.substr(2, tag.size() - 3)));
}

// Finds the text between the first summary tags, as offsets into `html` that the caller must
// shift. `<summary>Title</summary>` gives 9 to 14. Both tags have to be in the same string, and an
// empty title counts as none.
std::optional<ByteRange> summary_title(std::string_view html)
{
    std::string lower = wendle_shared::ascii::lower(html);
    size_t open = lower.find("<summary");
    if (open == std::string::npos)
        return std::nullopt;
    // Searches from behind the eight characters of `<summary`, so attributes in the tag are
    // stepped over.
    size_t close_angle = lower.find('>', open + 8);
    if (close_angle == std::string::npos)
        return std::nullopt;
    size_t end_tag = lower.find("</summary>", close_angle + 1);
    if (end_tag == std::string::npos || end_tag == close_angle + 1)
        return std::nullopt;
    return ByteRange { close_angle + 1, end_tag };
}

} // namespace wendle_core::markdown::parse
