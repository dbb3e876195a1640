#pragma once
// Plugin packages: one that was read and checked, as the question before
// installing it carries it; and putting plugins into the configuration
// folder's "plugins" folder, where a development folder is linked in, so
// edits there take effect without packing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_shared/result.hpp"

namespace wendle_plugin::package {

using Bytes = std::vector<std::uint8_t>;

struct Package {
    /// Read from the package's plugin.toml.
    manifest::Manifest manifest;
    /// Every file but PACKAGE and SIGNATURE, by path in byte order.
    std::vector<std::pair<std::string, Bytes>> files {};
    /// The PACKAGE entry as stored.
    Bytes listing {};
    /// The author's public key text when an author signature verified;
    /// none for an unsigned package.
    std::optional<std::string> signer {};
    /// The SIGNATURE entry as stored, even when no author signature in it
    /// verified.
    std::optional<Bytes> signature {};
    /// A trusted registry signed it.
    bool registry = false;

    friend bool operator==(Package const&, Package const&) = default;
};

/// A plugin folder's manifest, or its problems; unlike `installed::check`
/// the folder may have any name.
installed::Checked check_folder(std::filesystem::path const& folder);

/// Links a development folder in as "{config}/plugins/{id}", pointing at
/// the folder resolved whole. Linking the same folder again changes
/// nothing; anything else already under the id is left alone and refused
/// (AlreadyExists). A folder with problems fails with InvalidData.
wendle_shared::Result<manifest::Manifest> link(
    std::filesystem::path const& folder, std::filesystem::path const& config);

/// The target stored in the entry when it is a symbolic link, unresolved;
/// none for anything else, failures included.
std::optional<std::filesystem::path> linked_from(std::filesystem::path const& entry);

} // namespace wendle_plugin::package
