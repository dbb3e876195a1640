#pragma once
// What a hover card knows about one sidebar entry: read from the vault when
// the card is first drawn, and kept by the sidebar so that a card left open
// reads it again only every few seconds.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wendle_core/vault/files.hpp"

namespace wendle_ui::sidebar {

/// What the walk of a folder found.
struct FolderSummary {
    /// Notes with their modification times (seconds since 1970): the three
    /// newest, newest first, once read.
    std::vector<std::pair<std::filesystem::path, std::uint64_t>> recent;
    /// Lower-cased tags with the number of notes carrying each: the six most
    /// used, once read.
    std::vector<std::pair<std::string, std::size_t>> tags;
    std::size_t notes = 0;
    /// Folders at every depth below.
    std::size_t folders = 0;
    std::size_t files = 0;
    /// The sizes of every file met, in bytes.
    std::uint64_t size = 0;

    bool operator==(FolderSummary const&) const = default;
};

/// The facts of one entry, as read for its card.
struct CardData {
    /// The entry they belong to.
    std::filesystem::path path;
    /// When they were read, on the toolkit's input clock.
    double read_at = 0.0;
    /// A file's facts; none for a folder, and when the file can't be read.
    std::optional<wendle_core::vault::FileInfo> facts;
    /// A picture's width and height in pixels, from its header.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> dimensions;
    /// A folder's summary.
    std::optional<FolderSummary> summary;
    /// The opening paragraph of a folder's note, shortened.
    std::optional<std::string> about;

    bool operator==(CardData const&) const = default;
};

} // namespace wendle_ui::sidebar
