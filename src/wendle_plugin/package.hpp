#pragma once
// Plugin packages: reading one from its bytes, trusting nothing in it until
// every check passed, judging an update against what the installed version
// trusted, and verifying an installed folder again; and putting plugins into
// the configuration folder's "plugins" folder, where a development folder is
// linked in, so edits there take effect without packing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/package/format.hpp"
#include "wendle_plugin/signers.hpp"
#include "wendle_shared/result.hpp"

namespace wendle_plugin::package {

/// A list of sentences for the user, in the order found.
using Problems = std::vector<std::string>;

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
    /// Its signers.toml, when it has one that passed `Log::check`.
    std::optional<signers::Log> log {};
    /// The SIGNATURE entry as stored, even when no author signature in it
    /// verified.
    std::optional<Bytes> signature {};
    /// A trusted registry signed it.
    bool registry = false;

    /// The trust to pin once this package is installed over a version
    /// pinned to `pinned` (none: nothing pinned), or why the update may not
    /// replace it: a signed plugin takes only updates signed by a key it
    /// trusts, or by one its signer log hands over to.
    tl::expected<signers::Trust, std::string> trusted_signers(std::optional<signers::Trust> const& pinned) const;
    /// Refuses a version older than the installed one (none: not installed).
    tl::expected<void, std::string> check_newer(std::optional<wendle_shared::semver::Version> const& installed) const;

    friend bool operator==(Package const&, Package const&) = default;
};

/// The author's key (none: no author signature) and whether one of the
/// trusted registry keys countersigned.
struct Verified {
    std::optional<std::string> author;
    bool registry = false;

    bool operator==(Verified const&) const = default;
};

/// A package of these bytes that passed every check, or every problem
/// found. Nothing in it is trusted, and nothing is written.
tl::expected<Package, Problems> read_trusting(
    std::span<std::uint8_t const> bytes, std::span<std::string const> registry_keys);

/// Checks a SIGNATURE against the PACKAGE bytes it covers.
tl::expected<Verified, std::string> verify(std::span<std::uint8_t const> signature,
    std::span<std::uint8_t const> listing, std::span<std::string const> registry_keys);

/// Who signed what is in an installed folder now: the author's key when its
/// SIGNATURE verifies and every file its PACKAGE lists is there unchanged;
/// none otherwise, an unsigned package's folder included. Never fails.
std::optional<std::string> signer_of(std::filesystem::path const& folder);

/// Moves the unpacked folder into place; tests put in one that fails.
using Rename = void (*)(std::filesystem::path const& from, std::filesystem::path const& to, std::error_code& error);

/// Installs a package that passed `read_trusting` as "{config}/plugins/{id}":
/// unpacked beside it and moved in with renames, so no failure leaves a
/// half-written plugin under its id, and a failed move puts back what was
/// there. The plugin's data is not touched. The installed folder, or why not.
tl::expected<std::filesystem::path, std::string> install(
    Package const& package, std::filesystem::path const& config, Rename into_place = nullptr);

/// Takes the plugin's entry out (only the link, for a linked plugin) and,
/// unless asked to leave it, its "plugin-data" folder.
tl::expected<void, std::string> uninstall(std::filesystem::path const& config, std::string_view id, bool leave_data);
/// Removes the plugin's "plugin-data" folder; none there is no failure.
tl::expected<void, std::string> remove_data(std::filesystem::path const& config, std::string_view id);

/// The version of the installed manifest (through a link: the development
/// folder's); none when it doesn't read.
std::optional<wendle_shared::semver::Version> installed_version(
    std::filesystem::path const& config, std::string_view id);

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
