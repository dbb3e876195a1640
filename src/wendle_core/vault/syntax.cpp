/*
 * Passes note text to the markdown readers and returns what they find, reshaping two results:
 * links are cut down to their targets, and the front-matter range is shifted to fit the caller's
 * text.
 */
#include "wendle_core/vault/syntax.hpp"

#include "wendle_core/markdown/front_matter.hpp"
#include "wendle_core/markdown/links.hpp"
#include "wendle_core/markdown/properties.hpp"
#include "wendle_core/markdown/tags.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_core::vault::syntax {

std::vector<std::string> tags(std::string_view text)
{
    return markdown::note_tags(text);
}

std::vector<std::string> link_targets(std::string_view text)
{
    auto links = markdown::links::note_links(text);
    std::vector<std::string> targets;
    targets.reserve(links.size());
    // The list is local, so each target can be moved out.
    for (auto& link : links)
        targets.push_back(std::move(link.target));
    return targets;
}

std::optional<std::string> field(std::string_view text, std::string_view key)
{
    return markdown::front_matter_field(text, key);
}

Span front_matter(std::string_view text)
{
    // The block may follow a file's byte-order mark.
    std::string_view const body = wendle_shared::utf8::without_mark(text);
    size_t const mark = text.size() - body.size();
    auto range = markdown::properties::FrontMatter::range_of(body);
    // The range counts from the body's start, so both ends shift: after a 3-byte mark, [0, 20)
    // becomes [3, 23). An empty range stays empty but need not start at 0.
    return { mark + range.start, mark + range.end };
}

std::string percent_decode(std::string_view text)
{
    return markdown::links::percent_decode(text);
}

} // namespace wendle_core::vault::syntax
