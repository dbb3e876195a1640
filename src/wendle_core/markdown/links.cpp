#include "wendle_core/markdown/links.hpp"

#include "wendle_core/markdown/parse.hpp"

#include "commonmark/parser.hpp"

#include "wendle_shared/ascii.hpp"
#include "wendle_shared/hex.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>

namespace wendle_core::markdown::links {

namespace hex = wendle_shared::hex;
namespace utf8 = wendle_shared::utf8;
namespace unicode = wendle_shared::unicode;

namespace {

    constexpr size_t npos = std::string_view::npos;

    commonmark::Options link_parser_options(bool math)
    {
        commonmark::Options options = commonmark::Options::all();
        options.math = math;
        return options;
    }

    struct LinkParsers {
        commonmark::Parser without_math { link_parser_options(false) };
        commonmark::Parser with_math { link_parser_options(true) };
    };

    // One parser per thread and per option set, so that indexing a vault
    // reuses its buffers from note to note.
    LinkParsers& link_parsers()
    {
        thread_local LinkParsers instance;
        return instance;
    }

    commonmark::Parser& parser(bool math)
    {
        LinkParsers& parsers = link_parsers();
        return math ? parsers.with_math : parsers.without_math;
    }

    // Schemes whose addresses carry no "//" but still lead out of the vault.
    bool is_refused_scheme(std::string_view scheme)
    {
        return wendle_shared::ascii::equals_ignoring_case(scheme, "tel")
            || wendle_shared::ascii::equals_ignoring_case(scheme, "data")
            || wendle_shared::ascii::equals_ignoring_case(scheme, "mailto")
            || wendle_shared::ascii::equals_ignoring_case(scheme, "javascript");
    }

    bool is_external(std::string_view path)
    {
        size_t colon = path.find(':');
        if (colon == npos)
            return false;
        if (path.substr(colon + 1, 2) == "//")
            return true;
        return colon > 0 && is_refused_scheme(path.substr(0, colon));
    }

    size_t skip_white_space(std::string_view text, size_t at, size_t end)
    {
        while (at < end) {
            auto decoded = utf8::decode(text, at);
            if (!utf8::is_white_space(decoded.code_point))
                break;
            at += decoded.length;
        }
        return at;
    }

    Written form_before(std::string_view text, ByteRange range)
    {
        return range.start > 0 && text[range.start - 1] == '<' ? Written::Angled : Written::Markdown;
    }

    NoteLink make_link(std::string_view text, ByteRange range, bool embed, Written written)
    {
        return NoteLink { std::string(text.substr(range.start, range.end - range.start)), range, embed, written };
    }

    // Front matter is no markdown: its wiki links are found by plain search,
    // one line at a time.
    void front_matter_links(std::string_view text, size_t body, std::vector<NoteLink>& out)
    {
        std::string_view front = text.substr(0, body);
        size_t at = 0;
        while (true) {
            size_t open = front.find("[[", at);
            if (open == npos)
                return;
            size_t close = front.find("]]", open);
            if (close == npos)
                return;
            size_t end = close + 2;
            auto name = wiki_name(text, open, end);
            bool one_line = front.substr(open, end - open).find('\n') == npos;
            if (name && one_line && front.substr(name->start, name->end - name->start).find('[') == npos) {
                out.push_back(make_link(text, *name, false, Written::Wiki));
                at = end;
            } else {
                at = open + 2;
            }
        }
    }

    void body_links(std::string_view text, size_t body, std::vector<NoteLink>& out)
    {
        std::string_view source = text.substr(body);
        commonmark::Parsed parsed = parser(false).parse(source);
        for (auto const& definition : parsed.definitions) {
            size_t start = body + definition.range.start;
            size_t end = body + definition.range.end;
            if (auto path = destination(text, start, end, definition.destination, "]:"))
                out.push_back(make_link(text, *path, false, form_before(text, *path)));
        }
        for (auto const& event : parsed.events) {
            if (event.kind != commonmark::EventKind::Start
                || (event.tag != commonmark::Tag::Link && event.tag != commonmark::Tag::Image))
                continue;
            size_t start = body + event.range.start;
            size_t end = body + event.range.end;
            bool embed = end > start && text[start] == '!';
            if (event.link_type == commonmark::LinkType::Wiki) {
                if (auto name = wiki_name(text, start, end))
                    out.push_back(make_link(text, *name, embed, Written::Wiki));
            } else if (event.link_type == commonmark::LinkType::Inline) {
                if (auto path = destination(text, start, end, event.destination, "]("))
                    out.push_back(make_link(text, *path, embed, form_before(text, *path)));
            }
        }
    }

