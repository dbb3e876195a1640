#pragma once

// The sidebar's manual order: once the user drags an entry among its
// siblings, that folder's entries carry ranks and the tree shows ranked
// entries by rank. The order follows renames, moves and deletions, drops what
// no longer exists, and lives in the vault as ".wendle/order.wdo".

#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_idx/bytes.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace wendle_core::order {

/// Where the order is kept inside the vault.
inline constexpr std::string_view FILE_PATH = ".wendle/order.wdo";

/// The gap between freshly numbered entries.
inline constexpr double STEP = 1024.0;

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
};

/// One folder's ranks by entry name; the smaller rank comes first.
using FolderOrder = std::unordered_map<std::string, double, TextHash, std::equal_to<>>;
/// Folder orders by folder key ("" for the vault root).
using Folders = std::unordered_map<std::string, FolderOrder, TextHash, std::equal_to<>>;

/// The folder key of `path`: "" for the root itself (compared part by part, so
/// a trailing slash makes no difference), else its vault path's text. None
/// for a path outside the vault or with a part a vault path cannot hold.
std::optional<std::string> rel(std::filesystem::path const& root, std::filesystem::path const& path);

/// The manual order of a whole vault. Operations given a path that has no
/// key do nothing and give false or none. Nothing saves by itself: an
/// operation that reports a change leaves saving to the caller.
class Order {
public:
    Order() = default;
    explicit Order(Folders folders)
        : m_folders(std::move(folders))
    {
    }

    /// Waits for the background writer, then reads the vault's order file; a
    /// missing, unreadable or damaged file gives what could be read.
    static Order load_in(wendle_fs::Fs const& fs);
    /// Queues a write of the order as it is now; later changes do not reach
    /// that write. A failed write is dropped.
    void save_in(std::shared_ptr<wendle_fs::Fs> fs) const;

    /// Reads the file form. Never fails: damage keeps everything before it,
    /// and entries with an empty name or a rank that is not finite are skipped.
    static Order parse(wendle_idx::bytes::View bytes);
    /// The file form: folders by key bytes, entries by rank then name bytes,
    /// so one order always gives the same bytes.
    wendle_idx::bytes::Bytes to_bytes() const;

    /// The rank of `name` in the order of `folder`.
    std::optional<double> rank(
        std::filesystem::path const& root, std::filesystem::path const& folder, std::string_view name) const;

    /// Gives `name` a rank between the neighbours' ranks (a step beyond the one
    /// given, 1024 with neither). When no number lies between them the folder
    /// is renumbered instead. True when a rank changed.
    bool place(std::filesystem::path const& root, std::filesystem::path const& folder, std::string_view name,
        std::optional<double> before, std::optional<double> after);

    /// Renumbers the folder 1024, 2048, ... in rank order (ties by name), with
    /// `name` moved to just after the first entry ranked `before` (first when
    /// there is none). False when the folder has no order.
    bool respace(std::filesystem::path const& root, std::filesystem::path const& folder, std::string_view name,
        std::optional<double> before);

    /// Makes `names`, numbered 1024, 2048, ..., the folder's whole order; a
    /// name given twice keeps its last place.
    void arrange(
        std::filesystem::path const& root, std::filesystem::path const& folder, std::span<std::string const> names);

    /// True when the folder has an order holding at least one rank.
    bool arranged(std::filesystem::path const& root, std::filesystem::path const& folder) const;

    /// Drops the folder's order; true when it held a rank.
    bool forget(std::filesystem::path const& root, std::filesystem::path const& folder);

    /// Carries the orders of a renamed or moved folder and everything below
    /// it to the new place, and the item's own rank to its new name when it
    /// stays in its folder (a move to another folder drops it).
    bool moved(std::filesystem::path const& root, std::filesystem::path const& from, std::filesystem::path const& to);

    /// Drops the orders of a deleted folder and everything below it, and the
    /// deleted item's rank in its folder.
    bool removed(std::filesystem::path const& root, std::filesystem::path const& path);

    /// Drops the orders of folders and the ranks of entries the tree no
    /// longer holds, and orders left without ranks. Dropping an order that
    /// was empty already is no change.
    bool prune(std::filesystem::path const& root, std::vector<vault::Node> const& tree);

    /// Sorts `nodes` (the entries of `folder`) and every folder below them:
    /// ranked entries first by rank, the rest after them in the order they had.
    void apply_to(
        std::filesystem::path const& root, std::filesystem::path const& folder, std::vector<vault::Node>& nodes) const;

    Folders const& folders() const { return m_folders; }

    friend bool operator==(Order const&, Order const&) = default;

private:
    /// `apply_to` for a folder whose key is known (none: outside the vault).
    void sort_below(
        std::filesystem::path const& root, std::optional<std::string_view> key, std::vector<vault::Node>& nodes) const;

    Folders m_folders;
};

/// The ranks around a drop at `index` among `siblings` (the folder's entries
/// without the dragged one): of the sibling before it, and of the one at it.
std::pair<std::optional<double>, std::optional<double>> between(Order const& order, std::filesystem::path const& root,
    std::filesystem::path const& folder, std::span<vault::Node const> siblings, size_t index);

} // namespace wendle_core::order
