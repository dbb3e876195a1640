#pragma once
// A synced remote vault for tests: its files kept in memory, its sync state
// set by the test, its live answers given by the test, and every live call
// written down as a line ("open a.md", "sync a.md", "sync a.md text",
// "caret a.md 3 5", "close a.md"), and the version lists and texts the
// server would send.

#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wendle_fs/fs.hpp"
#include "wendle_fs/mem/mem_fs.hpp"

namespace wendle_test {

class SyncedFs final : public wendle_fs::Fs, public wendle_fs::Synced {
public:
    explicit SyncedFs(std::filesystem::path root, wendle_fs::Contents contents = {})
        : m_files(wendle_fs::mem::MemFs::holding(std::move(root), std::move(contents)))
    {
    }

    /// False: the storage offers no sync interface, as a vault that left sync.
    bool synced = true;
    wendle_fs::SyncState sync_state = wendle_fs::sync_state::UpToDate {};
    std::size_t waiting_changes = 0;
    /// Where each item is, by its id, as `id_at` and `place_of` tell.
    std::map<std::string, std::string> ids;
    std::vector<std::string> notices;
    bool only_read = false;
    std::string host = "notes.example.com";
    std::uint64_t changes_taken_in = 0;
    /// The answer to each live exchange; none without one.
    std::function<std::optional<wendle_fs::LiveSync>(wendle_fs::VPath const&, std::optional<std::string_view>)> answer;
    std::vector<std::string> calls;
    /// What each live_edit was given, one list a call.
    std::vector<std::vector<wendle_fs::LiveEdit>> edits;
    /// What take_moves hands over next.
    std::vector<std::pair<wendle_fs::VPath, wendle_fs::VPath>> moves;
    /// Pictures announced and not yet here, by link target, with their size.
    std::map<std::string, std::pair<float, float>> on_the_way;
    /// Each page's versions once the server listed them; a page missing
    /// here is still being fetched.
    std::map<std::string, std::vector<wendle_fs::PageVersion>> listed;
    /// Version texts by (page, number) once they arrived.
    std::map<std::pair<std::string, std::uint64_t>, std::string> texts;

    wendle_fs::mem::MemFs& files() { return *m_files; }

    std::filesystem::path const& root() const override { return m_files->root(); }
    bool shared() const override { return false; }
    std::optional<wendle_fs::Watched> watched() const override { return std::nullopt; }
    wendle_fs::Result<std::unique_ptr<wendle_fs::FsFile>> open(wendle_fs::VPath const& path) const override
    {
        return m_files->open(path);
    }
    wendle_fs::Result<std::string> read(wendle_fs::VPath const& path) const override { return m_files->read(path); }
    wendle_fs::Result<void> write(wendle_fs::VPath const& path, std::string_view bytes) override
    {
        return m_files->write(path, bytes);
    }
    wendle_fs::Result<void> create_new(wendle_fs::VPath const& path, std::string_view bytes) override
    {
        return m_files->create_new(path, bytes);
    }
    wendle_fs::Result<void> append(wendle_fs::VPath const& path, std::string_view bytes) override
    {
        return m_files->append(path, bytes);
    }
    wendle_fs::Result<std::vector<wendle_fs::DirEntry>> read_dir(
        std::optional<wendle_fs::VPath> const& folder) const override
    {
        return m_files->read_dir(folder);
    }
    wendle_fs::Result<wendle_fs::Metadata> metadata(wendle_fs::VPath const& path) const override
    {
        return m_files->metadata(path);
    }
    wendle_fs::Result<void> create_dir(wendle_fs::VPath const& path) override { return m_files->create_dir(path); }
    wendle_fs::Result<void> create_dir_all(wendle_fs::VPath const& path) override
    {
        return m_files->create_dir_all(path);
    }
    wendle_fs::Result<void> rename(wendle_fs::VPath const& from, wendle_fs::VPath const& to) override
    {
        return m_files->rename(from, to);
    }
    wendle_fs::Result<void> remove(wendle_fs::VPath const& path) override { return m_files->remove(path); }
    std::optional<std::filesystem::path> real_path(wendle_fs::VPath const&) const override { return std::nullopt; }
    wendle_fs::Synced* as_synced() override { return synced ? this : nullptr; }

    wendle_fs::SyncState state() override { return sync_state; }
    std::vector<std::string> take_notices() override { return std::exchange(notices, {}); }
    bool read_only() override { return only_read; }
    std::string server() override { return host; }
    std::size_t kept() override { return 0; }
    std::size_t waiting() override { return waiting_changes; }
    std::optional<std::string> id_at(wendle_fs::VPath const& path) override
    {
        for (auto const& [id, at] : ids)
            if (at == path.text())
                return id;
        return std::nullopt;
    }
    std::optional<wendle_fs::VPath> place_of(std::string_view id) override
    {
        auto const found = ids.find(std::string(id));
        return found == ids.end() ? std::nullopt : wendle_fs::VPath::parse(found->second);
    }
    bool flush(std::chrono::milliseconds) override { return true; }
    std::uint64_t taken_in() override { return changes_taken_in; }
    std::optional<std::pair<float, float>> coming(std::string_view link) override
    {
        auto const found = on_the_way.find(std::string(link));
        if (found == on_the_way.end())
            return std::nullopt;
        return found->second;
    }
    std::optional<std::vector<wendle_fs::PageVersion>> versions(wendle_fs::VPath const& page) override
    {
        auto const found = listed.find(page.text());
        if (found == listed.end())
            return std::nullopt;
        return found->second;
    }
    std::optional<std::string> version_text(wendle_fs::VPath const& page, std::uint64_t n) override
    {
        auto const found = texts.find({ page.text(), n });
        if (found == texts.end())
            return std::nullopt;
        return found->second;
    }
    void live_open(wendle_fs::VPath const& path) override { calls.push_back("open " + path.text()); }
    void live_close(wendle_fs::VPath const& path) override { calls.push_back("close " + path.text()); }
    std::optional<wendle_fs::LiveSync> live_sync(
        wendle_fs::VPath const& path, std::optional<std::string_view> text) override
    {
        calls.push_back("sync " + path.text() + (text ? " text" : ""));
        return answer ? answer(path, text) : std::nullopt;
    }
    std::optional<wendle_fs::LiveSync> live_edit(
        wendle_fs::VPath const& path, std::string_view text, std::span<wendle_fs::LiveEdit const> made) override
    {
        calls.push_back("sync " + path.text() + " text");
        edits.emplace_back(made.begin(), made.end());
        return answer ? answer(path, text) : std::nullopt;
    }
    std::vector<std::pair<wendle_fs::VPath, wendle_fs::VPath>> take_moves() override
    {
        return std::exchange(moves, {});
    }
    void live_caret(wendle_fs::VPath const& path, std::size_t anchor, std::size_t head) override
    {
        calls.push_back(fmt::format("caret {} {} {}", path.text(), anchor, head));
    }

private:
    std::unique_ptr<wendle_fs::mem::MemFs> m_files;
};

} // namespace wendle_test
