#pragma once

// An open remote vault: the state its threads share, behind one lock, and the
// openings of each local place in this process. The threads hold `Inner` by
// shared pointer, are never joined, and end at their next look at `closed`.
//
// Lock order: `persist_lock`, then `state`, then the openings' lock; `state`,
// then the change callback's lock, so the callback must not touch the vault.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "wendle_fs/disk.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_remote/client.hpp"
#include "wendle_remote/page.hpp"
#include "wendle_remote/remote.hpp"
#include "wendle_remote/saved.hpp"
#include "wendle_shared/result.hpp"

namespace wendle_remote::remote {

/// Everything mutable of an open vault; only touched under `Inner::state`.
struct State {
    wendle_fs::SyncState sync_state = wendle_fs::sync_state::Connecting {};
    std::vector<std::string> notices;
    std::map<std::string, Local> nodes;
    uint64_t seq = 0;
    std::optional<proto::Role> role;
    /// Vault path to node id, for every node whose path can be made.
    std::map<std::string, std::string> by_path;
    /// Loaded pages by id.
    std::map<std::string, page::Page> pages;
    /// The version of each page file written in this opening.
    std::map<std::string, std::string> saved_versions;
    /// The saved state or a page changed since the last write.
    bool dirty = false;
};

class Inner {
public:
    Inner(Remote remote, std::filesystem::path place, std::shared_ptr<client::Client> client, Saved saved,
        uint64_t generation);

    Remote const remote;
    wendle_fs::disk::DiskFs mirror;
    std::filesystem::path const sync;
    std::shared_ptr<client::Client> const client;

    std::mutex state_lock;
    State state;
    /// Naps and the push thread's wait sleep on it; waited on with
    /// `state_lock` held.
    std::condition_variable wake;
    std::condition_variable push_done;
    std::atomic<uint64_t> taken_in { 0 };
    std::mutex persist_lock;
    uint64_t const generation;
    std::atomic<bool> closed { false };
    std::atomic<bool> caught_up { false };
    std::atomic<bool> live_running { false };

    /// Writes the changed page files and state.json, when this is the latest
    /// opening of its place and the vault isn't closed (a closing run always
    /// sets `closed`). Snapshots and the JSON are made under `state_lock`;
    /// the files are written with only `persist_lock` held.
    void persist(bool closing);
    /// Sleeps `length`, or until the vault is closed; other wake-ups don't
    /// shorten it.
    void nap(std::chrono::steady_clock::duration length);
    /// Runs the application's change callback, if one is set.
    void wake_up();
    void set_on_change(std::function<void()> callback);
    bool halted();
    /// Sets the sync state under the held lock; a different one runs the
    /// change callback (still under the lock).
    void set_state(State& held, wendle_fs::SyncState next);
    /// Sets the state a failed request stands for; true when syncing stops.
    bool stopped_by(client::Error const& error);
    static size_t waiting(State const& held);
    static void reindex(State& held);
    /// A page's file, or an empty page: what a page is when first needed.
    page::Page page(std::string const& id) const;
    /// The loaded page of `id`, loaded now when it isn't.
    page::Page& loaded(State& held, std::string const& id) const;

    // Recording what changed here, under the held lock. None of them talks
    // to the server; each marks the records for the push thread.

    /// A file written at `path` with `bytes`: its record found or made (a
    /// note's text into its page, a file's bytes into sync/outgoing by
    /// hash); names of no kept kind record nothing.
    void record_write(State& held, std::string const& path, std::string_view bytes);
    /// Whatever the mirror holds at `path`, folders with all they hold,
    /// recorded as new; names beginning with "." are skipped.
    void record_tree(State& held, wendle_fs::path::VPath const& path);
    /// The record of `id` and every record under it marked gone, with what
    /// was seen of each, and dropped from the path index.
    void record_remove_id(State& held, std::string const& id);
    /// A node the server deleted: its mirror item, records and page files
    /// go; nothing is sent and nobody is woken.
    void unmirror(State& held, std::string const& id);

    /// Steps from `id` up to the top: 0 at the top, 513 past the bound.
    static size_t depth(State const& held, std::string const& id);
    /// Whether `ancestor` is above `id` (never itself), within the bound.
    static bool is_under(State const& held, std::string const& id, std::string const& ancestor);
    /// Whether `id` goes along with `other`: it is `other`, or `other` is
    /// above it and nothing between them was moved on its own.
    static bool goes_with(State const& held, std::string const& id, std::string const& other);
    /// The local record not yet on the server at the place server node
    /// `node` would take here, with that path.
    static std::optional<std::pair<std::string, std::string>> occupant(State const& held, proto::Node const& node);

    /// The worker threads' bodies: they nap until the vault is closed, for
    /// the sending and taking in to come.
    void push_loop();
    void pull_loop();

