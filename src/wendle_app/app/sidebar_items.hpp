#pragma once

// What the sidebar's favourites section shows, built from the favourites
// list and the vault tree.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "wendle_core/vault/meta.hpp"
#include "wendle_ui/sections.hpp"

namespace wendle_app::app {

/// The favourites as the sidebar shows them.
struct Starred {
    /// The section "favourites": one item for each favourite the tree holds.
    wendle_ui::sections::Section section { "favourites", "Favourites", {}, {} };
    /// The favourites' paths, for the stars in the tree.
    wendle_core::vault::PathSet paths;
    /// What the open favourite folders were when the items were built; the
    /// items are built again when they change.
    std::uint64_t opened = 0;
};

/// One folder as a picker lists it: its path, its label (its folder note's
/// title, else its name) and the labels of the folders around it.
struct FolderEntry {
    std::filesystem::path path;
    std::string label;
    std::string detail;
    friend bool operator==(FolderEntry const&, FolderEntry const&) = default;
};

/// The key of the favourites section's open entries in the sidebar's open
/// set: "favourites/" and the item's key.
inline constexpr std::string_view OPEN_PREFIX = "favourites/";

} // namespace wendle_app::app
