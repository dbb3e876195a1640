#pragma once

// What a board tells plugins and links about itself.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wendle_app::app {

/// The board's path in the vault with "/" between parts; empty outside it
/// (or with no vault folder).
std::string board_path(std::filesystem::path const& path, std::optional<std::filesystem::path> const& vault);

/// The texts as a JSON list.
std::string json_list(std::vector<std::string> const& texts);

} // namespace wendle_app::app
