#pragma once

// The stamp libraries plugins offer drawings, kept out of the plugins'
// record so that only what lists stamps reads the library's types.

#include <string>
#include <vector>

#include "wendle_core/excalidraw/library.hpp"

namespace wendle_app::app {

/// A library of ready-made shapes a plugin offers drawings as stamps, its
/// items listed under `group`.
struct PluginStamps {
    std::string plugin;
    std::string group;
    std::vector<wendle_core::excalidraw::LibraryItem> items;
};

} // namespace wendle_app::app
