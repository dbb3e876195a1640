#pragma once

// The desktop's trash, as freedesktop.org describes it: the file moves into
// "files/" of a trash folder and a ".trashinfo" record beside it in "info/"
// tells the file manager where it came from and when.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "wendle_shared/result.hpp"

namespace wendle_app::system_trash {

/// The home trash: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash; none
/// without either variable.
std::optional<std::filesystem::path> home_trash();

/// The ".trashinfo" text for a file that was at `original`, deleted at
/// `unix_secs` (local time, as the record wants it).
std::string info_text(std::filesystem::path const& original, int64_t unix_secs);

/// Moves the file or folder at the absolute path `path` into `trash`, under
/// a name not used there yet. Fails when it lies on another file system.
wendle_shared::Result<void> move_into(
    std::filesystem::path const& trash, std::filesystem::path const& path, int64_t unix_secs);

/// Moves the item to the home trash, or when that lies on another file
/// system to its volume's ".Trash-<uid>" folder.
wendle_shared::Result<void> move_to_trash(std::filesystem::path const& path);

} // namespace wendle_app::system_trash