    // A character's full lower-case mapping; ASCII without a call into ICU.
    std::string_view lower_char(std::string_view text, size_t at, size_t length, std::string& buffer)
    {
        if (length == 1 && static_cast<unsigned char>(text[at]) < 0x80) {
            buffer.assign(1, wendle_shared::ascii::lower(text[at]));
            return buffer;
        }
        buffer = unicode::to_lower(text.substr(at, length));
        return buffer;
    }

    // The name split into its characters' lower-case mappings.
    struct Pattern {
        std::vector<std::string> lowered;
        bool ascii_first = false;
        char first = 0;

        explicit Pattern(std::string_view name)
        {
            std::string buffer;
            for (size_t at = 0; at < name.size();) {
                size_t length = utf8::decode(name, at).length;
                lowered.emplace_back(lower_char(name, at, length, buffer));
                at += length;
            }
            ascii_first = lowered.front().size() == 1 && static_cast<unsigned char>(lowered.front()[0]) < 0x80;
            first = lowered.front()[0];
        }

        // The end of a match starting at `at`, pairing characters one for one.
        std::optional<size_t> match(std::string_view text, size_t at, std::string& buffer) const
        {
            for (auto const& expected : lowered) {
                if (at >= text.size())
                    return std::nullopt;
                size_t length = utf8::decode(text, at).length;
                if (lower_char(text, at, length, buffer) != expected)
                    return std::nullopt;
                at += length;
            }
            return at;
        }

        // A cheap test that rules out most positions before a whole match.
        bool may_start(std::string_view text, size_t at) const
        {
            auto byte = static_cast<unsigned char>(text[at]);
            if (byte < 0x80)
                return ascii_first && wendle_shared::ascii::lower(static_cast<char>(byte)) == first;
            return true;
        }
    };

    bool is_word_boundary(std::string_view text, size_t start, size_t end)
    {
        if (start > 0 && unicode::is_alphanumeric(utf8::decode_before(text, start).code_point))
            return false;
        return end >= text.size() || !unicode::is_alphanumeric(utf8::decode(text, end).code_point);
    }

    // A match inside a web address ("https://…", "www.…") names no note: the
    // word around it, from the white space before it to the white space
    // after, holds "://" or starts with "www.". Matches are asked about in
    // text order, so each answer picks up where the last one stopped and
    // every byte is looked at a bounded number of times in all.
    class Addresses {
    public:
        explicit Addresses(std::string_view text)
            : m_text(text)
        {
        }

        bool contain(size_t start, size_t end)
        {
            size_t const word_start = start_of_word(start);
            size_t const word_end = end_of_word(end);
            if (m_text.substr(word_start).starts_with("www."))
                return true;
            return scheme_from(word_start) + 3 <= word_end;
        }

    private:
        size_t start_of_word(size_t start)
        {
            // Stepping back stops where the last search began: from there
            // on back, the answer is the one it found.
            size_t const floor = start >= m_last_start ? m_last_start : 0;
            size_t at = start;
            while (at > floor) {
                auto before = utf8::decode_before(m_text, at);
                if (utf8::is_white_space(before.code_point))
                    break;
                at -= before.length;
            }
            if (at == floor && floor > 0)
                at = m_last_word_start;
            else if (at < floor)
                at = plain_start_of_word(at);
            m_last_start = start;
            m_last_word_start = at;
            return at;
        }

        // The plain search, for when stepping back in bytes that are not
        // UTF-8 overshot the place where the last search began.
        size_t plain_start_of_word(size_t at) const
        {
            while (at > 0) {
                auto before = utf8::decode_before(m_text, at);
                if (utf8::is_white_space(before.code_point))
                    break;
                at -= before.length;
            }
            return at;
        }

