#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace wendle_shared::files {

/// The paths in `folder` that `keep` accepts, sorted component by component
/// with names compared byte-wise ('B.png' before 'a.png'). A folder that
/// can't be listed gives an empty list; entries that report an error are
/// skipped.
std::vector<std::filesystem::path> sorted(
    std::filesystem::path const& folder, std::function<bool(std::filesystem::path const&)> const& keep);

/// A folder, following links.
bool is_folder(std::filesystem::path const& path);
/// A folder (following links) whose name does not begin with '.'.
bool is_visible_folder(std::filesystem::path const& path);
/// A name ending in ".png" or ".svg" in any ASCII case, that '.' not being the
/// name's first character.
bool is_icon_file(std::filesystem::path const& path);
/// A name whose extension is exactly "toml".
bool is_toml_file(std::filesystem::path const& path);

} // namespace wendle_shared::files
