#pragma once

// The vault's own trash: deleted files and folders are moved into
// .wendle/trash instead of being destroyed, one entry folder per item:
//
//   .wendle/trash/<secs>-<n>/was      former path LF, deletion time LF
//   .wendle/trash/<secs>-<n>/<name>   the item under its former name
//
// Everything goes through the vault's file system, so the trash works alike
// for every kind of vault. It keeps no state: an entry's name is claimed by
// creating its folder, which fails when the name is taken.

#include "wendle_fs/fs.hpp"
#include "wendle_shared/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::trash {

/// Entries older than this (in seconds) have expired.
inline constexpr uint64_t KEPT_FOR = 2592000;

/// One entry of the trash.
struct Deleted {
    /// The entry folder's name, "<secs>-<n>".
    std::string name;
    /// Where the item was.
    wendle_fs::VPath path;
    /// When it was deleted, in seconds since the Unix epoch.
    uint64_t secs = 0;

    /// Where the item lies inside its entry folder; none when no such path
    /// can be formed.
    std::optional<wendle_fs::VPath> inside() const;

    friend bool operator==(Deleted const&, Deleted const&) = default;
};

/// Moves the item into a new entry. When the move fails the entry is removed
/// again and the item stays where it was.
wendle_shared::Result<Deleted> put(wendle_fs::Fs& fs, wendle_fs::VPath const& path, uint64_t secs);

/// Every entry whose record reads, newest first; an unreadable trash is empty.
std::vector<Deleted> list(wendle_fs::Fs const& fs);

/// Moves the item back; under "<stem> (restored)<ext>" (then "(restored 2)"
/// and on) when its place has been taken since. Gives where it now lies.
wendle_shared::Result<wendle_fs::VPath> restore(wendle_fs::Fs& fs, Deleted const& entry);

/// Removes the entry with everything in it.
wendle_shared::Result<void> forget(wendle_fs::Fs& fs, std::string_view name);

/// The entries deleted more than KEPT_FOR seconds before `now`, in the order
/// given. A deletion time after `now` is age 0.
std::vector<Deleted> expired(std::vector<Deleted> const& entries, uint64_t now);

} // namespace wendle_core::trash
