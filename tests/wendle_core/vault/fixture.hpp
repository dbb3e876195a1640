#pragma once

// Small vaults for the vault tests: an in-memory vault from a list of files,
// a file system whose listings come in a chosen order, and stand-in note
// syntax readers.

#include "wendle_fs/fs.hpp"
#include "wendle_fs/mem/mem_fs.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace wendle_test::vault {

inline std::filesystem::path const ROOT = "/vault";

/// An in-memory vault at ROOT holding the files (path, bytes) and folders.
inline std::shared_ptr<wendle_fs::mem::MemFs> mem_vault(
    std::vector<std::pair<std::string, std::string>> files, std::vector<std::string> folders = {})
{
    return wendle_fs::mem::MemFs::holding(ROOT, { std::move(files), std::move(folders) });
}

/// Forwards everything to another file system, except that listings may be
/// reordered or watched, metadata may fail or be changed for chosen paths,
/// writes, renames and folder creation may fail, and `taken` may be forced.
class ScriptedFs : public wendle_fs::Fs {
public:
    explicit ScriptedFs(std::shared_ptr<wendle_fs::Fs> inner)
        : m_inner(std::move(inner))
    {
    }

    std::function<void(std::vector<wendle_fs::DirEntry>&)> reorder;
    std::function<bool(wendle_fs::VPath const&)> metadata_fails;
    std::function<bool(wendle_fs::VPath const&)> read_fails;
    std::function<bool(wendle_fs::VPath const&)> write_fails;
    std::function<bool(wendle_fs::VPath const&)> rename_fails;
    std::function<bool(wendle_fs::VPath const&)> create_dir_fails;
    /// Changes what metadata reports (times, kinds).
    std::function<void(wendle_fs::VPath const&, wendle_fs::Metadata&)> adjust_metadata;
    /// Called before each listing of a folder.
    std::function<void(std::optional<wendle_fs::VPath> const&)> on_read_dir;
    bool always_taken = false;
    /// Number of reads asked of this file system.
    mutable std::atomic<size_t> reads { 0 };

    std::filesystem::path const& root() const override { return m_inner->root(); }
    bool shared() const override { return m_inner->shared(); }
    std::optional<wendle_fs::Watched> watched() const override { return m_inner->watched(); }
    wendle_shared::Result<std::unique_ptr<wendle_fs::FsFile>> open(wendle_fs::VPath const& path) const override
    {
        return m_inner->open(path);
    }
    wendle_shared::Result<std::string> read(wendle_fs::VPath const& path) const override
    {
        ++reads;
        if (read_fails && read_fails(path))
            return wendle_shared::fail(wendle_shared::ErrorKind::PermissionDenied, "refused");
        return m_inner->read(path);
    }
    wendle_shared::Result<void> write(wendle_fs::VPath const& path, std::string_view bytes) override
    {
        if (write_fails && write_fails(path))
            return refused();
        return m_inner->write(path, bytes);
    }
    wendle_shared::Result<void> create_new(wendle_fs::VPath const& path, std::string_view bytes) override
    {
        return m_inner->create_new(path, bytes);
    }
    wendle_shared::Result<void> append(wendle_fs::VPath const& path, std::string_view bytes) override
    {
        return m_inner->append(path, bytes);
    }
    wendle_shared::Result<std::vector<wendle_fs::DirEntry>> read_dir(
        std::optional<wendle_fs::VPath> const& folder) const override
    {
        if (on_read_dir)
            on_read_dir(folder);
        auto listed = m_inner->read_dir(folder);
        if (listed && reorder)
            reorder(*listed);
        return listed;
    }
    wendle_shared::Result<wendle_fs::Metadata> metadata(wendle_fs::VPath const& path) const override
    {
        if (metadata_fails && metadata_fails(path))
            return refused();
        auto meta = m_inner->metadata(path);
        if (meta && adjust_metadata)
            adjust_metadata(path, *meta);
        return meta;
    }
    bool taken(wendle_fs::VPath const& path) const override { return always_taken || m_inner->taken(path); }
    wendle_shared::Result<void> create_dir(wendle_fs::VPath const& path) override
    {
        if (create_dir_fails && create_dir_fails(path))
            return refused();
        return m_inner->create_dir(path);
    }
    wendle_shared::Result<void> create_dir_all(wendle_fs::VPath const& path) override
    {
        return m_inner->create_dir_all(path);
    }
    wendle_shared::Result<void> rename(wendle_fs::VPath const& from, wendle_fs::VPath const& to) override
    {
        if (rename_fails && rename_fails(from))
            return refused();
        return m_inner->rename(from, to);
    }
    wendle_shared::Result<void> remove(wendle_fs::VPath const& path) override { return m_inner->remove(path); }
    std::optional<std::filesystem::path> real_path(wendle_fs::VPath const& path) const override
    {
        return m_inner->real_path(path);
    }

private:
    static tl::unexpected<wendle_shared::Error> refused()
    {
        return wendle_shared::fail(wendle_shared::ErrorKind::PermissionDenied, "refused");
    }

    std::shared_ptr<wendle_fs::Fs> m_inner;
};

} // namespace wendle_test::vault
