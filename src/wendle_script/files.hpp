#pragma once

// The plugin's own files folder, as its script thread keeps it: script
// paths turned into paths inside it, nothing that leads out of it or that
// other systems can't store, links never followed or made, and the folder
// held to its room. Every step below the folder is taken from an open
// descriptor of the folder itself, so a link swapped in between a check and
// an action is refused by the system rather than followed.

#include "rune/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_script::files {

/// All the files of one plugin together: 100 MiB.
inline constexpr std::uint64_t ROOM_LIMIT = 104'857'600;
inline constexpr std::uint64_t ENTRY_LIMIT = 10'000;
/// One file: 20 MiB.
inline constexpr std::uint64_t FILE_LIMIT = 20'971'520;

/// Failures are the texts the script's call fails with.
template<typename T> using Done = rune::Result<T, std::string>;

/// One entry of a listed folder.
struct Listed {
    std::string name;
    /// 0 for a folder.
    std::uint64_t size = 0;
    bool folder = false;
    friend bool operator==(Listed const&, Listed const&) = default;
};

/// Bytes of files, and files, folders and other entries.
struct Usage {
    std::uint64_t bytes = 0;
    std::uint64_t entries = 0;
    friend bool operator==(Usage const&, Usage const&) = default;
};

/// A script's path checked: its parts below the folder (none for the
/// folder itself) and the whole path.
struct Resolved {
    /// The path as the script gave it, less the slashes at its end.
    std::string given;
    std::vector<std::string> parts;
    std::filesystem::path full;
};

struct Sandbox {
    /// What the folder holds, when known; worked out by the first use that
    /// needs it, kept by writes and forgotten by removals and renames.
    std::optional<Usage> used;
    /// Beside the plugin's store: its data folder's `files`.
    std::filesystem::path root;
    std::uint64_t room = ROOM_LIMIT;
    std::uint64_t entries = ENTRY_LIMIT;
    std::uint64_t file = FILE_LIMIT;
    /// The plugin's folder: nothing is written once it is gone.
    std::filesystem::path owner;
    /// A write or rename was refused for want of room since whoever tells
    /// the user of it last took it.
    bool refused_room = false;

    /// "“{path}” isn't a path in its files: {reason}", "its files folder is
    /// a link, so wendle won't use it", or "“{path}” goes through a link, and
    /// a plugin's files are never links".
    Done<Resolved> resolve(std::string_view path) const;
    /// None when nothing is there.
    Done<std::optional<std::vector<std::uint8_t>>> read(std::string_view path) const;
    Done<void> write(std::string_view path, std::span<std::uint8_t const> bytes, bool append);
    bool exists(std::string_view path) const;
    /// A folder goes with everything in it; nothing there is no failure.
    Done<void> remove(std::string_view path);
    Done<void> rename(std::string_view from, std::string_view to);
    Done<Usage> usage();
    /// Folders first, then by name in byte order; links and names that
    /// aren't UTF-8 left out. A missing folder lists empty.
    Done<std::vector<Listed>> list(std::string_view path) const;
    /// The whole path of a note's kind of file (.md, .markdown, .txt).
    Done<std::filesystem::path> open_path(std::string_view path) const;
};

/// Whether `path`, looked at without following links, is a link.
bool is_link(std::filesystem::path const& path);

} // namespace wendle_script::files
