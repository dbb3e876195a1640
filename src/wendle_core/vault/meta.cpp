/*
 * Turns a note's text into the facts the index keeps, and hashes paths for the tables keyed by
 * them. Lists handed in by the caller take the place of a scan of the text. The hash has to stay
 * in step with PathEqual, whose is_plain picks the short way in both.
 */
#include "wendle_core/vault/meta.hpp"

#include "wendle_core/vault/syntax.hpp"
#include "wendle_core/waypoint/markers.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>

namespace wendle_core::vault {

NoteMeta NoteMeta::from_text_with(
    std::string_view text, std::optional<std::vector<std::string>> tags, std::optional<std::vector<std::string>> links)
{
    // The byte-order mark of a file read from the disk would hide the front
    // matter after it.
    text = wendle_shared::utf8::without_mark(text);
    NoteMeta meta;
    meta.links = links ? std::move(*links) : syntax::link_targets(text);
    // std::ranges::unique drops only neighbouring repeats, so the sort has to come first.
    std::ranges::sort(meta.links);
    auto repeated = std::ranges::unique(meta.links);
    meta.links.erase(repeated.begin(), repeated.end());
    meta.tags = tags ? std::move(*tags) : syntax::tags(text);
    meta.color = syntax::field(text, "color");
    meta.icon = syntax::field(text, "icon");
    meta.title = syntax::field(text, "title");
    auto [start, end] = syntax::front_matter(text);
    // An empty or oversized block leaves front_matter unset, though color, icon and title have
    // been read by then.
    if (end > start && end <= text.size() && end - start <= FRONT_MATTER_LIMIT)
        meta.front_matter = std::string(text.substr(start, end - start));
    meta.waypoint = waypoint::find(text).has_value();
    return meta;
}

size_t PathHash::operator()(std::filesystem::path const& path) const
{
    std::string_view const text = path.native();
    if (PathEqual::is_plain(text))
        return std::hash<std::string_view> {}(text);
    // Runs of separators name the same components as one separator.
    std::string collapsed;
    collapsed.reserve(text.size());
    for (char c : text) {
        // "a//b/" becomes "a/b/": the trailing separator stays, since it adds an empty last
        // component that sets the path apart from "a/b".
        if (c == '/' && collapsed.ends_with('/'))
            continue;
        collapsed += c;
    }
    return std::hash<std::string_view> {}(collapsed);
}

} // namespace wendle_core::vault
