#pragma once

// A vault that counts what it is asked, and can be told to refuse writes,
// as a full disk or a lost share would: a folder vault on the disk, or any
// other storage it wraps.

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_fs/disk.hpp"
#include "wendle_fs/fs.hpp"

namespace wendle_test {

class Counting final : public wendle_fs::Fs {
public:
    using VPath = wendle_fs::VPath;

    explicit Counting(std::filesystem::path root)
        : m_owned(std::make_unique<wendle_fs::disk::DiskFs>(std::move(root)))
        , m_inner(*m_owned)
    {
    }
    explicit Counting(std::unique_ptr<wendle_fs::Fs> inner)
        : m_owned(std::move(inner))
        , m_inner(*m_owned)
    {
    }

    int calls() const { return m_calls.load(); }
    /// Writes, new files and appends asked for, refused ones included.
    int writes() const { return m_writes.load(); }
    /// From now on every write, new file and append fails.
    void refuse_writes(bool refuse) { m_refuse = refuse; }
    /// What the storage asks to be watched, in place of its folder.
    void watch_instead(std::optional<wendle_fs::Watched> watched) { m_watched = std::move(watched); }

    std::filesystem::path const& root() const override { return m_inner.root(); }
    bool shared() const override { return m_inner.shared(); }
    std::optional<wendle_fs::Watched> watched() const override { return m_watched ? m_watched : m_inner.watched(); }
    /// How many times the file's bytes were asked for, opened or read.
    int reads(VPath const& path) const
    {
        std::lock_guard lock(m_mutex);
        auto const found = m_reads.find(path.text());
        return found == m_reads.end() ? 0 : found->second;
    }
    /// How many times any file's bytes were asked for, opened or read.
    int all_reads() const
    {
        std::lock_guard lock(m_mutex);
        int total = 0;
        for (auto const& [path, count] : m_reads)
            total += count;
        return total;
    }
    wendle_shared::Result<std::unique_ptr<wendle_fs::FsFile>> open(VPath const& path) const override
    {
        return count(), counted_read(path), m_inner.open(path);
    }
    wendle_shared::Result<std::string> read(VPath const& path) const override
    {
        return count(), counted_read(path), m_inner.read(path);
    }
    wendle_shared::Result<void> write(VPath const& path, std::string_view bytes) override
    {
        return count(), ++m_writes, refused() ? refusal() : m_inner.write(path, bytes);
    }
    wendle_shared::Result<void> create_new(VPath const& path, std::string_view bytes) override
    {
        return count(), ++m_writes, refused() ? refusal() : m_inner.create_new(path, bytes);
    }
    wendle_shared::Result<void> append(VPath const& path, std::string_view bytes) override
    {
        return count(), ++m_writes, refused() ? refusal() : m_inner.append(path, bytes);
    }
    wendle_shared::Result<std::vector<wendle_fs::DirEntry>> read_dir(std::optional<VPath> const& folder) const override
    {
        return count(), m_inner.read_dir(folder);
    }
    wendle_shared::Result<wendle_fs::Metadata> metadata(VPath const& path) const override
    {
        return count(), m_inner.metadata(path);
    }
    bool taken(VPath const& path) const override { return count(), m_inner.taken(path); }
    wendle_shared::Result<void> create_dir(VPath const& path) override { return count(), m_inner.create_dir(path); }
    wendle_shared::Result<void> create_dir_all(VPath const& path) override
    {
        return count(), m_inner.create_dir_all(path);
    }
    wendle_shared::Result<void> rename(VPath const& from, VPath const& to) override
    {
        return count(), m_inner.rename(from, to);
    }
    wendle_shared::Result<void> remove(VPath const& path) override { return count(), m_inner.remove(path); }
    std::optional<std::filesystem::path> real_path(VPath const& path) const override
    {
        return count(), m_inner.real_path(path);
    }

private:
    void count() const { ++m_calls; }
    void counted_read(VPath const& path) const
    {
        std::lock_guard lock(m_mutex);
        ++m_reads[path.text()];
    }
    bool refused() const { return m_refuse.load(); }
    static wendle_shared::Result<void> refusal()
    {
        return wendle_shared::fail(wendle_shared::ErrorKind::StorageFull, "no space left on the disk");
    }

    std::unique_ptr<wendle_fs::Fs> m_owned;
    wendle_fs::Fs& m_inner;
    mutable std::atomic<int> m_calls { 0 };
    mutable std::mutex m_mutex;
    mutable std::map<std::string, int, std::less<>> m_reads;
    std::atomic<int> m_writes { 0 };
    std::atomic<bool> m_refuse { false };
    std::optional<wendle_fs::Watched> m_watched;
};

} // namespace wendle_test
