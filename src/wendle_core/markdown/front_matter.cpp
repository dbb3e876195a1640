/*
 * Finds the front-matter block at the head of a text, reads fields and tags from it, and splits
 * its lines into styled spans. The field and tag readers both take the block's lines from
 * front_matter_lines and test each with front_matter_key. Reading and styling share tag_ranges and
 * trim_tag, so a change to either shows in both. No state is kept between calls; the line and key
 * views point into the caller's text, which must outlive them.
 */
#include "wendle_core/markdown/front_matter.hpp"

#include "wendle_shared/ascii.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_core::markdown {

namespace utf8 = wendle_shared::utf8;

namespace {

    // Only trailing white space is trimmed, so an indented "---" is no fence. With `closing` set,
    // "..." counts too: it can end a block but not open one.
    bool is_fence(std::string_view line, bool closing)
    {
        std::string_view trimmed = utf8::trim_end(line);
        return trimmed == "---" || (closing && trimmed == "...");
    }

    bool is_tags_key(std::string_view key)
    {
        return wendle_shared::ascii::equals_ignoring_case(key, "tag")
            || wendle_shared::ascii::equals_ignoring_case(key, "tags");
    }

    // The item of a list line ("- x" after leading white space), if it is one.
    std::optional<std::string_view> list_item(std::string_view line)
    {
        std::string_view rest = utf8::trim_start(line);
        if (!rest.starts_with("- "))
            return std::nullopt;
        return rest.substr(2);
    }

} // namespace

// The first line must be a fence, and only a closing fence returns the lines. Two "---" lines in a
// row therefore give an empty list, while "---" followed by "a: 1" and the end of the text gives
// none.
std::optional<std::vector<std::string_view>> front_matter_lines(std::string_view text)
{
    // A file's byte-order mark comes before its first line, not in it.
    text = utf8::without_mark(text);
    // Read only up to the closing fence: the body has no part in the block,
    // and the block's readers ask for it several times a note.
    std::vector<std::string_view> lines;
    bool opened = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t newline = text.find('\n', at);
        size_t end = newline == std::string_view::npos ? text.size() : newline;
        std::string_view line = text.substr(at, end - at);
        if (newline != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        if (!opened) {
            if (!is_fence(line, false))
                return std::nullopt;
            opened = true;
        } else if (is_fence(line, true)) {
            return lines;
        } else {
            lines.push_back(line);
        }
        if (newline == std::string_view::npos)
            break;
        at = newline + 1;
    }
    return std::nullopt;
}

std::optional<std::pair<std::string_view, std::string_view>> front_matter_key(std::string_view line)
{
    // Only the first colon splits: "url: a:b" gives the key "url" and the rest " a:b".
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    std::string_view key = line.substr(0, colon);
    for (size_t at = 0; at < key.size();) {
        auto decoded = utf8::decode(key, at);
        char32_t c = decoded.code_point;
        // A space is not a key character, which rules out indented lines and list items such as "-
        // a: b".
        if (c != '_' && c != '-' && !wendle_shared::unicode::is_alphanumeric(c))
            return std::nullopt;
        at += decoded.length;
    }
    return std::pair { key, line.substr(colon + 1) };
}

std::optional<std::string> front_matter_field(std::string_view text, std::string_view name)
{
    auto lines = front_matter_lines(text);
    if (!lines)
        return std::nullopt;
    for (std::string_view line : *lines) {
        auto key = front_matter_key(line);
        if (!key || !wendle_shared::ascii::equals_ignoring_case(key->first, name))
            continue;
        std::string_view value = wendle_shared::ascii::strip_quotes(utf8::trim(key->second));
        // A matching key with a blank value does not end the search: "title:" followed by "title:
        // A" gives "A".
        if (!value.empty())
            return std::string(value);
    }
    return std::nullopt;
}

std::vector<std::string> front_matter_tags(std::string_view text)
{
    std::vector<std::string> tags;
    auto lines = front_matter_lines(text);
    if (!lines)
        return tags;
    bool under_tags = false;
    for (std::string_view line : *lines) {
        if (auto key = front_matter_key(line)) {
            bool tags_key = is_tags_key(key->first);
            // A list is read only under a tags key with nothing after its colon. Every later key
            // line sets this again, so the next key ends the list.
            under_tags = tags_key && utf8::trim(key->second).empty();
            if (tags_key) {
                for (ByteRange range : tag_ranges(key->second))
                    tags.emplace_back(key->second.substr(range.start, range.end - range.start));
            }
            continue;
        }
        if (!under_tags)
            continue;
        auto item = list_item(line);
        // A line that is neither a key nor an item is passed over without ending the list, so
        // items after a blank line still count.
        if (!item)
            continue;
        // The whole item is one tag, inner spaces included: "- #big idea" gives "big idea".
        ByteRange range = trim_tag(*item, 0, item->size());
        if (range.start < range.end)
            tags.emplace_back(item->substr(range.start, range.end - range.start));
    }
    return tags;
}

