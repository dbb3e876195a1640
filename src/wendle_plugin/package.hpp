#pragma once
// Putting plugins into the configuration folder's "plugins" folder: a
// development folder is linked in, so edits there take effect without
// packing.

#include <filesystem>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/manifest.hpp"

namespace wendle_plugin::package {

/// A plugin folder's manifest, or its problems; unlike `installed::check`
/// the folder may have any name.
installed::Checked check_folder(std::filesystem::path const& folder);

/// Links a development folder in as "{config}/plugins/{id}", pointing at
/// the folder resolved whole. Linking the same folder again changes
/// nothing; anything else already under the id is left alone and refused.
tl::expected<manifest::Manifest, std::string> link(
    std::filesystem::path const& folder, std::filesystem::path const& config);

/// The target stored in the entry when it is a symbolic link, unresolved;
/// none for anything else, failures included.
std::optional<std::filesystem::path> linked_from(std::filesystem::path const& entry);

} // namespace wendle_plugin::package
