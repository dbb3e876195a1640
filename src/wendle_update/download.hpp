#pragma once

// Fetching a release's archive into a file, accepted only when its length
// and SHA-256 are what the signed manifest says: afterwards the destination
// holds a verified archive or nothing at all.

#include <filesystem>

#include "wendle_shared/result.hpp"
#include "wendle_update/fetch.hpp"
#include "wendle_update/manifest.hpp"

namespace wendle_update {

/// Streams `asset`'s archive to `destination` (whose folder must exist),
/// hashing it on the way, and keeps it only when it is exactly `size` bytes
/// with the digest `sha256` (either case, white space around it allowed).
/// Blocks until done. Errors: "its download isn't over https" (nothing
/// touched), "couldn't download it: {}", "couldn't write {}: {}", "its
/// download broke off: {}", "it came to {} bytes, not the {} its list
/// says", "it isn't what its list says it is (its SHA-256 differs)", or the
/// system's words when the file can't be flushed to the disk; after any of
/// those but the first no file is left at `destination`.
wendle_shared::Result<void> download(
    manifest::Asset const& asset, std::filesystem::path const& destination, Limits limits = {});

} // namespace wendle_update