std::vector<Span> front_matter_spans(std::string_view line, LineRole role)
{
    std::vector<Span> spans;
    // The role is asked first because the line alone does not tell: an item such as "- a" has no
    // key and would end as unstyled text below.
    if (role.tag == RoleTag::FrontMatterItem) {
        size_t dash = line.find('-');
        size_t value = 0;
        if (dash != std::string_view::npos) {
            push_span(spans, 0, dash + 1, Style::MARKUP);
            value = dash + 1;
        }
        tag_chips(line, value, true, spans);
        return spans;
    }
    if (is_fence(line, true)) {
        push_span(spans, 0, line.size(), Style::MARKUP);
        return spans;
    }
    if (auto key = front_matter_key(line)) {
        size_t colon_end = key->first.size() + 1;
        push_span(spans, 0, colon_end, Style::KEY);
        if (is_tags_key(key->first))
            tag_chips(line, colon_end, false, spans);
        else
            push_span(spans, colon_end, line.size(), 0);
        return spans;
    }
    push_span(spans, 0, line.size(), 0);
    return spans;
}

// Cuts at commas when the value opens with "[" or holds a comma anywhere, otherwise at white
// space. So "#a #b" gives two tags, but "big idea, b" gives "big idea" and "b". In "[a, b]" the
// pieces are [0, 2) and [3, 6), trimmed to [1, 2) and [4, 5).
std::vector<ByteRange> tag_ranges(std::string_view value)
{
    std::vector<ByteRange> ranges;
    std::string_view leading = utf8::trim_start(value);
    bool commas = leading.starts_with('[') || value.find(',') != std::string_view::npos;
    size_t piece_start = 0;
    bool begun = false;
    char quote = 0;
    auto close_piece = [&](size_t end) {
        ByteRange range = trim_tag(value, piece_start, end);
        // Empty pieces are dropped, so "a,,b" or a run of spaces adds no tag.
        if (range.start < range.end)
            ranges.push_back(range);
    };
    size_t at = 0;
    while (at < value.size()) {
        auto decoded = utf8::decode(value, at);
        char32_t c = decoded.code_point;
        size_t next = at + decoded.length;
        // Inside quotes separators do not cut, so "a, b" in double quotes stays one tag. A quote
        // that is never closed runs to the end of the value.
        if (quote != 0) {
            if (c == static_cast<unsigned char>(quote))
                quote = 0;
            at = next;
            continue;
        }
        bool white = utf8::is_white_space(c);
        if ((commas && c == ',') || (!commas && white)) {
            close_piece(at);
            piece_start = next;
            begun = false;
            at = next;
            continue;
        }
        // A quote mark counts only as the first character of a piece, which leaves the apostrophe
        // in "don't" as text. "[" does not begin a piece, so a quote right after it still opens.
        if (!begun) {
            if (white) {
                // Skipped before a piece; the trim removes it from the range.
            } else if (c == '"' || c == '\'') {
                begun = true;
                quote = static_cast<char>(c);
            } else if (c != '[') {
                begun = true;
            }
        }
        at = next;
    }
    close_piece(value.size());
    return ranges;
}

ByteRange trim_tag(std::string_view text, size_t start, size_t end)
{
    end = std::min(end, text.size());
    start = std::min(start, end);
    size_t given_end = end;
    while (start < end) {
        // The text is cut at `end` so that decoding cannot read a character past the range.
        auto decoded = utf8::decode(text.substr(0, end), start);
        char32_t c = decoded.code_point;
        if (!(utf8::is_white_space(c) || c == '"' || c == '#' || c == '\'' || c == '[' || c == ']'))
            break;
        start += decoded.length;
    }
    while (end > start) {
        auto decoded = utf8::decode_before(text.substr(0, end), end);
        char32_t c = decoded.code_point;
        // "#" is missing from this set on purpose of the result: it is stripped in front only, so
        // "#c#" becomes "c#".
        if (!(utf8::is_white_space(c) || c == '"' || c == '\'' || c == '[' || c == ']'))
            break;
        if (end - decoded.length < start)
            break;
        end -= decoded.length;
    }
    // Nothing but trimmed characters leaves an empty range at the clamped end, which callers
    // detect by start not being below end.
    if (start >= end)
        return { given_end, given_end };
    return { start, end };
}

// The spans cover the line from `offset` to its end without holes: tags as TAG, everything between
// as MARKUP. For "tags: [a, b]" with offset 5 they are [5, 7) markup, [7, 8) tag, [8, 10) markup,
// [10, 11) tag and [11, 12) markup.
void tag_chips(std::string_view line, size_t offset, bool one_tag, std::vector<Span>& spans)
{
    offset = std::min(offset, line.size());
    std::string_view value = line.substr(offset);
    std::vector<ByteRange> tags;
    if (one_tag)
        tags.push_back(trim_tag(value, 0, value.size()));
    else
        tags = tag_ranges(value);
    auto push_exact = [&](size_t start, size_t end, uint32_t style) {
        if (start >= end)
            return;
        // Merging also reaches spans the caller pushed before: for the item "- work" the dash's
        // [0, 1) grows to [0, 2) before the tag [2, 6).
        if (!spans.empty() && spans.back().style.bits() == style && spans.back().end == start) {
            spans.back().end = end;
            return;
        }
        spans.push_back(Span { start, end, Style(style) });
    };
    size_t position = offset;
    for (ByteRange tag : tags) {
        if (tag.start >= tag.end)
            continue;
        // Tag ranges count from the start of `value`, spans from the start of the line.
        size_t start = tag.start + offset;
        size_t end = tag.end + offset;
        if (position < start)
            push_exact(position, start, Style::MARKUP);
        push_exact(start, end, Style::TAG);
        position = end;
    }
    if (position < line.size())
        push_exact(position, line.size(), Style::MARKUP);
}

} // namespace wendle_core::markdown
