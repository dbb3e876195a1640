/*
 * Turns a web page's HTML into a short title and writes a title and address as one Markdown link.
 * page_title lowers the page once, then searches the lowered copy and cuts results from the
 * original at the same offsets, which works because ASCII lowering keeps each byte's position. A
 * raw candidate passes through decode, collapse, strip_site_names and shortened, in that order,
 * and one that comes out empty gives way to the next source. titled_link stands apart from that
 * path: it takes any title and address and escapes both so that neither can break the link. No
 * state is kept between calls.
 */
#include "wendle_core/link_title.hpp"

#include "wendle_shared/ascii.hpp"
#include "wendle_shared/hex.hpp"
#include "wendle_shared/utf8.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace wendle_core::link_title {

namespace ascii = wendle_shared::ascii;
namespace utf8 = wendle_shared::utf8;

namespace {

    /// Bytes of the white-space character at `at`, or 0.
    size_t white_space_at(std::string_view text, size_t at)
    {
        // The end of the text counts as "no white space", so callers can probe at any offset
        // without checking bounds first.
        if (at >= text.size())
            return 0;
        auto decoded = utf8::decode(text, at);
        return utf8::is_white_space(decoded.code_point) ? decoded.length : 0;
    }

    size_t skip_white_space(std::string_view text, size_t at, size_t end)
    {
        while (at < end) {
            size_t space = white_space_at(text, at);
            if (space == 0)
                break;
            at += space;
        }
        return at;
    }

    /// Meta lookup over a page whose ASCII-lowered copy the caller made once.
    std::optional<std::string> meta_in(std::string_view html, std::string_view lowered, std::string_view key)
    {
        // Each round handles one tag; `from` is where the search for the next one starts.
        size_t from = 0;
        while (true) {
            size_t open = lowered.find("<meta", from);
            if (open == std::string_view::npos)
                return std::nullopt;
            size_t body_start = open + 5;
            size_t close = lowered.find('>', body_start);
            // A last tag cut off before its '>' is still read, up to the end of the page.
            size_t body_end = close == std::string_view::npos ? lowered.size() : close;

            // Attributes come in any order, so the key match and the content are gathered
            // separately and judged once the tag is read. The optional tells a missing content
            // from an empty one: content="" is a result, an empty string.
            bool matched = false;
            std::optional<std::string_view> content;
            size_t at = body_start;
            while (at < body_end) {
                if (size_t space = white_space_at(lowered, at)) {
                    at += space;
                    continue;
                }
                // A slash only separates here, so the end of a self-closing tag does not become an
                // attribute name.
                if (lowered[at] == '/') {
                    ++at;
                    continue;
                }
                size_t name_start = at;
                while (at < body_end && lowered[at] != '/' && lowered[at] != '=' && lowered[at] != '>'
                    && white_space_at(lowered, at) == 0)
                    ++at;
                if (at == name_start)
                    break; // a bare "=": the rest is not attributes
                std::string_view name = lowered.substr(name_start, at - name_start);
                at = skip_white_space(lowered, at, body_end);
                std::string_view value;
                if (at < body_end && lowered[at] == '=') {
                    ++at;
                    at = skip_white_space(lowered, at, body_end);
                    if (at < body_end && (lowered[at] == '"' || lowered[at] == '\'')) {
                        char quote = lowered[at];
                        size_t value_start = at + 1;
                        // The search is held inside this tag. With the whole page in view, a
                        // missing closing quote would pair with a quote in some later tag and
                        // carry `at` past body_end. The view starts at 0, so the offset found is
                        // valid in the page as well.
                        size_t value_end = lowered.substr(0, body_end).find(quote, value_start);
                        if (value_end == std::string_view::npos)
                            value_end = body_end;
                        // Taken from the original page, since the lowered copy has lost the
                        // value's capitals.
                        value = html.substr(value_start, value_end - value_start);
                        at = value_end < body_end ? value_end + 1 : body_end;
                    } else {
                        size_t value_start = at;
                        // Unlike a name, an unquoted value runs on through '/' and '=', so
                        // content=a/b stays whole.
                        while (at < body_end && lowered[at] != '>' && white_space_at(lowered, at) == 0)
                            ++at;
                        value = html.substr(value_start, at - value_start);
                    }
                }
                // An attribute without "=" arrives here with an empty value. The first content
                // attribute wins; later ones in the same tag are ignored.
                if ((name == "name" || name == "property") && ascii::equals_ignoring_case(value, key))
                    matched = true;
                else if (name == "content" && !content)
                    content = value;
            }
            if (matched && content)
                return std::string(*content);
            if (close == std::string_view::npos)
                return std::nullopt;
            // Resuming on the '>' itself still moves forward, as "<meta" cannot match there.
            from = close;
        }
    }

