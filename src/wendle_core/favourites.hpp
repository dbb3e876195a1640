#pragma once

// The user's favourite items in the user's own order, kept as the blob
// "favourites" of the vault's blob store. The list follows renames, moves and
// deletions.

#include "wendle_core/hidden.hpp"
#include "wendle_idx/bytes.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::favourites {

/// The name of the favourites' blob in the store.
inline constexpr std::string_view BLOB = "favourites";

/// The vault path text of an item, as hidden items name theirs.
using hidden::rel;

enum class Favourite { On, Off };

/// Favourite items as vault path texts, in the user's order. Operations given
/// a path outside the vault, or the root, do nothing and give false.
class Favourites {
public:
    /// Reads the blob (empty bytes for none). Never fails: damage keeps the
    /// entries before it; empty and repeated entries are skipped.
    static Favourites parse(wendle_idx::bytes::View bytes);
    /// The blob's bytes, entries in list order.
    wendle_idx::bytes::Bytes to_bytes() const;

    /// Appends the item, or takes it out keeping the others' order; true
    /// when the list changed.
    bool set(std::filesystem::path const& root, std::filesystem::path const& item, Favourite favourite);
    /// True when an entry is exactly the item's vault path.
    bool contains(std::filesystem::path const& root, std::filesystem::path const& item) const;
    /// Takes the entry at `from` out and puts it at `to` of the shortened
    /// list; false when either index is past the end or they are equal.
    bool move_to(size_t from, size_t to);
    /// Rewrites, in place, the entries at or below `from` to lie at `to`.
    /// Entries that become equal both stay until the next `parse`.
    bool moved(std::filesystem::path const& root, std::filesystem::path const& from, std::filesystem::path const& to);
    /// Drops the entries at or below a deleted item; true when any was.
    bool removed(std::filesystem::path const& root, std::filesystem::path const& item);
    /// The favourites' absolute paths under `root`, in order. An entry that
    /// is not exactly a vault path is left out here (and kept in the list).
    std::vector<std::filesystem::path> absolute(std::filesystem::path const& root) const;

    std::vector<std::string> const& entries() const { return m_entries; }

    friend bool operator==(Favourites const&, Favourites const&) = default;

private:
    std::vector<std::string> m_entries;
};

} // namespace wendle_core::favourites
