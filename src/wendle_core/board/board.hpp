#pragma once

#include <filesystem>

namespace wendle_core::board {

/// True when the last component is a plain name whose extension (after the
/// last '.', that '.' not being the first character) is "canvas" in any ASCII
/// letter case.
bool is_board(std::filesystem::path const& path);

} // namespace wendle_core::board
