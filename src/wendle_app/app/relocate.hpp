#pragma once

// Moving a note, board, picture or folder and carrying every holder of its
// path along: the rule that maps a path through the move, and what a move
// reports back to whoever words the message.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "wendle_core/vault/tree.hpp"

namespace wendle_app::app {

/// Where `path` is after moving `from` to `to`: `to` and the parts below
/// `from` for `from` itself or anything under it (part by part, so "a" moves
/// "a/x" but not "ab/x"); none when the move doesn't touch it.
std::optional<std::filesystem::path> map_moved(
    std::filesystem::path const& path, std::filesystem::path const& from, std::filesystem::path const& to);

/// How many links, in how many notes, a move rewrote.
struct Retargeted {
    std::size_t links = 0;
    std::size_t notes = 0;
    friend bool operator==(Retargeted const&, Retargeted const&) = default;
};

/// "Updated {} {} in {} {}": the links, "link" or "links", the notes, "note"
/// or "notes".
std::string updated_links(std::size_t links, std::size_t notes);

/// The boards of the tree, depth first, appended to `out`.
void boards_in(std::vector<wendle_core::vault::Node> const& tree, std::vector<std::filesystem::path>& out);

/// A tab's title for a file: its name without the last extension (a name
/// like ".hidden" kept whole), bytes that aren't UTF-8 replaced.
std::string tab_title(std::filesystem::path const& path);

} // namespace wendle_app::app
