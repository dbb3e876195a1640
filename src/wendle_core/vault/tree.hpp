#pragma once

// The vault as a tree of folders and files, walked through the vault's file
// system, with the questions the sidebar, the link resolver and the index
// refresh ask of it.

#include "wendle_fs/fs.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wendle_core::vault {

/// One entry of the vault tree.
struct Node {
    /// What the sidebar shows: a folder's name, or a file's name with the
    /// extension of a note, board or drawing cut off.
    std::string name;
    /// The file system's root joined with the entry's vault path.
    std::filesystem::path path;
    /// Present (maybe empty) exactly for folders.
    std::optional<std::vector<Node>> children;

    bool is_folder() const { return children.has_value(); }

    friend bool operator==(Node const&, Node const&) = default;
};

/// How many folders deep the walks go. Far beyond what anyone nests by hand
/// (on disk a path that deep outgrows what the system opens), and it bounds
/// the work and stack a walk, its tree and the tree's destruction take.
inline constexpr size_t MAX_DEPTH = 256;

/// A walk of the whole vault.
struct Walk {
    /// The root's entries, sorted at every level.
    std::vector<Node> tree;
    /// Entries left out because their names cannot be vault path parts, and
    /// folders deeper than MAX_DEPTH, sorted component by component.
    std::vector<std::filesystem::path> unusable;
    /// The metadata the listing gave each note of `tree`, in the order
    /// `notes` lists them (none for a note it gave none); empty when the
    /// file system gave none at all.
    std::vector<std::optional<wendle_fs::Metadata>> note_facts;
};

/// True when the last component is a plain name with the extension "md",
/// "markdown" or "txt" in any ASCII letter case.
bool is_note(std::filesystem::path const& path);

/// True when the last component is a plain name whose extension (after the
/// last '.', that '.' not being the first character) is "canvas" in any ASCII
/// letter case.
bool is_board(std::filesystem::path const& path);

/// True when the extension, found the same way, is "excalidraw".
bool is_drawing(std::filesystem::path const& path);

/// The name the tree shows for a file called `name` at `path`: a note, board
/// or drawing loses what follows its last '.', unless that '.' comes first.
std::string shown_as(std::filesystem::path const& path, std::string_view name);

/// Sorts siblings: folders first, then by the full Unicode lower case of their
/// names, code point by code point; equal names keep their order.
void in_order(std::vector<Node>& nodes);

/// Sorts paths component by component (so "a/z.md" comes before "a.md").
void sort_paths(std::vector<std::filesystem::path>& paths);

/// Walks the whole vault. Never fails: a folder that cannot be listed is
/// shown empty. Dot entries are skipped.
Walk scan_in(wendle_fs::Fs const& fs);

/// The sorted child nodes of `folder` (none: the root), walked recursively
/// down to MAX_DEPTH folders below it; names a vault path cannot hold, and
/// folders deeper than that, are appended to `unusable` instead.
std::vector<Node> walk_in(wendle_fs::Fs const& fs, std::optional<wendle_fs::VPath> const& folder,
    std::vector<std::filesystem::path>& unusable);

/// The vault path of the entry `name` listed in `folder` (none: the root),
/// with the name kept exactly as listed; none when the name cannot be a part
/// (empty, ".", "..", or holding '/', ':' or a backslash). The walks go through it,
/// so a listing can never lead a walk back to a folder it is in.
std::optional<wendle_fs::VPath> child_path(std::optional<wendle_fs::VPath> const& folder, std::string_view name);

/// The note files of a tree, depth first in list order.
std::vector<Node const*> notes(std::vector<Node> const& nodes);

/// Appends the note files of `nodes` to `out`, as `notes` lists them.
void append_notes(std::vector<Node> const& nodes, std::vector<Node const*>& out);

/// The node with exactly this path, if the tree holds it.
Node const* node_at(std::span<Node const> nodes, std::filesystem::path const& path);

/// The child list of `folder` (the tree itself for the root); none when the
/// folder is not under `root` or not in the tree.
std::vector<Node> const* folder_of(
    std::vector<Node> const& tree, std::filesystem::path const& root, std::filesystem::path const& folder);

/// True when `path` starts with `prefix`, component by component (a path
/// starts with itself).
bool starts_with(std::filesystem::path const& path, std::filesystem::path const& prefix);

} // namespace wendle_core::vault
