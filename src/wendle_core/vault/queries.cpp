/*
 * Answers questions that span notes by walking m_notes and the links and front matter kept there,
 * without reading a file here. graph and backlinks resolve each link they need from the folder of
 * the note that holds it, so the same link text can lead to different files. mentions, linking_to
 * and unused_files compare link text alone and so also see links that resolve to nothing.
 * Properties are parsed anew from the kept front matter on each call of with_property.
 */
#include "wendle_core/vault/queries.hpp"

#include "wendle_core/markdown/properties.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/names.hpp"
#include "wendle_core/vault/syntax.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace wendle_core::vault {

namespace {

    namespace properties = markdown::properties;

    std::string_view after_last_separator(std::string_view text)
    {
        auto separator = text.find_last_of("/\\");
        return separator == std::string_view::npos ? text : text.substr(separator + 1);
    }

    /// The whole text as a finite number; none for anything else. from_chars
    /// reads the same whatever the locale.
    std::optional<double> number_in(std::string_view text)
    {
        double value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The end test refuses trailing text such as "3 apples", and the finite test refuses "inf"
        // and "nan", which from_chars accepts.
        if (error != std::errc {} || end != text.data() + text.size() || !std::isfinite(value))
            return std::nullopt;
        return value;
    }

    /// Trimmed of blanks, then of every quote at either end, lower-cased.
    std::string bare_value(std::string_view text)
    {
        text = wendle_shared::utf8::trim(text);
        auto const first = text.find_first_not_of("\"'");
        // A text of nothing but quotes ends here, so the search for the last other character below
        // is sure to find one.
        if (first == std::string_view::npos)
            return {};
        text = text.substr(first, text.find_last_not_of("\"'") - first + 1);
        return lower(text);
    }

    /// A property value the query asks for, with its number when it is one.
    struct Wanted {
        std::string text;
        std::optional<double> number;

        bool matches(std::string const& candidate) const
        {
            if (candidate == text)
                return true;
            // Texts that differ may still be the same number: a wanted "3" matches a candidate
            // "3.0".
            if (!number)
                return false;
            auto other = number_in(candidate);
            return other && *other == *number;
        }
    };

    bool has_value(properties::Value const& value, Wanted const& wanted)
    {
        if (auto const* text = std::get_if<properties::Text>(&value))
            return wanted.matches(bare_value(*text));
        // One matching item is enough. Items are lower-cased but, unlike a single text, not
        // trimmed or stripped of quotes here.
        if (auto const* list = std::get_if<properties::List>(&value))
            return std::ranges::any_of(*list, [&](std::string const& item) { return wanted.matches(lower(item)); });
        return false;
    }

    /// Appends the files of `nodes` that may be attachments, depth first in
    /// tree order. Walks with its own stack, so a deep tree costs no call
    /// depth.
    void attachment_files(std::vector<Node> const& nodes, std::vector<std::filesystem::path const*>& out)
    {
        using Level = std::pair<std::vector<Node>::const_iterator, std::vector<Node>::const_iterator>;
        std::vector<Level> pending { { nodes.begin(), nodes.end() } };
        while (!pending.empty()) {
            auto& [next, end] = pending.back();
            if (next == end) {
                pending.pop_back();
                continue;
            }
            // The step forward is taken before a child level is pushed: emplace_back may move the
            // stack's storage and leave `next` and `end` dangling. `node` itself refers into the
            // tree and stays valid.
            auto const& node = *next++;
            if (node.children) {
                pending.emplace_back(node.children->begin(), node.children->end());
                continue;
            }
            // Only entries without children get this far, so a folder is not listed, even an empty
            // one. The pointers stored refer into the caller's tree.
            if (!is_note(node.path) && !is_board(node.path) && !is_drawing(node.path))
                out.push_back(&node.path);
        }
    }

} // namespace

std::string mention_name(std::string_view link)
{
    // Decoding comes before the cut, so an encoded separator counts too: "a%2FNote" gives "note".
    auto decoded = syntax::percent_decode(link_target(link));
    std::string_view name = after_last_separator(decoded);
    if (name.ends_with(".md"))
        name.remove_suffix(3);
    return lower(name);
}

std::filesystem::path links_folder(std::filesystem::path const& note, std::filesystem::path const& root)
{
    // A bare "Note.md" has no parent, and "/" has no relative part though it counts as its own
    // parent; both give `root`.
    if (!note.has_relative_path() || !note.has_parent_path())
        return root;
    return note.parent_path();
}

Graph NoteIndex::graph(Resolver const& resolver) const
{
    std::vector<Notes::value_type const*> order;
    order.reserve(m_notes.size());
    for (auto const& entry : m_notes)
        order.push_back(&entry);
    // Comparison goes by component, not by byte: "a/z.md" comes before "a-b.md", although '-'
    // sorts below '/' as a byte.
    std::ranges::stable_sort(
        order, [](auto const* a, auto const* b) { return a->second.path->compare(*b->second.path) < 0; });

    Graph graph;
    // Maps a note's id to its place in `graph.nodes`. It is filled for every note before any edge
    // is made, so the at() below cannot miss and a link may lead to a note walked later.
    std::unordered_map<NoteId, uint32_t> position;
    graph.nodes.reserve(order.size());
    position.reserve(order.size());
    for (auto const* entry : order) {
        position.emplace(entry->first, static_cast<uint32_t>(graph.nodes.size()));
        graph.nodes.push_back(*entry->second.path);
    }

    for (auto const& [id, note] : m_notes) {
        auto const from = position.at(id);
        auto const folder = links_folder(*note.path, resolver.root());
        for (auto const& link : note.meta.links) {
            auto const* target = resolver.resolve_in(folder, link);
            if (!target)
                continue;
            // Only indexed notes are nodes: a picture or board is no id here.
            auto named = m_ids.find(*target);
            if (named == m_ids.end())
                continue;
            auto to = position.find(named->second);
            if (to == position.end() || to->second == from)
                continue;
            // With the smaller position first, a link from 5 to 2 and one from 2 to 5 both become
            // (2, 5), and the sort and unique below leave one. Links of a note to itself were
            // dropped above.
            graph.edges.emplace_back(std::min(from, to->second), std::max(from, to->second));
        }
    }
    std::ranges::sort(graph.edges);
    auto repeated = std::ranges::unique(graph.edges);
    graph.edges.erase(repeated.begin(), repeated.end());
    return graph;
}

