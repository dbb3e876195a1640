#pragma once

// A vault storage that hands every call to another one, except for the
// writes a test makes fail (a full disk, a history that can't be written)
// and the synced vault it may pretend to be.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "wendle_fs/fs.hpp"

namespace wendle_test {

/// A synced vault that is only its read-only flag.
class FakeSynced final : public wendle_fs::Synced {
public:
    explicit FakeSynced(bool read_only)
        : m_read_only(read_only)
    {
    }
    // The answers here and below are those of a vault with nothing to send, take in or show, so
    // read_only is the one thing calling code can react to.
    wendle_fs::SyncState state() override { return wendle_fs::sync_state::UpToDate {}; }
    std::vector<std::string> take_notices() override { return {}; }
    bool read_only() override { return m_read_only; }
    std::string server() override { return "example.org"; }
    size_t kept() override { return 0; }
    // Reports success at once without using the time limit, as there is nothing to send.
    bool flush(std::chrono::milliseconds) override { return true; }
    uint64_t taken_in() override { return 0; }
    std::optional<std::pair<float, float>> coming(std::string_view) override { return std::nullopt; }
    std::optional<std::vector<wendle_fs::PageVersion>> versions(wendle_fs::VPath const&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> version_text(wendle_fs::VPath const&, uint64_t) override { return std::nullopt; }
    void live_open(wendle_fs::VPath const&) override { }
    void live_close(wendle_fs::VPath const&) override { }
    std::optional<wendle_fs::LiveSync> live_sync(wendle_fs::VPath const&, std::optional<std::string_view>) override
    {
        return std::nullopt;
    }
    void live_caret(wendle_fs::VPath const&, size_t, size_t) override { }

private:
    bool m_read_only;
};

class WrappedFs final : public wendle_fs::Fs {
public:
    /// Says which writes fail, and with what; none lets the write through.
    using Failing = std::function<std::optional<wendle_shared::Error>(wendle_fs::VPath const&)>;

    // Ownership is shared, so a test can keep its own pointer to the inner storage and look at it
    // past the failures.
    explicit WrappedFs(std::shared_ptr<wendle_fs::Fs> inner)
        : m_inner(std::move(inner))
    {
    }

    /// From now on (any thread) writes, new files and appends fail as told.
    void fail_writes(Failing failing)
    {
        // Another thread may be inside failure() just now; the lock keeps the function from being
        // replaced while it runs.
        std::lock_guard lock(m_mutex);
        m_failing = std::move(failing);
    }
    /// Every write fails with a full disk until `fail_writes({})`.
    void fill_up()
    {
        fail_writes([](wendle_fs::VPath const&) {
            return wendle_shared::Error(wendle_shared::ErrorKind::StorageFull, "No space left on device");
        });
    }
    // Takes no lock, so call it before other threads use the storage. A second call replaces the
    // object, and pointers that as_synced gave out earlier must not be used after it.
    void pretend_synced(bool read_only) { m_synced.emplace(read_only); }

    std::filesystem::path const& root() const override { return m_inner->root(); }
    bool shared() const override { return m_inner->shared(); }
    std::optional<wendle_fs::Watched> watched() const override { return m_inner->watched(); }
    wendle_shared::Result<std::unique_ptr<wendle_fs::FsFile>> open(wendle_fs::VPath const& path) const override
    {
        return m_inner->open(path);
    }
    wendle_shared::Result<std::string> read(wendle_fs::VPath const& path) const override { return m_inner->read(path); }
    wendle_shared::Result<void> write(wendle_fs::VPath const& path, std::string_view bytes) override
    {
        // Asked before the inner storage is touched, so a refused write leaves the file as it was.
        if (auto error = failure(path))
            return wendle_shared::fail(std::move(*error));
        return m_inner->write(path, bytes);
    }
    wendle_shared::Result<void> create_new(wendle_fs::VPath const& path, std::string_view bytes) override
    {
        if (auto error = failure(path))
            return wendle_shared::fail(std::move(*error));
        return m_inner->create_new(path, bytes);
    }
    wendle_shared::Result<void> append(wendle_fs::VPath const& path, std::string_view bytes) override
    {
        if (auto error = failure(path))
            return wendle_shared::fail(std::move(*error));
        return m_inner->append(path, bytes);
    }
    wendle_shared::Result<std::vector<wendle_fs::DirEntry>> read_dir(
        std::optional<wendle_fs::VPath> const& folder) const override
    {
        return m_inner->read_dir(folder);
    }
    wendle_shared::Result<std::vector<wendle_fs::DirEntry>> read_dir_with_facts(
        std::optional<wendle_fs::VPath> const& folder,
        std::vector<std::optional<wendle_fs::Metadata>>& facts) const override
    {
        return m_inner->read_dir_with_facts(folder, facts);
    }
    wendle_shared::Result<wendle_fs::Metadata> metadata(wendle_fs::VPath const& path) const override
    {
        return m_inner->metadata(path);
    }
    bool taken(wendle_fs::VPath const& path) const override { return m_inner->taken(path); }
    // Making folders, renaming and removing don't ask failure(): they go through even after
    // fill_up(), so only the writing of bytes fails.
    wendle_shared::Result<void> create_dir(wendle_fs::VPath const& path) override { return m_inner->create_dir(path); }
    wendle_shared::Result<void> create_dir_all(wendle_fs::VPath const& path) override
    {
        return m_inner->create_dir_all(path);
    }
    wendle_shared::Result<void> rename(wendle_fs::VPath const& from, wendle_fs::VPath const& to) override
    {
        return m_inner->rename(from, to);
    }
    wendle_shared::Result<void> remove(wendle_fs::VPath const& path) override { return m_inner->remove(path); }
    /// None where writes fail: our own writes go to a real file directly,
    /// past `write`.
    std::optional<std::filesystem::path> real_path(wendle_fs::VPath const& path) const override
    {
        // This asks the test's function too, so one that counts its calls may see more than one
        // for a single save.
        if (failure(path))
            return std::nullopt;
        return m_inner->real_path(path);
    }
    wendle_fs::wvault::VaultFs* as_vault() override { return m_inner->as_vault(); }
    wendle_shared::Result<void> commit() override { return m_inner->commit(); }
    // The pointer leads into this object and lives no longer than it does.
    wendle_fs::Synced* as_synced() override { return m_synced ? &*m_synced : m_inner->as_synced(); }

private:
    // The test's function runs with the lock held, and std::mutex can't be locked twice by one
    // thread: the function must not call fail_writes, real_path or a write on this same storage.
    // An empty function counts as false and lets everything through.
    std::optional<wendle_shared::Error> failure(wendle_fs::VPath const& path) const
    {
        std::lock_guard lock(m_mutex);
        return m_failing ? m_failing(path) : std::nullopt;
    }

    std::shared_ptr<wendle_fs::Fs> m_inner;
    // Mutable because real_path is const and still has to lock it through failure().
    mutable std::mutex m_mutex;
    Failing m_failing;
    std::optional<FakeSynced> m_synced;
};

} // namespace wendle_test
