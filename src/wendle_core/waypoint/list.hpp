#pragma once

// The generated list of a waypoint block: links to the notes and subfolders
// of the folder holding the note, recursively, in vault-tree order.

#include "wendle_core/vault/tree.hpp"
#include "wendle_core/waypoint/markers.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace wendle_core::vault {
class NoteIndex;
class Resolver;
} // namespace wendle_core::vault

namespace wendle_core::waypoint {

/// What a link to a listed note is made from.
struct Linker {
    std::filesystem::path root;
    /// The note holding the waypoint.
    std::filesystem::path note;
    vault::Resolver const* resolver = nullptr;
    /// For front-matter titles.
    vault::NoteIndex const* index = nullptr;

    /// "[[target]]" or "[[target|shown]]": the bare name when it resolves
    /// to this note from the waypoint's folder, else the vault path without
    /// its extension; shown is the note's title when it has one.
    std::string link(vault::Node const& note_node) const;
};

/// The block's range and its text for `body`; nothing when the note has no
/// block or the block already reads so.
std::optional<std::pair<Range, std::string>> update(std::string_view text, std::string_view body);

/// The body listing the folder that holds `note`; empty when the note has no
/// folder in the tree.
std::string contents(std::vector<vault::Node> const& tree, std::filesystem::path const& root,
    std::filesystem::path const& note, vault::Resolver const& resolver, vault::NoteIndex const& index);

/// Appends one line per note and folder of `nodes` (folders followed by
/// their contents one tab deeper), leaving out `leave_out`.
void list(std::span<vault::Node const> nodes, size_t depth, std::filesystem::path const* leave_out,
    Linker const& linker, std::string& out);

} // namespace wendle_core::waypoint
