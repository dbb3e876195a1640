#pragma once

// New boards and drawings: the text an empty one is written with, and the
// first free "Untitled" name for one in a folder.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace wendle_app::app {

/// The file text of a board with no cards.
std::string empty_board_text();
/// The file text of a drawing with nothing drawn.
std::string empty_drawing_text();

/// "{stem}{extension}" in `folder`, else "{stem} 1{extension}" up to
/// "{stem} 999{extension}"; none when all of them are taken.
std::optional<std::filesystem::path> free_name(std::filesystem::path const& folder, std::string_view stem,
    std::string_view extension, std::function<bool(std::filesystem::path const&)> const& taken);

} // namespace wendle_app::app
