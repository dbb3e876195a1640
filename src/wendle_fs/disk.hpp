#pragma once

#include "wendle_fs/fs.hpp"
#include "wendle_fs/platform.hpp"

#include <functional>

namespace wendle_fs::disk {

/// A file's status as Metadata: times out of range become none, and the
/// dataless flag marks contents kept only in cloud storage.
Metadata of(platform::Status const& status);

/// The vault storage over an ordinary folder. Keeps no state beside its root:
/// no cache and no lock, so it is safe from any number of threads. Failures are
/// the system's errors unchanged; a vault path holding a NUL byte fails with
/// invalid-input before any system call.
class DiskFs final : public Fs {
public:
    explicit DiskFs(std::filesystem::path root)
        : m_root(std::move(root))
    {
    }

    std::filesystem::path const& root() const override { return m_root; }
    bool shared() const override { return true; }
    std::optional<Watched> watched() const override { return Watched { m_root, std::nullopt, true }; }
    Result<std::unique_ptr<FsFile>> open(VPath const& path) const override;
    Result<std::string> read(VPath const& path) const override;
    /// An atomic replace, after making the folders; a link at the path is
    /// kept and the file it names is replaced.
    Result<void> write(VPath const& path, std::string_view bytes) override;
    /// Creates the file exclusively (a dangling link counts as taken) and
    /// writes it in place, without a flush.
    Result<void> create_new(VPath const& path, std::string_view bytes) override;
    Result<void> append(VPath const& path, std::string_view bytes) override;
    /// In the system's order, dot-names included; an entry that vanishes
    /// before its status is read is left out.
    Result<std::vector<DirEntry>> read_dir(std::optional<VPath> const& folder) const override;
    /// The status read_dir reads of each entry, kept: a walk then needs no
    /// second look at each file for its stamp.
    Result<std::vector<DirEntry>> read_dir_with_facts(
        std::optional<VPath> const& folder, std::vector<std::optional<Metadata>>& facts) const override;
    /// Follows links.
    Result<Metadata> metadata(VPath const& path) const override;
    /// Opens each run of paths' common folder once and reads the files'
    /// status relative to it; answers as metadata would.
    std::vector<Result<Metadata>> metadata_many(std::span<VPath const> paths) const override;
    /// Anything at the path itself, a dangling link included.
    bool taken(VPath const& path) const override;
    Result<void> create_dir(VPath const& path) override;
    Result<void> create_dir_all(VPath const& path) override;
    /// Makes the target's folders, then renames in one system call.
    Result<void> rename(VPath const& from, VPath const& to) override;
    /// A folder goes with everything in it; a link is removed, never followed.
    Result<void> remove(VPath const& path) override;
    std::optional<std::filesystem::path> real_path(VPath const& path) const override { return path.to_abs(m_root); }

    /// Test seam: called with each name read_dir got from the system, before
    /// its status is read, so a test can make an entry vanish in between.
    void set_listing_hook_for_testing(std::function<void(std::string_view)> hook) { m_listing_hook = std::move(hook); }

private:
    /// The absolute path, or the NUL failure.
    Result<std::filesystem::path> absolute(VPath const& path) const;
    /// read_dir, keeping each entry's metadata in `facts` when given.
    Result<std::vector<DirEntry>> list(
        std::optional<VPath> const& folder, std::vector<std::optional<Metadata>>* facts) const;

    std::filesystem::path m_root;
    std::function<void(std::string_view)> m_listing_hook;
};

} // namespace wendle_fs::disk
