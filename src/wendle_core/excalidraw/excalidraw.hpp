#pragma once

#include <filesystem>

namespace wendle_core::excalidraw {

/// True when the last component is a plain name whose extension (after the
/// last '.', that '.' not being the first character) is "excalidraw" in any
/// ASCII letter case.
bool is_drawing(std::filesystem::path const& path);

} // namespace wendle_core::excalidraw
