#pragma once

// What the update host publishes about a channel's latest release, and the
// check that a document came from the release-signing key: nothing of a
// document is read before its detached signature verifies.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_shared/result.hpp"

namespace wendle_update {

/// This build's key among a release's assets: the program folder built for
/// this processor.
#if defined(__x86_64__)
inline constexpr std::string_view PLATFORM = "linux-x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view PLATFORM = "linux-aarch64";
#else
inline constexpr std::string_view PLATFORM = "linux-other";
#endif

} // namespace wendle_update

namespace wendle_update::manifest {

/// An Ed25519 verifying key.
using Key = std::array<std::uint8_t, 32>;

/// The keys in a release-key text: 64 hex digits each, separated by any run
/// of commas, spaces, line feeds, carriage returns and tabs. Pieces that are
/// not 32 bytes of hex, or not a point that could be a public key (small-order
/// and non-canonical encodings included), are skipped without a word.
std::vector<Key> keys(std::string_view text);

/// Whether one of `keys` made `signature` (128 hex digits, white space
/// around them allowed) over exactly `document`. Errors: "that isn't hex",
/// "its signature isn't 64 bytes", "its signature isn't by a key this build
/// trusts".
wendle_shared::Result<void> signed_by(
    std::span<std::uint8_t const> document, std::string_view signature, std::span<Key const> keys);
wendle_shared::Result<void> signed_by(std::string_view document, std::string_view signature, std::span<Key const> keys);

/// A second archive of a release, with its digest and length.
struct Archive {
    std::string url;
    std::string sha256;
    std::uint64_t size = 0;
    friend bool operator==(Archive const&, Archive const&) = default;
};

/// A program file of a release, with its digest and length.
struct Program {
    std::string path;
    std::string sha256;
    std::uint64_t size = 0;
    friend bool operator==(Program const&, Program const&) = default;
};

/// One platform's download: the archive at `url` (a zip holding the program
/// folder under "wendle/"), its SHA-256 in hex and its exact length.
/// `program` and `tar` are read and checked but nothing here acts on them.
struct Asset {
    std::string url;
    std::string sha256;
    std::uint64_t size = 0;
    std::optional<Program> program;
    std::optional<Archive> tar;
    friend bool operator==(Asset const&, Asset const&) = default;
};

/// A channel's latest release.
struct Manifest {
    std::string version;
    std::string channel;
    std::string published;
    std::string notes;
    /// By platform key; a key given twice keeps the later entry.
    std::map<std::string, Asset, std::less<>> assets;

    /// The manifest in `document` once `signature` verifies against `keys`;
    /// an unverified document is never parsed. Errors: those of `signed_by`,
    /// "it doesn't read as a list of builds: {}", "its version “{}” isn't
    /// one: {}".
    static wendle_shared::Result<Manifest> verified(
        std::string_view document, std::string_view signature, std::span<Key const> keys);

    /// Whether this release comes after `version`, build metadata counted
    /// (wendle_shared::semver::newness). No when either doesn't read.
    bool is_newer_than(std::string_view version) const;
    /// Whether this release and `version` differ in any part. No when
    /// either doesn't read.
    bool differs_from(std::string_view version) const;
    /// This platform's download, if the release has one.
    std::optional<Asset> asset() const;

    friend bool operator==(Manifest const&, Manifest const&) = default;
};

} // namespace wendle_update::manifest
