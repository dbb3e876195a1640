#pragma once
// Plugins installed in the configuration folder: one folder (or a link to a
// development folder) per plugin under "plugins", named after its id.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "wendle_plugin/manifest.hpp"

namespace wendle_plugin::installed {

/// A manifest, or the problems that kept a plugin folder from giving one.
using Checked = tl::expected<manifest::Manifest, std::vector<std::string>>;

/// One entry of "plugins".
struct Installed {
    /// "{config}/plugins/{name}", not resolved through a link.
    std::filesystem::path path;
    Checked manifest;
    /// The folder's readme, when it has one, resolved.
    std::optional<std::filesystem::path> readme;
    /// The author's key of a signature that still verifies over the files.
    std::optional<std::string> signer {};
    /// The development folder the entry links to, as the link holds it.
    std::optional<std::filesystem::path> linked {};

    /// The entry's own name, invalid UTF-8 replaced; empty when the path has none.
    std::string folder() const;
};

/// Reads a plugin folder's plugin.toml; what the manifest names that isn't
/// in the folder is added to `missing`.
Checked read_folder(std::filesystem::path const& folder, std::vector<std::string>& missing);

/// A plugin's store file, "{config}/plugin-data/{id}/store.toml"; only joins.
std::filesystem::path store_path(std::filesystem::path const& config, manifest::PluginId const& id);

/// The file of what the user approved for each plugin, "{config}/plugins/grants.toml".
std::filesystem::path grants_path(std::filesystem::path const& config);

/// The file of which plugins each vault allows, "{config}/plugins/vaults.toml".
std::filesystem::path vaults_path(std::filesystem::path const& config);

/// Reads a plugin folder: its plugin.toml, that the files it names are there,
/// and that the folder is named after the id. Never fails by throwing.
Checked check(std::filesystem::path const& folder);

/// The readme of a plugin folder, resolved: the manifest's `readme` when it
/// names one, else the first entry called "readme.md" in any case. Never
/// one that lies outside the folder once links are followed.
std::optional<std::filesystem::path> readme_of(std::filesystem::path const& folder, manifest::Manifest const* manifest);

/// A folder's record as the plugins folder's listing makes it: the folder,
/// its manifest or problems, its readme, its signer and where it links to.
Installed record_of(std::filesystem::path const& folder);

/// Every folder directly inside "{config}/plugins" (links followed, names
/// starting with "." skipped), in path order, each with its manifest or its
/// problems. Read afresh on every call; a missing or unreadable folder gives
/// none.
std::vector<Installed> installed(std::filesystem::path const& config);

} // namespace wendle_plugin::installed