        size_t end_of_word(size_t end)
        {
            // No white space lies between the last search's start and the
            // white space it found.
            if (end >= m_last_end && end <= m_last_word_end)
                return m_last_word_end;
            size_t at = end;
            while (at < m_text.size()) {
                auto next = utf8::decode(m_text, at);
                if (utf8::is_white_space(next.code_point))
                    break;
                at += next.length;
            }
            m_last_end = end;
            m_last_word_end = at;
            return at;
        }

        // Where the first "://" at or after `from` starts (the text's size
        // when there is none).
        size_t scheme_from(size_t from)
        {
            if (from < m_scheme_from || (m_scheme_at < from)) {
                size_t const found = m_text.find("://", from);
                m_scheme_at = found == npos ? m_text.size() : found;
                m_scheme_from = from;
            }
            return m_scheme_at;
        }

        std::string_view m_text;
        size_t m_last_start = 0;
        size_t m_last_word_start = 0;
        size_t m_last_end = 0;
        size_t m_last_word_end = 0;
        size_t m_scheme_from = npos;
        size_t m_scheme_at = 0;
    };

    // Where links, code, math and HTML stand in the body, as note ranges.
    std::vector<ByteRange> excluded_ranges(std::string_view text, size_t body)
    {
        std::vector<ByteRange> ranges;
        commonmark::Parsed parsed = parser(true).parse(text.substr(body));
        for (auto const& event : parsed.events) {
            bool excluded = false;
            switch (event.kind) {
            case commonmark::EventKind::Start:
                excluded = event.tag == commonmark::Tag::CodeBlock || event.tag == commonmark::Tag::HtmlBlock
                    || event.tag == commonmark::Tag::Link || event.tag == commonmark::Tag::Image;
                break;
            case commonmark::EventKind::Code:
            case commonmark::EventKind::InlineMath:
            case commonmark::EventKind::DisplayMath:
            case commonmark::EventKind::Html:
            case commonmark::EventKind::InlineHtml:
                excluded = true;
                break;
            default:
                break;
            }
            if (excluded)
                ranges.push_back({ body + event.range.start, body + event.range.end });
        }
        return ranges;
    }

} // namespace

std::optional<std::string> Written::spell(std::string_view target) const
{
    switch (form) {
    case Wiki:
        if (target.find_first_of("[]^|#") != npos)
            return std::nullopt;
        return std::string(target);
    case Markdown: {
        std::string out;
        out.reserve(target.size());
        for (char c : target) {
            switch (c) {
            case ' ':
                out += "%20";
                break;
            case '#':
                out += "%23";
                break;
            case '%':
                out += "%25";
                break;
            case '(':
                out += "%28";
                break;
            case ')':
                out += "%29";
                break;
            case '<':
                out += "%3C";
                break;
            case '>':
                out += "%3E";
                break;
            default:
                out += c;
                break;
            }
        }
        return out;
    }
    case Angled: {
        std::string out;
        out.reserve(target.size());
        // Besides ">", which would end the destination, "<" would unmake the
        // link, "#" would cut the path short and "%" would be decoded when the
        // target is read back.
        for (char c : target) {
            switch (c) {
            case '#':
                out += "%23";
                break;
            case '>':
                out += "%3E";
                break;
            case '<':
                out += "%3C";
                break;
            case '%':
                out += "%25";
                break;
            default:
                out += c;
                break;
            }
        }
        return out;
    }
    }
    return std::nullopt;
}

size_t body_start(std::string_view whole)
{
    // A file's byte-order mark is no part of the body, and the block may
    // follow it.
    std::string_view const text = utf8::without_mark(whole);
    size_t const mark = whole.size() - text.size();
    // Most notes have no front matter; spare them the line split.
    if (!text.starts_with("---"))
        return mark;
    auto lines = parse::line_ranges(text);
    auto line_text = [&](size_t line) {
        return utf8::trim_end(text.substr(lines[line].start, lines[line].end - lines[line].start));
    };
    if (lines.size() < 2 || line_text(0) != "---")
        return mark;
    for (size_t line = 1; line < lines.size(); ++line) {
        std::string_view trimmed = line_text(line);
        if (trimmed != "---" && trimmed != "...")
            continue;
        return mark + (line + 1 < lines.size() ? lines[line + 1].start : text.size());
    }
    return mark;
}

void release_scratch()
{
    link_parsers() = LinkParsers {};
}

std::vector<NoteLink> note_links(std::string_view text)
{
    std::vector<NoteLink> links;
    size_t body = body_start(text);
    front_matter_links(text, body, links);
    body_links(text, body, links);
    std::stable_sort(
        links.begin(), links.end(), [](NoteLink const& a, NoteLink const& b) { return a.range.start < b.range.start; });
    return links;
}

std::optional<ByteRange> wiki_name(std::string_view text, size_t start, size_t end)
{
    std::string_view element = text.substr(start, end - start);
    size_t open = element.find("[[");
    if (open == npos)
        return std::nullopt;
    size_t from = open + 2;
    size_t to = element.find_first_of("#|]", from);
    if (to == npos)
        to = element.size();
    // In a table cell the alias bar is written "\|"; its backslash belongs to
    // no name.
    if (to < element.size() && element[to] == '|' && to > from && element[to - 1] == '\\')
        --to;
    std::string_view piece = element.substr(from, to - from);
    std::string_view trimmed = utf8::trim(piece);
    if (trimmed.empty())
        return std::nullopt;
    size_t name_start = start + from + static_cast<size_t>(trimmed.data() - piece.data());
    return ByteRange { name_start, name_start + trimmed.size() };
}

std::optional<ByteRange> destination(
    std::string_view text, size_t start, size_t end, std::string_view reported, std::string_view separator)
{
    std::string_view path = reported.substr(0, reported.find('#'));
    if (path.empty() || is_external(path))
        return std::nullopt;
    std::string_view element = text.substr(start, end - start);
    size_t found = separator == "](" ? element.rfind(separator) : element.find(separator);
    if (found == npos)
        return std::nullopt;
    size_t at = skip_white_space(text, start + found + separator.size(), end);
    if (at < end && text[at] == '<')
        ++at;
    if (end - at < path.size() || text.substr(at, path.size()) != path)
        return std::nullopt;
    return ByteRange { at, at + path.size() };
}

std::string percent_decode(std::string_view destination)
{
    if (destination.find('%') == npos)
        return std::string(destination);
    std::string out;
    out.reserve(destination.size());
    for (size_t at = 0; at < destination.size(); ++at) {
        if (destination[at] == '%' && at + 2 < destination.size() && hex::digit_value(destination[at + 1]) >= 0
            && hex::digit_value(destination[at + 2]) >= 0) {
            out += static_cast<char>(
                hex::digit_value(destination[at + 1]) * 16 + hex::digit_value(destination[at + 2]));
            at += 2;
            continue;
        }
        out += destination[at];
    }
    if (!utf8::is_valid(out))
        return std::string(destination);
    return out;
}

std::vector<ByteRange> unlinked(std::string_view text, std::string_view name)
{
    name = utf8::trim(name);
    if (name.empty())
        return {};
    size_t body = body_start(text);
    if (body >= text.size())
        return {};

    Pattern pattern(name);
    Addresses addresses(text);
    std::string buffer;
    std::vector<ByteRange> found;
    size_t at = body;
    while (at < text.size()) {
        size_t length = utf8::decode(text, at).length;
        if (pattern.may_start(text, at)) {
            auto match_end = pattern.match(text, at, buffer);
            if (match_end && is_word_boundary(text, at, *match_end) && !addresses.contain(at, *match_end)) {
                found.push_back({ at, *match_end });
                at = *match_end;
                continue;
            }
        }
        at += length;
    }
    if (found.empty())
        return found;

    // Both lists in text order: one pass finds the matches that overlap
    // something excluded, instead of comparing every pair.
    auto excluded = excluded_ranges(text, body);
    std::ranges::sort(excluded, {}, &ByteRange::start);
    size_t next = 0;
    size_t reach = 0; // the furthest end of the excluded ranges that start before the match ends
    std::erase_if(found, [&](ByteRange const& range) {
        for (; next < excluded.size() && excluded[next].start < range.end; ++next)
            reach = std::max(reach, excluded[next].end);
        return reach > range.start;
    });
    return found;
}

} // namespace wendle_core::markdown::links