    // Gives the raw text of the page's first "<title", as a view into `html`, so it is valid only
    // as long as the page is. An empty element gives an empty view rather than none; page_title
    // then rejects it and goes on to the meta tags.
    std::optional<std::string_view> title_element(std::string_view html, std::string_view lowered)
    {
        size_t open = lowered.find("<title");
        if (open == std::string_view::npos || open + 6 >= lowered.size())
            return std::nullopt;
        // The byte after the name must end it, so a longer tag name that merely starts with
        // "title" is refused.
        char after = lowered[open + 6];
        if (after != '\t' && after != '\n' && after != '\f' && after != '\r' && after != ' ' && after != '>')
            return std::nullopt;
        size_t gt = lowered.find('>', open);
        if (gt == std::string_view::npos)
            return std::nullopt;
        // The '>' is left out of the search, so a closing tag with a space before it is found too.
        size_t close = lowered.find("</title", gt + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        return html.substr(gt + 1, close - gt - 1);
    }

    /// The longest label of the host before its last one, "www" aside; the last
    /// of equally long ones.
    std::optional<std::string> host_name(std::string_view host)
    {
        std::vector<std::string_view> labels;
        size_t start = 0;
        while (true) {
            size_t dot = host.find('.', start);
            labels.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
            if (dot == std::string_view::npos)
                break;
            start = dot + 1;
        }
        // The loop above pushes at least one label, so there is one to remove. A host without a
        // dot is left with none and gives no name.
        labels.pop_back();
        std::optional<std::string_view> best;
        size_t best_chars = 0;
        for (std::string_view label : labels) {
            if (label == "www")
                continue;
            size_t chars = utf8::count_chars(label);
            // The >= lets the later label win a tie: "news.site.org" gives "site".
            if (!best || chars >= best_chars) {
                best = label;
                best_chars = chars;
            }
        }
        if (!best)
            return std::nullopt;
        return std::string(*best);
    }

    // The spaces belong to the separators, so a hyphen inside a word never counts as one. Sizes
    // are in bytes, and some of these hold multi-byte characters.
    constexpr std::array<std::string_view, 6> SEPARATORS {
        " - ",
        " | ",
        " \u00B7 ",
        " \u2014 ",
        " \u2013 ",
        " \u2022 ",
    };

    /// Cuts site names off both ends; works on a view, so each cut costs only
    /// the length of what it compares.
    std::string_view strip_site_names(std::string_view title, std::vector<std::string> const& names)
    {
        // Passes repeat until one cuts nothing, because a cut can expose a name tested earlier.
        // With the names "Blue Hill" and "bluehill", "Walks - Blue Hill | bluehill" loses its last
        // part in the first pass and " - Blue Hill" in the second. Each cut shortens the title, so
        // the loop ends.
        bool changed = true;
        while (changed) {
            changed = false;
            for (std::string const& name : names) {
                for (std::string_view separator : SEPARATORS) {
                    size_t tail = separator.size() + name.size();
                    // The size test comes first: without it the subtractions would wrap round on a
                    // title shorter than the tail.
                    if (title.size() >= tail
                        && ascii::equals_ignoring_case(title.substr(title.size() - tail, separator.size()), separator)
                        && ascii::equals_ignoring_case(title.substr(title.size() - name.size()), name)) {
                        std::string_view cut = utf8::trim_end(title.substr(0, title.size() - tail));
                        // A cut that would leave nothing is not made, so a title that came in
                        // non-empty stays so.
                        if (!cut.empty()) {
                            title = cut;
                            changed = true;
                        }
                    }
                    if (title.size() >= tail && ascii::equals_ignoring_case(title.substr(0, name.size()), name)
                        && ascii::equals_ignoring_case(title.substr(name.size(), separator.size()), separator)) {
                        std::string_view cut = utf8::trim_start(title.substr(tail));
                        if (!cut.empty()) {
                            title = cut;
                            changed = true;
                        }
                    }
                }
            }
        }
        return title;
    }

    // Counted in decoded characters, not bytes; the ellipsis comes on top.
    constexpr size_t MAX_TITLE_CHARS = 200;

    // Steps by whole decoded characters, so the cut never falls inside a multi-byte one. A title
    // of exactly 200 characters comes back unchanged; one of 201 keeps its first 200, less any
    // white space at the cut, plus the ellipsis.
    std::string shortened(std::string_view title)
    {
        size_t at = 0;
        size_t chars = 0;
        while (at < title.size() && chars < MAX_TITLE_CHARS) {
            at += utf8::decode(title, at).length;
            ++chars;
        }
        if (at >= title.size())
            return std::string(title);
        std::string out(utf8::trim_end(title.substr(0, at)));
        out.append("\u2026");
        return out;
    }

    // `name` is what stands between '&' and ';', and is matched with its case.
    struct Named {
        std::string_view name;
        char32_t character;
    };

    // A name added here must fit in MAX_ENTITY_NAME bytes, or decode will not find its ';'.
    constexpr std::array<Named, 18> NAMED {
        Named { "lt", U'<' },
        { "gt", U'>' },
        { "amp", U'&' },
        { "quot", U'"' },
        { "apos", U'\'' },
        { "nbsp", U' ' },
        { "reg", U'\u00AE' },
        { "copy", U'\u00A9' },
        { "bull", U'\u2022' },
        { "ndash", U'\u2013' },
        { "mdash", U'\u2014' },
        { "lsquo", U'\u2018' },
        { "rsquo", U'\u2019' },
        { "ldquo", U'\u201C' },
        { "rdquo", U'\u201D' },
        { "trade", U'\u2122' },
        { "hellip", U'\u2026' },
        { "middot", U'\u00B7' },
    };

    // "#38" gives 38, an ampersand; "#x27" switches to base 16 and gives 2 * 16 + 7 = 39, an
    // apostrophe. One '+' before the digits is accepted.
    std::optional<char32_t> numeric(std::string_view name)
    {
        // `name` starts with '#' and holds at most 9 bytes, so no overflow.
        size_t at = 1;
        int base = 10;
        if (at < name.size() && (name[at] == 'x' || name[at] == 'X')) {
            base = 16;
            ++at;
        }
        if (at < name.size() && name[at] == '+')
            ++at;
        // No digits at all, as in "#" or "#x".
        if (at == name.size())
            return std::nullopt;
        uint64_t value = 0;
        for (; at < name.size(); ++at) {
            int digit = wendle_shared::hex::digit_value(name[at]);
            // The digit lookup also knows hex letters, so the base test is what refuses an 'a' in
            // a decimal number.
            if (digit < 0 || digit >= base)
                return std::nullopt;
            value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        }
        // Surrogates and values past the last code point are not characters and have no valid
        // UTF-8 form.
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return std::nullopt;
        return static_cast<char32_t>(value);
    }

    // `name` must not be empty, since front() is read unchecked; decode sees to that by requiring
    // the ';' to come after at least one byte.
    std::optional<char32_t> entity(std::string_view name)
    {
        if (name.front() == '#')
            return numeric(name);
        for (Named const& named : NAMED) {
            if (named.name == name)
                return named.character;
        }
        return std::nullopt;
    }

    // Bytes between '&' and ';', a leading '#' included. numeric relies on this bound to stay
    // clear of overflow.
    constexpr size_t MAX_ENTITY_NAME = 9;

} // namespace

// Makes a single pass and never rereads what it has produced: "&amp;lt;" becomes "&lt;", not "<".
// What it can't resolve stays as written.
std::string decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        size_t amp = text.find('&', at);
        if (amp == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, amp - at));
        // Only the next few bytes can hold the ';' of a name short enough, so
        // a page full of '&' stays linear.
        std::string_view window = text.substr(amp + 1, MAX_ENTITY_NAME + 1);
        size_t semicolon = window.find(';');
        if (semicolon != std::string_view::npos && semicolon > 0) {
            if (auto character = entity(window.substr(0, semicolon))) {
                utf8::append(out, *character);
                at = amp + 1 + semicolon + 1;
                continue;
            }
        }
        // Moving on by just this one byte matters: in "&a &lt;" the first '&' finds the ';' of the
        // second, fails as a name, and the second is still decoded on its own.
        out.push_back('&');
        at = amp + 1;
    }
    return out;
}

