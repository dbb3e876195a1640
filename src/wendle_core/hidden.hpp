#pragma once

// The items the user hid from the sidebar, kept in the vault as the text file
// ".wendle/hidden": one vault path a line. A hidden folder hides everything
// under it, and the set follows renames, moves and deletions.

#include "wendle_fs/fs.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace wendle_core::hidden {

/// Where the hidden items are kept inside the vault.
inline constexpr std::string_view FILE_PATH = ".wendle/hidden";

/// The vault path text of an item ("Notes/Plan.md"); none for the root
/// itself, a path outside the vault, or one with a part a vault path cannot
/// hold.
std::optional<std::string> rel(std::filesystem::path const& root, std::filesystem::path const& path);

/// True when the vault path `item` is `folder` or lies below it ("Notes2" is
/// not below "Notes"); false when either is no vault path.
bool under(std::string_view item, std::string_view folder);

/// The absolute path of a stored entry under `root`; none when the entry is
/// not exactly a vault path ("../x", "/x" or "a//b"), so that a damaged or
/// hand-edited file can never point outside the vault.
std::optional<std::filesystem::path> absolute_of(std::filesystem::path const& root, std::string_view entry);

enum class Hide { Yes, No };

/// The hidden items as vault path texts, in byte order. Operations given a
/// path outside the vault, or the root, do nothing and give false.
class Hidden {
public:
    /// Waits for the background writer, then reads the vault's file; a
    /// missing or unreadable file, or one that is not UTF-8, is empty.
    static Hidden load_in(wendle_fs::Fs const& fs);
    /// Queues a write of the set as it is now; a failed write is dropped.
    void save_in(std::shared_ptr<wendle_fs::Fs> fs) const;

    /// Reads the file's text. Blank lines, lines starting with "#" and lines
    /// that name no vault path are skipped; "./Notes/" reads as "Notes".
    static Hidden parse(std::string_view text);
    /// One entry a line, each ended by "\n", in byte order; one starting
    /// with "#" or with white space around it is written as "./{entry}/".
    std::string to_text() const;

    /// Hides or shows one item; true when the set changed.
    bool set(std::filesystem::path const& root, std::filesystem::path const& item, Hide hide);
    /// True when the item or a folder above it is hidden.
    bool covers(std::filesystem::path const& root, std::filesystem::path const& item) const;
    /// Carries the entries at or below `from` over to `to`; true when any was.
    bool moved(std::filesystem::path const& root, std::filesystem::path const& from, std::filesystem::path const& to);
    /// Drops the entries at or below a deleted item; true when any was.
    bool removed(std::filesystem::path const& root, std::filesystem::path const& item);
    /// The hidden items' absolute paths under `root`.
    std::set<std::filesystem::path> absolute(std::filesystem::path const& root) const;

    std::set<std::string, std::less<>> const& entries() const { return m_entries; }

    friend bool operator==(Hidden const&, Hidden const&) = default;

private:
    std::set<std::string, std::less<>> m_entries;
};

} // namespace wendle_core::hidden