    /// Told while persist writes its files, with only `persist_lock` held
    /// (tests look).
    std::function<void()> on_writing;

private:
    std::mutex m_on_change_lock;
    std::function<void()> m_on_change;
};

/// Said when a synced path is written while the role only reads.
inline constexpr std::string_view READ_ONLY = "You can only read this vault.";
/// Said when a file of no kept kind is written at a synced path.
inline constexpr std::string_view NOT_KEPT = "Remote vaults keep notes, pictures, boards and drawings for now.";

/// Whether a vault path stays on this computer: one of its parts begins
/// with "." (the vault's own .wendle folder among them).
bool local_only(wendle_fs::path::VPath const& path);

/// An open remote vault. Reads are the mirror's; synced writes change the
/// mirror and record the change under the vault's lock in one step. Dropping
/// it saves the state a last time, sets `closed` and wakes every nap; its
/// threads end by themselves.
class RemoteFs final : public wendle_fs::Fs, public wendle_fs::Synced {
public:
    /// Opens the vault whose record is at `record` with a signed-in client:
    /// checks the vault id, makes the place's folders, loads the saved state
    /// and starts the push and pull threads, which run when this returns.
    static wendle_shared::Result<std::unique_ptr<RemoteFs>> open(
        std::filesystem::path const& record, std::shared_ptr<client::Client> client);
    ~RemoteFs() override;
    RemoteFs(RemoteFs const&) = delete;
    RemoteFs& operator=(RemoteFs const&) = delete;

    /// True for a synced path that may be written, false for one that stays
    /// here, or READ_ONLY (permission denied) while the role only reads.
    wendle_fs::Result<bool> writable(wendle_fs::path::VPath const& path);

    // wendle_fs::Fs
    std::filesystem::path const& root() const override { return m_root; }
    bool shared() const override { return true; }
    std::optional<wendle_fs::Watched> watched() const override;
    wendle_fs::Result<std::unique_ptr<wendle_fs::FsFile>> open(wendle_fs::path::VPath const& path) const override;
    wendle_fs::Result<std::string> read(wendle_fs::path::VPath const& path) const override;
    wendle_fs::Result<void> write(wendle_fs::path::VPath const& path, std::string_view bytes) override;
    wendle_fs::Result<void> create_new(wendle_fs::path::VPath const& path, std::string_view bytes) override;
    wendle_fs::Result<void> append(wendle_fs::path::VPath const& path, std::string_view bytes) override;
    wendle_fs::Result<std::vector<wendle_fs::DirEntry>> read_dir(
        std::optional<wendle_fs::path::VPath> const& folder) const override;
    wendle_fs::Result<wendle_fs::Metadata> metadata(wendle_fs::path::VPath const& path) const override;
    bool taken(wendle_fs::path::VPath const& path) const override;
    wendle_fs::Result<void> create_dir(wendle_fs::path::VPath const& path) override;
    wendle_fs::Result<void> create_dir_all(wendle_fs::path::VPath const& path) override;
    wendle_fs::Result<void> rename(wendle_fs::path::VPath const& from, wendle_fs::path::VPath const& to) override;
    wendle_fs::Result<void> remove(wendle_fs::path::VPath const& path) override;
    std::optional<std::filesystem::path> real_path(wendle_fs::path::VPath const& path) const override;
    wendle_fs::Result<void> commit() override;
    wendle_fs::Synced* as_synced() override { return this; }

    // wendle_fs::Synced; what the sending, taking in, page store and live
    // editing bring is left empty until they come.
    wendle_fs::SyncState state() override;
    std::vector<std::string> take_notices() override;
    bool read_only() override;
    std::string server() override;
    size_t kept() override;
    /// Wakes the sender; true when nothing waits to be sent.
    bool flush(std::chrono::milliseconds limit) override;
    uint64_t taken_in() override;
    std::optional<std::pair<float, float>> coming(std::string_view link) override;
    std::optional<std::vector<wendle_fs::PageVersion>> versions(wendle_fs::path::VPath const& path) override;
    std::optional<std::string> version_text(wendle_fs::path::VPath const& path, uint64_t n) override;
    void live_open(wendle_fs::path::VPath const& path) override;
    void live_close(wendle_fs::path::VPath const& path) override;
    std::optional<wendle_fs::LiveSync> live_sync(
        wendle_fs::path::VPath const& path, std::optional<std::string_view> text) override;
    void live_caret(wendle_fs::path::VPath const& path, size_t anchor, size_t head) override;

    /// Runs on any thread, under the vault's lock: it must only ask for a
    /// repaint, never touch the vault.
    void on_change(std::function<void()> callback);
    std::shared_ptr<Inner> const& inner() const { return m_inner; }

private:
    RemoteFs(std::filesystem::path root, std::shared_ptr<Inner> inner);
    /// A content write: role and kind first, then the mirror and the record
    /// in one step under the lock.
    wendle_fs::Result<void> content(wendle_fs::path::VPath const& path, std::string_view bytes,
        wendle_fs::Result<void> (wendle_fs::disk::DiskFs::*write)(wendle_fs::path::VPath const&, std::string_view),
        bool read_back);
    wendle_fs::Result<void> folder(wendle_fs::path::VPath const& path, bool all);

    std::filesystem::path m_root;
    std::shared_ptr<Inner> m_inner;
};

/// Thread names, cut to Linux's 15 bytes so each stays its own.
inline constexpr char const* SEND_THREAD = "wendle-remote-s";
inline constexpr char const* TAKE_THREAD = "wendle-remote-t";
inline constexpr char const* LIVE_THREAD = "wendle-remote-l";

} // namespace wendle_remote::remote
