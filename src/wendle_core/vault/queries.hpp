#pragma once

// What the window asks of the note index across notes: the graph of links,
// backlinks, how many notes mention each name, notes by front-matter
// property, and attachments nothing refers to. The questions themselves are
// NoteIndex members; these are the types and link-text helpers they share.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace wendle_core::vault {

/// Which notes link to which, direction and number of links dropped.
struct Graph {
    /// Every note of the index once, sorted component by component.
    std::vector<std::filesystem::path> nodes;
    /// Positions in `nodes` (a, b) with a < b, each pair once, ascending.
    std::vector<std::pair<uint32_t, uint32_t>> edges;

    friend bool operator==(Graph const&, Graph const&) = default;
};

/// Mention name to the number of notes with at least one link by that name.
using Mentions = std::unordered_map<std::string, uint32_t>;

/// The name a link text mentions: the target before any '|' or '#',
/// trimmed, percent-decoded, its last '/' or '\' part, a final lower-case
/// ".md" dropped, then fully lower-cased. [[folder/Note#part|shown]] gives
/// "note", [[Note.MD]] "note.md".
std::string mention_name(std::string_view link);

/// The folder a note's links are resolved from: the note's parent, or `root`
/// when the path has none.
std::filesystem::path links_folder(std::filesystem::path const& note, std::filesystem::path const& root);

} // namespace wendle_core::vault