std::vector<std::filesystem::path> NoteIndex::backlinks(
    Resolver const& resolver, std::filesystem::path const& note) const
{
    auto const key = link_key(note);
    std::vector<std::filesystem::path> found;
    for (auto const& [id, other] : m_notes) {
        if (PathEqual {}(*other.path, note))
            continue;
        // Worked out at the first link that passes the filter, then shared by the note's other
        // links, so a note without such a link costs no path work.
        std::optional<std::filesystem::path> folder;
        for (auto const& link : other.meta.links) {
            // Most links cannot name the note at all; only those that may are
            // resolved.
            if (!vault::mentions(link, key))
                continue;
            if (!folder)
                folder = links_folder(*other.path, resolver.root());
            auto const* target = resolver.resolve_in(*folder, link);
            if (target && PathEqual {}(*target, note)) {
                found.push_back(*other.path);
                // One link that resolves to the note is enough; going on could list the same path
                // twice.
                break;
            }
        }
    }
    sort_paths(found);
    return found;
}

Mentions NoteIndex::mentions() const
{
    Mentions counts;
    std::vector<std::string> names;
    for (auto const& [id, note] : m_notes) {
        names.clear();
        for (auto const& link : note.meta.links) {
            auto name = mention_name(link);
            // Names are gathered per note before counting, so a note with [[A]], [[x/a]] and
            // [[a#b]] adds one to "a", not three. Links that are left with no name are not
            // counted.
            if (!name.empty() && std::ranges::find(names, name) == names.end())
                names.push_back(std::move(name));
        }
        for (auto& name : names)
            ++counts[std::move(name)];
    }
    return counts;
}

std::vector<std::filesystem::path> NoteIndex::with_property(
    std::string_view key, std::optional<std::string_view> value) const
{
    // Stays empty when no value is asked for; having the key is then enough, whatever its value.
    std::optional<Wanted> wanted;
    if (value) {
        auto text = bare_value(*value);
        auto number = number_in(text);
        wanted = Wanted { std::move(text), number };
    }
    std::vector<std::filesystem::path> found;
    for (auto const& [id, note] : m_notes) {
        // Notes whose block was not kept, such as one over FRONT_MATTER_LIMIT, cannot match here.
        if (!note.meta.front_matter)
            continue;
        auto const parsed = properties::FrontMatter::parse(*note.meta.front_matter);
        // The first property with the key decides; a later one with the same key is not looked at.
        auto property = std::ranges::find_if(
            parsed.properties, [&](properties::Property const& each) { return equal_ascii_caseless(each.key, key); });
        if (property == parsed.properties.end())
            continue;
        if (!wanted || has_value(property->value, *wanted))
            found.push_back(*note.path);
    }
    sort_paths(found);
    return found;
}

std::vector<std::filesystem::path> NoteIndex::unused_files(
    std::vector<Node> const& tree, std::vector<std::string> const& extra) const
{
    std::vector<std::filesystem::path const*> candidates;
    attachment_files(tree, candidates);
    if (candidates.empty())
        return {};
    // Every link and extra text lowered once rather than once per candidate.
    std::vector<std::string> named;
    for (auto const& [id, note] : m_notes) {
        // Links are decoded before lowering, so "My%20Pic.png" is searched as "my pic.png". The
        // extra texts are lowered but not decoded.
        for (auto const& link : note.meta.links)
            named.push_back(lower(syntax::percent_decode(link)));
    }
    for (auto const& text : extra)
        named.push_back(lower(text));
    std::vector<std::filesystem::path> unused;
    for (auto const* candidate : candidates) {
        auto const key = link_key(*candidate);
        // The key may stand anywhere in a text, so extra texts can be whole passages rather than
        // links. A key that happens to be part of a longer name also counts as used, which leaves
        // the file off the list. The result keeps the order of the tree.
        bool const used
            = std::ranges::any_of(named, [&](std::string const& text) { return text.find(key) != std::string::npos; });
        if (!used)
            unused.push_back(*candidate);
    }
    return unused;
}

// Nothing is resolved here: a note that mentions the key is listed wherever its link leads, even
// when it is the note meant. Paths come in the order m_notes is walked, not sorted as in
// backlinks.
std::vector<std::filesystem::path> NoteIndex::linking_to(std::string_view key) const
{
    std::vector<std::filesystem::path> found;
    for (auto const& [id, note] : m_notes) {
        bool const linked
            = std::ranges::any_of(note.meta.links, [&](std::string const& link) { return vault::mentions(link, key); });
        if (linked)
            found.push_back(*note.path);
    }
    return found;
}

} // namespace wendle_core::vault
