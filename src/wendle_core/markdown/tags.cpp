#include "wendle_core/markdown/tags.hpp"

#include "wendle_core/markdown/front_matter.hpp"
#include "wendle_core/markdown/parse.hpp"

#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>

namespace wendle_core::markdown {

namespace utf8 = wendle_shared::utf8;
namespace unicode = wendle_shared::unicode;

namespace {

    // Tags are read with the plain rules: no plug-in syntax may hide one.
    syntax::SyntaxRegistry const& plain_registry()
    {
        static syntax::SyntaxRegistry const registry;
        return registry;
    }

    void drop_case_duplicates(std::vector<std::string>& tags)
    {
        if (tags.size() < 2)
            return;
        // Sorted by key and then place, each key's first spelling comes
        // first: one list rather than a node per tag.
        std::vector<std::pair<std::string, size_t>> keys;
        keys.reserve(tags.size());
        for (size_t at = 0; at < tags.size(); ++at)
            keys.emplace_back(unicode::to_lower(tags[at]), at);
        std::ranges::sort(keys);
        std::vector<char> repeated(tags.size(), 0);
        for (size_t at = 1; at < keys.size(); ++at) {
            if (keys[at].first == keys[at - 1].first)
                repeated[keys[at].second] = 1;
        }
        size_t kept = 0;
        for (size_t at = 0; at < tags.size(); ++at) {
            if (!repeated[at]) {
                if (kept != at)
                    tags[kept] = std::move(tags[at]);
                ++kept;
            }
        }
        tags.resize(kept);
    }

    std::string_view without_hashes(std::string_view tag)
    {
        size_t hashes = tag.find_first_not_of('#');
        return hashes == std::string_view::npos ? std::string_view() : tag.substr(hashes);
    }

} // namespace

namespace {

    /// Adds the tags of one line's spans; `line` is the line's text.
    void add_line_tags(std::string_view line, std::span<Span const> spans, std::vector<std::string>& tags)
    {
        for (Span const& span : spans) {
            if (!span.style.has(Style::TAG) || span.start > span.end || span.end > line.size())
                continue;
            tags.emplace_back(without_hashes(line.substr(span.start, span.end - span.start)));
        }
    }

    bool holds_tag(std::span<Span const> spans)
    {
        return std::ranges::any_of(spans, [](Span const& span) { return span.style.has(Style::TAG); });
    }

} // namespace

std::vector<std::string> tags_from_lines(
    std::string_view front_matter, RecordsView lines, size_t count, LineSource const& line_text)
{
    std::vector<std::string> tags = front_matter_tags(front_matter);
    count = std::min(count, lines.size());
    for (size_t line = 0; line < count; ++line) {
        LineInfo const& info = lines[line];
        // Front-matter lines carry tag chips of their own, already counted.
        if (info.kind == LineKind::FrontMatter || !holds_tag(info.spans))
            continue;
        add_line_tags(line_text(line), info.spans, tags);
    }
    drop_case_duplicates(tags);
    return tags;
}

std::vector<std::string> tags_from_lines(std::string_view text, RecordsView lines)
{
    auto ranges = parse::line_ranges(text);
    return tags_from_lines(text, lines, ranges.size(), [&](size_t line) {
        return std::string(text.substr(ranges[line].start, ranges[line].end - ranges[line].start));
    });
}

std::vector<std::string> note_tags(std::string_view text)
{
    // A mark before the text only tells how the file is encoded; the index
    // and search read the note without it, and so do its tags.
    text = wendle_shared::utf8::without_mark(text);
    std::vector<std::string> tags = front_matter_tags(text);
    // Body tags always begin with "#": without one, the front matter is all.
    // The spans are read line by line as the parse cuts them, so a note's
    // tags cost no record per line nor a copy of each line.
    if (text.find('#') != std::string_view::npos) {
        parse::visit_spans(text, plain_registry(), [&](parse::SpannedLine const& line) {
            if (line.kind != LineKind::FrontMatter)
                add_line_tags(text.substr(line.range.start, line.range.end - line.range.start), line.spans, tags);
        });
    }
    drop_case_duplicates(tags);
    return tags;
}

bool is_tag_name(std::string_view name)
{
    // Defined through the note's own reading, so that a name accepted here is
    // always recognised as a tag in a note.
    if (name.empty())
        return false;
    std::string line = "#";
    line += name;
    auto tags = note_tags(line);
    return tags.size() == 1 && tags.front() == name;
}

std::vector<ByteRange> tag_spans(std::string_view text)
{
    auto ranges = parse::line_ranges(text);
    auto lines = parse::parse_with(text, plain_registry());
    std::vector<ByteRange> spans;
    size_t count = std::min(ranges.size(), lines.size());
    for (size_t line = 0; line < count; ++line) {
        size_t base = ranges[line].start;
        for (Span const& span : lines[line].spans) {
            if (!span.style.has(Style::TAG))
                continue;
            size_t start = base + span.start;
            if (span.end > span.start && text[start] == '#')
                ++start;
            spans.push_back({ start, base + span.end });
        }
    }
    return spans;
}

std::vector<TagEdit> tag_renamed(std::string_view text, std::string_view old_tag, std::string_view new_tag)
{
    old_tag = without_hashes(old_tag);
    new_tag = without_hashes(new_tag);
    if (old_tag.empty())
        return {};
    std::string old_lower = unicode::to_lower(old_tag);

    std::vector<TagEdit> edits;
    for (ByteRange const& range : tag_spans(text)) {
        std::string_view name = text.substr(range.start, range.end - range.start);
        // The old tag is the whole name or the part before one of its "/".
        // Every such prefix is tried, as lower-casing may change how many
        // characters a name has ("İ" becomes two).
        size_t prefix = 0;
        while (true) {
            size_t slash = name.find('/', prefix);
            size_t end = slash == std::string_view::npos ? name.size() : slash;
            if (unicode::to_lower(name.substr(0, end)) == old_lower) {
                std::string replacement(new_tag);
                replacement += name.substr(end);
                edits.push_back({ range, std::move(replacement) });
                break;
            }
            if (slash == std::string_view::npos)
                break;
            prefix = slash + 1;
        }
    }
    return edits;
}

} // namespace wendle_core::markdown
