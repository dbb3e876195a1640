/*
 * Answers questions about a vault's kind from public fields that a test sets, and turns down work
 * on its files. Opening, reading, writing and listing go through one helper that gives a NotFound
 * error, so a caller sees a failure and not an empty success. The sync side is reached through
 * `as_synced()`, which hands out this same object only while `sync` is set, and `state()` relies
 * on that.
 */
#pragma once
// A vault's storage as the switcher asks about it, holding no files: an
// ordinary folder, a private store (an encrypted vault), or a synced remote
// vault with a state, pages kept offline and a server.

#include <filesystem>
#include <optional>
#include <string>

#include "wendle_fs/fs.hpp"

namespace sidebar_test {

class VaultFs final : public wendle_fs::Fs, public wendle_fs::Synced {
public:
    std::filesystem::path at = "/v";
    /// Its files lie in a folder other programs see.
    bool on_disk = true;
    /// Set for a synced vault.
    std::optional<wendle_fs::SyncState> sync;
    std::size_t pages_kept = 0;
    std::string host = "notes.example.org";

    std::filesystem::path const& root() const override { return at; }
    bool shared() const override { return on_disk; }
    // Nothing is ever watched, also when `on_disk` is set, so a test gets no changes from outside.
    std::optional<wendle_fs::Watched> watched() const override { return std::nullopt; }
    wendle_fs::Result<std::unique_ptr<wendle_fs::FsFile>> open(wendle_fs::VPath const&) const override
    {
        return none();
    }
    wendle_fs::Result<std::string> read(wendle_fs::VPath const&) const override { return none(); }
    wendle_fs::Result<void> write(wendle_fs::VPath const&, std::string_view) override { return none(); }
    wendle_fs::Result<void> create_new(wendle_fs::VPath const&, std::string_view) override { return none(); }
    wendle_fs::Result<void> append(wendle_fs::VPath const&, std::string_view) override { return none(); }
    wendle_fs::Result<std::vector<wendle_fs::DirEntry>> read_dir(std::optional<wendle_fs::VPath> const&) const override
    {
        return none();
    }
    wendle_fs::Result<wendle_fs::Metadata> metadata(wendle_fs::VPath const&) const override { return none(); }
    wendle_fs::Result<void> create_dir(wendle_fs::VPath const&) override { return none(); }
    wendle_fs::Result<void> create_dir_all(wendle_fs::VPath const&) override { return none(); }
    wendle_fs::Result<void> rename(wendle_fs::VPath const&, wendle_fs::VPath const&) override { return none(); }
    wendle_fs::Result<void> remove(wendle_fs::VPath const&) override { return none(); }
    // There is no path on disk even for a vault said to be on disk: `on_disk` changes only what
    // `shared()` answers.
    std::optional<std::filesystem::path> real_path(wendle_fs::VPath const&) const override { return std::nullopt; }
    // Asks whether `sync` has a value, not what the value is. The pointer is to this object and
    // passes on no ownership.
    wendle_fs::Synced* as_synced() override { return sync ? this : nullptr; }

    // Reads `sync` without a check, so it may be called only while a state is set, as it is for
    // callers that come through `as_synced()`.
    wendle_fs::SyncState state() override { return *sync; }
    std::vector<std::string> take_notices() override { return {}; }
    bool read_only() override { return false; }
    std::string server() override { return host; }
    std::size_t kept() override { return pages_kept; }
    // Reports success at once and doesn't use up the time it is given.
    bool flush(std::chrono::milliseconds) override { return true; }
    std::uint64_t taken_in() override { return 0; }
    std::optional<std::pair<float, float>> coming(std::string_view) override { return std::nullopt; }
    std::optional<std::vector<wendle_fs::PageVersion>> versions(wendle_fs::VPath const&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> version_text(wendle_fs::VPath const&, std::uint64_t) override { return std::nullopt; }
    void live_open(wendle_fs::VPath const&) override { }
    void live_close(wendle_fs::VPath const&) override { }
    std::optional<wendle_fs::LiveSync> live_sync(wendle_fs::VPath const&, std::optional<std::string_view>) override
    {
        return std::nullopt;
    }
    void live_caret(wendle_fs::VPath const&, std::size_t, std::size_t) override { }

private:
    // The error type converts to a `Result` of whatever value type the caller returns, which is
    // why one helper serves both the calls that give a value and those that give none.
    static tl::unexpected<wendle_shared::Error> none()
    {
        return wendle_shared::fail(wendle_shared::ErrorKind::NotFound, "nothing is kept here");
    }
};

} // namespace sidebar_test
