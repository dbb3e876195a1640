#pragma once

#include "wendle_fs/fs.hpp"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace wendle_fs::mem {

/// Everything a MemFs stores, keyed by vault path text in byte-wise order.
/// Every path below a folder sorts into one contiguous run after the folder's
/// text plus '/', so folder questions are answered with range lookups.
struct Held {
    /// A file's contents and the time of its last write or append (for a
    /// loaded file, the time the store was built); a move keeps the time.
    struct File {
        std::string bytes;
        Time modified;
    };

    /// Every file. Contents and time share one entry so that folder walks
    /// touch one node per file.
    std::map<std::string, File, std::less<>> files;
    /// Folders made explicitly, and every folder above a file that was
    /// written, appended, moved or loaded.
    std::set<std::string, std::less<>> folders;

    /// Adds every folder above `path` to `folders`.
    void note_folders(std::string_view path);
    /// True when `path` is in `folders` or some stored path lies below it.
    bool is_dir(std::string_view path) const;
};

/// A vault kept entirely in memory behind one reader-writer lock; it never
/// touches the disk. The encrypted vault decrypts into one of these.
///
/// Failures are "there's nothing at {path}" (not-found), "{path} is taken"
/// (already-exists), "{path} isn't empty" (directory-not-empty: a folder moved
/// onto a folder with contents, refused as a disk would) and, once a change
/// was cut off partway, "the vault is wedged" (other) for every operation.
class MemFs final : public Fs {
public:
    /// Every path in `contents` must be a clean vault path (VPath::exact
    /// takes it); the encrypted vault checks what it reads before it gets
    /// here.
    MemFs(std::filesystem::path root, Contents contents);

    /// A new store over `contents`; every loaded file gets the current time.
    static std::unique_ptr<MemFs> holding(std::filesystem::path root, Contents contents);
    /// Test door: a store over paths no vault holds ("f//x", "f/."), to
    /// prove that code walking a damaged store still ends.
    static std::unique_ptr<MemFs> holding_unchecked_for_testing(std::filesystem::path root, Contents contents);

    /// A copy of every file then every explicit folder, each in byte-wise
    /// order; fails with "the vault is wedged" rather than give a partial view.
    Result<Contents> entries() const;

    std::filesystem::path const& root() const override { return m_root; }
    bool shared() const override { return false; }
    std::optional<Watched> watched() const override { return std::nullopt; }
    Result<std::unique_ptr<FsFile>> open(VPath const& path) const override;
    Result<std::string> read(VPath const& path) const override;
    Result<void> write(VPath const& path, std::string_view bytes) override;
    Result<void> create_new(VPath const& path, std::string_view bytes) override;
    Result<void> append(VPath const& path, std::string_view bytes) override;
    /// Sorted byte-wise by name, implicit folders included.
    Result<std::vector<DirEntry>> read_dir(std::optional<VPath> const& folder) const override;
    Result<Metadata> metadata(VPath const& path) const override;
    /// Takes the lock once for every path.
    std::vector<Result<Metadata>> metadata_many(std::span<VPath const> paths) const override;
    Result<void> create_dir(VPath const& path) override;
    Result<void> create_dir_all(VPath const& path) override;
    /// A file replaces any file at the target. A folder may move onto a
    /// missing or empty folder; its files keep their times.
    Result<void> rename(VPath const& from, VPath const& to) override;
    Result<void> remove(VPath const& path) override;
    std::optional<std::filesystem::path> real_path(VPath const&) const override { return std::nullopt; }

    /// Test seam: called at points where a change is partway done, with the
    /// operation's name. A hook that throws stands for a failure (such as
    /// running out of memory) that leaves the store wedged.
    void set_fault_hook_for_testing(std::function<void(std::string_view)> hook) { m_fault_hook = std::move(hook); }

private:
    struct Unchecked { };
    MemFs(std::filesystem::path root, Contents contents, Unchecked);

    /// Runs `body` holding the lock for writing; a body that throws leaves
    /// the store wedged.
    template<typename Change> Result<void> change(Change&& body);
    /// Runs `look` holding the lock for reading.
    template<typename Look> auto inspect(Look&& look) const -> decltype(look());
    void checkpoint(std::string_view operation) const;
    using FileAt = decltype(Held::files)::const_iterator;
    /// metadata's answer; the caller holds the lock. `near`, when given, is
    /// the file last found (or the end), tried first and then updated.
    Result<Metadata> metadata_held(VPath const& path, FileAt* near = nullptr) const;

    std::filesystem::path m_root;
    mutable std::shared_mutex m_lock;
    Held m_held;
    /// Set when a change failed while holding the write lock; never cleared.
    std::atomic<bool> m_wedged { false };
    std::function<void(std::string_view)> m_fault_hook;
};

} // namespace wendle_fs::mem
