// Edits of a board's cards and connections; the snapshots around them live in
// BoardDoc.

#include "wendle_core/board/board.hpp"

#include <algorithm>
#include <unordered_set>

namespace wendle_core::board {

namespace {

    using IdSet = std::unordered_set<std::string_view>;

    // The set holds views into the caller's strings, so `ids` must stay alive and unchanged for as
    // long as the set is used.
    IdSet id_set(std::span<std::string const> ids)
    {
        return IdSet(ids.begin(), ids.end());
    }

    /// Puts the listed cards first (or last) in the order, each part keeping
    /// its own order.
    void reorder(std::vector<Node>& nodes, std::span<std::string const> ids, bool listed_first)
    {
        IdSet const listed = id_set(ids);
        // Comparing with `listed_first` makes one test serve both orders: with true the listed
        // cards satisfy it and go first, with false the unlisted ones do, which leaves the listed
        // cards at the end.
        auto const is_listed = [&](Node const& node) { return listed.contains(node.id) == listed_first; };
        std::stable_partition(nodes.begin(), nodes.end(), is_listed);
    }

} // namespace

// The pointer leads into `nodes`, so adding, removing or reordering cards makes it stale. Null
// when no card has the id.
Node* Board::node_mut(std::string_view id)
{
    auto const found = std::find_if(nodes.begin(), nodes.end(), [&](Node const& node) { return node.id == id; });
    return found == nodes.end() ? nullptr : &*found;
}

void Board::raise(std::span<std::string const> ids)
{
    reorder(nodes, ids, false);
}

void Board::lower(std::span<std::string const> ids)
{
    reorder(nodes, ids, true);
}

void Board::remove(std::span<std::string const> node_ids, std::span<std::string const> edge_ids)
{
    IdSet const gone_nodes = id_set(node_ids);
    std::erase_if(nodes, [&](Node const& node) { return gone_nodes.contains(node.id); });
    // Built only after the erase, because the views point at ids inside `nodes` and erasing moves
    // the cards that stay.
    IdSet remaining;
    for (Node const& node : nodes)
        remaining.insert(node.id);
    IdSet const gone_edges = id_set(edge_ids);
    // Losing either end is enough to drop a connection, so one that already pointed at a missing
    // card goes too, listed or not.
    std::erase_if(edges, [&](Edge const& edge) {
        return gone_edges.contains(edge.id) || !remaining.contains(edge.from_node) || !remaining.contains(edge.to_node);
    });
}

std::vector<std::string> Board::in_group(Node const& group) const
{
    float const right = group.x + group.width;
    float const bottom = group.y + group.height;
    std::vector<std::string> inside;
    for (Node const& node : nodes) {
        if (node.id == group.id)
            continue;
        // Touching the border counts as inside: in a group at x 0 with width 100, a card at x 60
        // fits with width 40 but not with 41.
        if (node.x >= group.x && node.y >= group.y && node.x + node.width <= right && node.y + node.height <= bottom)
            inside.push_back(node.id);
    }
    return inside;
}

std::optional<std::string> Edge::style(std::string_view key) const
{
    auto const attributes = extra.find("styleAttributes");
    if (attributes == extra.end() || !attributes->is_object())
        return std::nullopt;
    auto const value = attributes->find(key);
    if (value == attributes->end() || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

// An empty `value` removes the key. An `extra` or "styleAttributes" that is not an object is
// replaced by an empty one, losing what it held.
void Edge::set_style(std::string_view key, std::optional<std::string> value)
{
    if (!extra.is_object())
        extra = json::Value::object();
    json::Value& attributes = extra["styleAttributes"];
    if (!attributes.is_object())
        attributes = json::Value::object();
    if (value)
        attributes[std::string(key)] = std::move(*value);
    else
        attributes.erase(std::string(key));
    // Removing the last style also removes its container, including one created just above for a
    // key that was never set.
    if (attributes.empty())
        extra.erase("styleAttributes");
}

} // namespace wendle_core::board