std::string collapse(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    bool pending_space = false;
    while (at < text.size()) {
        auto decoded = utf8::decode(text, at);
        if (utf8::is_white_space(decoded.code_point)) {
            // A space is owed only once something was written, and paid only when more text
            // follows. Leading and trailing white space thus vanish: "  a \n b " gives "a b".
            pending_space = !out.empty();
        } else {
            if (pending_space)
                out.push_back(' ');
            pending_space = false;
            out.append(text.substr(at, decoded.length));
        }
        at += decoded.length;
    }
    return out;
}

// The value comes back raw, with entities and white space untouched; page_title does that cleaning
// itself.
std::optional<std::string> meta_content(std::string_view html, std::string_view key)
{
    std::string lowered = ascii::lower(html);
    return meta_in(html, lowered, key);
}

std::optional<std::string> page_title(std::string_view html, std::string_view host)
{
    std::string lowered = ascii::lower(html);

    // Names to cut off titles, the page's own site name before the host's label. They serve only
    // for cutting: a page without a usable title gives none, not its host.
    std::vector<std::string> names;
    if (auto site = meta_in(html, lowered, "og:site_name")) {
        std::string name = collapse(decode(*site));
        if (!name.empty())
            names.push_back(std::move(name));
    }
    if (auto name = host_name(host))
        names.push_back(std::move(*name));

    auto from_candidate = [&](std::string_view raw) -> std::optional<std::string> {
        // Decoding goes first because an entity can itself stand for white space, which collapse
        // must then see.
        std::string title = collapse(decode(raw));
        if (title.empty())
            return std::nullopt;
        // strip_site_names returns a view into the local `title`; shortened copies it before that
        // string is gone.
        return shortened(strip_site_names(title, names));
    };
    if (auto element = title_element(html, lowered)) {
        if (auto title = from_candidate(*element))
            return title;
    }
    for (std::string_view key : { std::string_view("og:title"), std::string_view("twitter:title") }) {
        if (auto raw = meta_in(html, lowered, key)) {
            if (auto title = from_candidate(*raw))
                return title;
        }
    }
    return std::nullopt;
}

