#include "wendle_editor/board/export.hpp"

#include <algorithm>

#include "wendle_core/board/board.hpp"

namespace wendle_editor::board::export_ {

std::optional<std::string> embedded(wendle_fs::Fs const&, wendle_fs::VPath const&, bool)
{
    return std::nullopt;
}

std::string json(wendle_core::board::Board const& board, std::span<std::string const> only)
{
    if (only.empty())
        return board.to_json();
    auto listed = [&](std::string_view id) { return std::ranges::find(only, id) != only.end(); };
    wendle_core::board::Board kept;
    kept.extra = board.extra;
    for (wendle_core::board::Node const& node : board.nodes) {
        if (listed(node.id))
            kept.nodes.push_back(node);
    }
    // A connection to a card left out would point at nothing.
    for (wendle_core::board::Edge const& edge : board.edges) {
        if (listed(edge.from_node) && listed(edge.to_node))
            kept.edges.push_back(edge);
    }
    return kept.to_json();
}

} // namespace wendle_editor::board::export_
