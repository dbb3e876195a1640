// Snippets: the piece of a line around a hit's first matches that the
// palette shows under the note's name, with the matches marked.

#include "wendle_core/search/search.hpp"

#include "wendle_core/search/query.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>

namespace wendle_core::search {

namespace {

    constexpr std::string_view ELLIPSIS = "…";

    bool is_space(std::string_view text, size_t at, size_t& length)
    {
        auto const decoded = wendle_shared::utf8::decode(text, at);
        length = decoded.length;
        return wendle_shared::utf8::is_white_space(decoded.code_point);
    }

    /// Where the line's words start once white space and heading, list and
    /// quote markers are skipped.
    size_t content_start(std::string_view text, size_t start, size_t end)
    {
        while (start < end) {
            size_t length = 1;
            if (std::string_view("#*+->").find(text[start]) == std::string_view::npos && !is_space(text, start, length))
                break;
            start += length;
        }
        return start;
    }

    /// The line's end less trailing white space.
    size_t content_end(std::string_view text, size_t start, size_t end)
    {
        while (end > start) {
            auto const decoded = wendle_shared::utf8::decode_before(text, end);
            if (!wendle_shared::utf8::is_white_space(decoded.code_point))
                break;
            end -= decoded.length;
        }
        return end;
    }

    /// The earliest match of any word at or after `from`.
    std::optional<size_t> first_match(std::string_view text, std::span<std::string const> words, size_t from)
    {
        std::optional<size_t> first;
        for (auto const& word : words) {
            if (word.empty() || word.size() > text.size() - from)
                continue;
            if (auto at = search::find(text, word, from); at && (!first || *at < *first))
                first = at;
        }
        return first;
    }

    /// Every word's matches inside the line [start, end), as ranges in the
    /// text, sorted and with overlapping ones merged.
    std::vector<ByteRange> matches_in(
        std::string_view text, size_t start, size_t end, std::span<std::string const> words)
    {
        auto const line = text.substr(start, end - start);
        std::vector<ByteRange> ranges;
        for (auto const& word : words) {
            for (auto at = search::find(line, word); at; at = search::find(line, word, *at + word.size()))
                ranges.push_back({ start + *at, start + *at + word.size() });
        }
        std::ranges::stable_sort(ranges, {}, &ByteRange::start);
        std::vector<ByteRange> merged;
        for (auto const& range : ranges) {
            if (!merged.empty() && range.start <= merged.back().end)
                merged.back().end = std::max(merged.back().end, range.end);
            else
                merged.push_back(range);
        }
        return merged;
    }

    Snippet cut(std::string_view text, size_t start, size_t end, size_t at, std::span<std::string const> words)
    {
        auto const ranges = matches_in(text, start, end, words);
        // A word that runs over the line's end has no range on it; the
        // first match then stands in for one.
        size_t const first = ranges.empty() ? at : ranges.front().start;
        size_t const last = ranges.empty() ? at : ranges.back().end;
        size_t const left = std::min(content_start(text, start, end), first);
        size_t const right = std::max(content_end(text, start, end), last);
        size_t from = left;
        size_t to = right;
        if (right - left > SNIPPET_BYTES) {
            from = std::max(first >= SNIPPET_LEAD ? first - SNIPPET_LEAD : 0, left);
            to = std::min(from + SNIPPET_BYTES, right);
            while (from > 0 && !wendle_shared::utf8::is_char_boundary(text, from))
                --from;
            while (to < text.size() && !wendle_shared::utf8::is_char_boundary(text, to))
                ++to;
        }
        bool const lead = from > left;
        bool const trail = to < right;
        Snippet snippet;
        snippet.at = at;
        if (lead)
            snippet.text += ELLIPSIS;
        snippet.text += text.substr(from, to - from);
        if (trail)
            snippet.text += ELLIPSIS;
        size_t const shift = lead ? ELLIPSIS.size() : 0;
        for (auto const& range : ranges) {
            if (range.start >= from && range.end <= to)
                snippet.ranges.push_back({ range.start - from + shift, range.end - from + shift });
        }
        return snippet;
    }

} // namespace

std::vector<Snippet> snippets(Doc const& doc, std::span<std::string const> words)
{
    std::string_view const text = doc.text;
    std::vector<Snippet> out;
    if (words.empty() || text.empty())
        return out;
    size_t position = 0;
    while (out.size() < MOST_SNIPPETS && position < text.size()) {
        auto const at = first_match(text, words, position);
        if (!at)
            break;
        auto const newline = *at == 0 ? std::string_view::npos : text.rfind('\n', *at - 1);
        size_t const start = newline == std::string_view::npos ? 0 : newline + 1;
        size_t const end = std::min(text.find('\n', *at), text.size());
        out.push_back(cut(text, start, end, *at, words));
        position = end + 1;
    }
    return out;
}

} // namespace wendle_core::search