namespace {

    bool is_entity_char(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
    }

    /// True when the '&' at `at` starts what a reader could take for an
    /// entity ("&amp;", "&#38;"): letters, digits and '#' up to a ';'.
    bool starts_entity(std::string_view text, size_t at)
    {
        // No length limit here, unlike decode: a run of any length up to a ';' counts. "&copy;"
        // does, while "&b=1" and "&;" do not.
        size_t end = at + 1;
        while (end < text.size() && is_entity_char(text[end]))
            ++end;
        return end > at + 1 && end < text.size() && text[end] == ';';
    }

    /// A bare destination can't hold these; inside angle brackets only the
    /// line breaks stay impossible.
    bool needs_angles(std::string_view address)
    {
        // Balanced parentheses may stay bare. "a(b)" ends at depth 0, "a(b" ends at 1, and "a)b("
        // drops below 0 at once, though its counts match.
        long depth = 0;
        for (char c : address) {
            // Without the cast, bytes of non-ASCII characters would be negative where char is
            // signed, and would pass for control characters.
            auto const byte = static_cast<unsigned char>(c);
            if (byte <= 0x20 || byte == 0x7F || c == '<' || c == '>')
                return true;
            if (c == '(')
                ++depth;
            else if (c == ')' && --depth < 0)
                return true;
        }
        return depth != 0;
    }

    /// The address as a link destination reads it back: backslashes and
    /// entity-like text escaped, angle brackets escaped inside angles, and
    /// what no destination can hold (line breaks, NUL, which readers replace)
    /// percent-encoded, which names the same address.
    void append_destination(std::string& out, std::string_view address, bool angled)
    {
        // In this switch `continue` moves to the next byte because the replacement is complete,
        // while `break` falls through to the append below, so an escaping backslash gets its
        // character after it.
        for (size_t at = 0; at < address.size(); ++at) {
            char const c = address[at];
            switch (c) {
            case '\\':
                out += "\\\\";
                continue;
            case '&':
                if (starts_entity(address, at))
                    out += '\\';
                break;
            case '<':
            case '>':
                // `angled` must be what needs_angles gave for this same address; a bare
                // destination then holds no '<' or '>' at all.
                if (angled)
                    out += '\\';
                break;
            case '\n':
                out += "%0A";
                continue;
            case '\r':
                out += "%0D";
                continue;
            case '\0':
                out += "%00";
                continue;
            default:
                break;
            }
            out += c;
        }
    }

} // namespace

std::string titled_link(std::string_view title, std::string_view address)
{
    std::string out;
    out.reserve(title.size() + address.size() + 8);
    out.push_back('[');
    // "[^" starts a footnote, which a line can take for a definition.
    if (title.starts_with('^'))
        out.push_back('\\');
    // Going byte by byte is sound for UTF-8: the characters tested are ASCII, and no byte of a
    // multi-byte character equals one.
    for (char c : title) {
        // The link text stays on one line: a line break there could end the
        // paragraph, or start a heading or list, before the link closes.
        if (c == '\n' || c == '\r') {
            out.push_back(' ');
            continue;
        }
        // Code spans, math, autolinks and HTML bind tighter than a link's
        // brackets: one opened in the title could run on into the address.
        if (c == '[' || c == ']' || c == '\\' || c == '`' || c == '$' || c == '<')
            out.push_back('\\');
        out.push_back(c);
    }
    // One decision governs the opening, the escaping and the closing, which have to agree. Title
    // "a]b" with address "x y" gives "[a\]b](<x y>)".
    bool const angled = needs_angles(address);
    out.append(angled ? "](<" : "](");
    append_destination(out, address, angled);
    out.append(angled ? ">)" : ")");
    return out;
}

} // namespace wendle_core::link_title
