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
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "crdt/diff.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_remote/client.hpp"
#include "wendle_remote/live.hpp"
#include "wendle_remote/page.hpp"
#include "wendle_remote/proto.hpp"
#include "wendle_remote/remote.hpp"
#include "wendle_remote/saved.hpp"
#include "wendle_shared/result.hpp"

namespace wendle_remote::remote {

/// Another editor's caret in a live page, as the service last told it.
struct Peer {
    std::string name;
    std::string color;
    /// Cursor bytes of the selection's fixed end and of the caret.
    std::string anchor;
    std::string head;
    std::string device_name;
    std::chrono::steady_clock::time_point arrived;
    /// The signed-in person's own caret on another device.
    bool mine = false;
};

/// The live state of a page open in an editor here.
struct LivePage {
    /// The caret last told (anchor, head), none until the first.
    std::optional<std::pair<size_t, size_t>> caret;
    /// The editor's text as last known here: the positions of the edits
    /// `live_sync` hands back are in it.
    std::string text;
    /// `text` is known to be the page's: only the page's own exchanges
    /// change it from then on. Not so at first, when `text` is the mirror
    /// file's, which may be behind the page.
    bool matched = false;
    /// Update bytes received (live frames, fetched changes) and not yet
    /// imported.
    std::vector<std::string> received;
    /// The version up to which this page's changes went out live.
    std::string sent;
    /// Cursor bytes (anchor, head) of a caret waiting to go out; a newer one
    /// replaces it.
    std::optional<std::pair<std::string, std::string>> caret_out;
    /// By device id.
    std::map<std::string, Peer> peers;
    /// A join was queued on the current connection.
    bool asked = false;
    /// The service confirmed the page's room on the current connection.
    bool joined = false;
};

/// A message waiting for the live thread: JSON text or an edit frame.
struct Out {
    bool binary = false;
    std::string bytes;
};

/// How an opening runs its loops; the defaults are the application's.
struct Tuning {
    /// What the pull thread asks the server to wait for changes, after its
    /// first request.
    std::chrono::seconds poll_wait { 25 };
    /// Every nap of the pull thread goes through this when set, instead of
    /// sleeping (tests record them), with what ends it early: the vault
    /// closing, and for a back-off the live socket opening again.
    std::function<void(std::chrono::steady_clock::duration, std::function<bool()> const&)> pull_nap;
    /// The monotonic clock that dates cached version lists.
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
    /// Without it the pull thread only naps until the vault closes, and the
    /// tests apply batches themselves.
    bool pull = true;
    /// Every nap of the push thread goes through this when set, with what
    /// ends it early, as for the pull thread.
    std::function<void(std::chrono::steady_clock::duration, std::function<bool()> const&)> push_nap;
    /// Without it the push thread only naps until the vault closes, and the
    /// tests run passes themselves.
    bool push = true;
    /// How `flush` waits for the next pass with the lock held (tests move
    /// their clock instead); the default waits on `push_done`.
    std::function<void(std::unique_lock<std::mutex>&, std::chrono::milliseconds)> flush_wait;
    /// Opens the live socket instead of `live::connect` (tests hand over a
    /// scripted one).
    std::function<std::variant<std::unique_ptr<live::Socket>, std::string>()> live_connect;
    /// Every nap of the live thread goes through this when set.
    std::function<void(std::chrono::steady_clock::duration)> live_nap;
    /// Without it `live_open` starts no thread, and the tests run rounds
    /// themselves.
    bool live = true;
    /// How much work the differ of received text may do before it gives a
    /// coarser diff.
    uint64_t diff_budget = crdt::DIFF_BUDGET;
};

/// What the live thread keeps between its rounds.
struct LiveLoop {
    std::unique_ptr<live::Socket> socket;
    std::chrono::seconds backoff { 1 };
    std::chrono::steady_clock::time_point last_ping;
    /// Since when nothing has been open live.
    std::optional<std::chrono::steady_clock::time_point> idle_since;
};

/// Whether the saved state or a page changed since the last write, and how
/// many times it was marked changed in all: what is worked out from the
/// records for the window each frame is kept until the count moves.
struct Dirty {
    bool raised = false;
    uint64_t changes = 0;
    Dirty& operator=(bool now)
    {
        raised = now;
        if (now)
            ++changes;
        return *this;
    }
    operator bool() const { return raised; }
};

/// What the window asks of the records, worked out once per change.
struct Looked {
    /// The `Dirty::changes` it was worked out at; none yet.
    std::optional<uint64_t> at;
    size_t kept = 0;
    /// File paths by their last part in ASCII lower case, in path order.
    std::unordered_map<std::string, std::vector<std::string>> by_name;
};

/// Everything mutable of an open vault; only touched under `Inner::state`.
struct State {
    wendle_fs::SyncState sync_state = wendle_fs::sync_state::Connecting {};
    std::vector<std::string> notices;
    /// Items whose path changed under the app (a move taken from the
    /// server, a name the server answered, an item set aside), as (from,
    /// to), oldest first, until the app takes them to move its tabs along.
    std::vector<std::pair<std::string, std::string>> moves;
    /// The moves the app took last.
    std::vector<std::pair<std::string, std::string>> moves_taken;
    /// Notes whose file isn't UTF-8 text, told of once each.
    std::set<std::string> not_text;
    std::map<std::string, Local> nodes;
    uint64_t seq = 0;
    std::optional<proto::Role> role;
    /// Vault path to node id, for every node whose path can be made.
    std::map<std::string, std::string> by_path;
    /// Loaded pages by id.
    std::map<std::string, page::Page> pages;
    /// The version of each page file written in this opening.
    std::map<std::string, std::string> saved_versions;
    /// The saved state or a page changed since the last write. Every change
    /// of the records marks it.
    Dirty dirty;
    Looked looked;
    /// How many editors have each vault path open live.
    std::map<std::string, size_t> opened;
    /// Pages open live, by id.
    std::map<std::string, LivePage> live;
    /// Messages for the live thread, oldest first.
    std::vector<Out> outbox;
    /// Version lists by page id, with when they were fetched.
    std::map<std::string, std::pair<std::chrono::steady_clock::time_point, std::vector<wendle_fs::PageVersion>>>
        versions;
    /// Texts of page versions by page id and version number.
    std::map<std::pair<std::string, uint64_t>, std::string> version_texts;
    /// Keys of the history fetches under way: "v/{id}" and "t/{id}/{n}".
    std::set<std::string> fetching;
    /// Mirror bytes of pages on the server whose page file was missing or
    /// damaged, held until the server's page is in: recorded then, only the
    /// difference counts as this computer's edit.
    std::map<std::string, std::string> aside;
    /// Files whose upload was refused as too large, with the hash refused:
    /// the same hash refused again, or a file never on the server, stops.
    std::map<std::string, std::string> too_large;
    /// Bytes in each page's journal: what changed since its file was last
    /// written. A journal whose length is still the one a save noted is
    /// held whole by the file that save wrote.
    std::map<std::string, uint64_t> journaled;
    /// Pages: every hash the mirror file was written with since the state
    /// was last saved (a kill may have come before or after the last write).
    std::map<std::string, std::set<std::string>> written_before;
    /// Pages: the versions whose text the mirror file was written with in
    /// this opening, and the last before it, oldest first and a few only:
    /// an editor read its first text from the file at one of them, and what
    /// it lacks of the page since is none of its doing.
    std::map<std::string, std::vector<std::string>> written_versions;
    /// Mirror files of pages held aside that are only behind: the app wrote
    /// them and nobody changed them since, so they hold no edit.
    std::set<std::string> aside_behind;
    /// Paths of pages whose deletion from here the server took, while the
    /// vault is open: a page made again at one of them is someone's edits,
    /// kept after the deletion reached them, and the user is told once.
    std::set<std::string> deleted_here;
};

class Inner : public std::enable_shared_from_this<Inner> {
public:
    Inner(Remote remote, std::filesystem::path place, std::shared_ptr<client::Client> client, Saved saved,
        uint64_t generation, Tuning tuning = {});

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
    /// How many times the live socket opened: the server answers again, so
    /// a back-off nap begun before ends (a server that keeps failing is
    /// asked again no sooner than its back-off says, since then no socket
    /// opens). Moved with `state_lock` held, `wake` notified.
    std::atomic<uint64_t> live_opened { 0 };
    Tuning const tuning;

    /// Writes the changed page files and state.json, when this is the latest
    /// opening of its place and the vault isn't closed (a closing run always
    /// sets `closed`). Snapshots and the JSON are made under `state_lock`;
    /// the files are written with only `persist_lock` held.
    void persist(bool closing);
    /// Sleeps `length`, or until the vault is closed or `over` holds (looked
    /// at under the lock as `wake` is notified); other wake-ups don't
    /// shorten it.
    void nap(std::chrono::steady_clock::duration length, std::function<bool()> const& over = {});
    /// What ends a nap early: the vault closing, and when `live_since` is
    /// given (for a back-off) the live socket opening after it read that.
    std::function<bool()> nap_over(std::optional<uint64_t> live_since) const;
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
    /// The page file of `id` with what its journal kept since, when either
    /// is there and reads; `journaled` tells whether the journal added
    /// anything (the file alone is then behind).
    std::optional<page::Page> load_page(std::string const& id, bool* journaled = nullptr) const;
    /// Where the page file of `id` is.
    std::filesystem::path page_path(std::string const& id) const;
    /// Where what changed in page `id` since its file was written is kept:
    /// appended as it happens, so a killed app loses none of it, and gone
    /// once a save wrote the file.
    std::filesystem::path journal_path(std::string const& id) const;
    /// Keeps `updates` (changes of page `id` its file lacks, taken in or
    /// `made_here`) in its journal.
    void journal_updates(State& held, std::string const& id, std::string_view updates, bool made_here = false) const;
    /// After the page took others' changes: where writers who hadn't seen
    /// each other's wrote one property's value, the latest's stays whole
    /// (`Page::keep_whole_values`), and the removals are kept in the journal
    /// and sent as this computer's edits (by the live session when the page
    /// is live). True when anything changed.
    bool settle_values(
        State& held, std::string const& id, page::Page& page, std::vector<page::Edit>* effects = nullptr);
    /// This computer's edits of the page since `before` (a version), kept in
    /// its journal; nothing when there are none.
    void journal_since(State& held, std::string const& id, std::string_view before) const;
    /// Notes in the page's journal, before the mirror file is written, the
    /// hash it is about to hold, and records it as what was written.
    void journal_written(State& held, std::string const& id, std::string_view bytes, std::string const& version);
    /// Notes that page `id`'s mirror file was written with its text at
    /// `version` (none when empty).
    static void written_version(State& held, std::string const& id, std::string const& version);
    /// Whether the mirror file of page `id` holding `bytes` is as this
    /// computer wrote it (the last write, or one a kill may have cut short).
    static bool mirror_ours(State const& held, std::string const& id, std::string_view bytes);
    /// Page `id`'s mirror file at `path` holds `bytes` someone changed
    /// outside the app: what they changed since the app last wrote the file
    /// goes into the page as this computer's edit, merged with what the page
    /// took in meanwhile, and the file gets the merged text.
    void take_outside_edit(
        State& held, std::string const& id, wendle_fs::path::VPath const& path, std::string_view bytes);
    /// The older text of page `id` that an editor's first `text` was read
    /// from, when one of the texts the mirror file was written with tells it
    /// better than the page's text now: what the editor changed is what
    /// differs from that one.
    std::optional<std::string> read_from(
        State const& held, std::string const& id, page::Page const& page, std::string_view text) const;
    /// Whether the record of page `id` says the mirror file was last
    /// written with `bytes`.
    static bool written_is(State const& held, std::string const& id, std::string_view bytes);
    /// The journals left by the last run: what their pages' mirror files
    /// were written with, into the records, for the reconcile that follows.
    void read_journals(State& held);
    /// A page's file and journal gone with it.
    void drop_page_files(State& held, std::string const& id) const;
    /// The loaded page of `id`, loaded now when it isn't. Once 256 are
    /// loaded, 64 are put back in their files first (unless closed) and let
    /// go; the reference lasts until the next call.
    page::Page& loaded(State& held, std::string const& id) const;
    /// The loaded page of `id`, or null for a page on the server whose file
    /// is missing or damaged: its mirror bytes are then held in `aside`
    /// (when given) until the server's page is in, since an empty page would
    /// take the whole text for a new edit.
    page::Page* trusted(State& held, std::string const& id, std::optional<std::string_view> bytes) const;
    /// Brings page `id` and its mirror file up to the server's page; takes
    /// the lock itself and never holds it over the request. Failures change
    /// nothing.
    void fetch_page(std::string const& id);
    /// Records what changed in the mirror while the vault was closed:
    /// additions and changes, never deletions. Called under the held lock
    /// before the threads start.
    void reconcile(State& held);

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
    /// Record `id`, whose node the server no longer has, kept as a new node
    /// under a new id (its page, files and live state with it, the records
    /// it holds pointing at it), so the push makes it anew instead of
    /// writing to a node that is gone. Gives the new id.
    std::string keep_as_new(State& held, std::string const& id);
    /// The server deleted `id`: what under it (or it itself) holds changes
    /// not yet sent is kept as new nodes, folders on the way included, and
    /// told; the rest leaves the mirror and the records.
    void deleted_there(State& held, std::string const& id);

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

    /// Applies one batch of the change feed node by node, taking the lock
    /// for each; false when the vault closed part-way (`seq` stays).
    bool take(proto::Changes const& batch);
    /// Downloads a file's bytes and puts them in the mirror when the record
    /// still wants exactly those bytes.
    void fetch_file(std::string const& id, std::optional<std::string> const& hash);
    /// Fetches what is on the server, unchanged here and missing from the
    /// mirror; once per opening, after the first batch.
    void refill();
    /// The path index after `id` got its place (`before`: its old path): its
    /// own entry and, for a folder, those under it; checked against a whole
    /// rebuild in debug builds.
    static void place(State& held, std::string const& id, std::optional<std::string> const& before);
    /// Whether `bytes`, a note's file at `path`, aren't UTF-8 text: a page
    /// holds text alone, so such a file is never taken into one (its bytes
    /// would be replaced) nor written over; the user is told once.
    static bool not_text(State& held, std::string const& path, std::string_view bytes);
    /// Where `path` is now after the moves the app hasn't heard of or took
    /// last; none when they don't touch it.
    static std::optional<wendle_fs::path::VPath> moved_path(State const& held, wendle_fs::path::VPath const& path);
    /// Notes that the item at `from` is at `to` now, for the app.
    static void moved(State& held, std::string from, std::string to);
    /// Whether every path in `by_path` is its node's and every node's path
    /// has an entry.
    static bool index_agrees(State const& held);

    /// The worker threads' bodies.
    void push_loop();
    /// One pass over the records that wait: sends parents first, then the
    /// deletions. An error ends it with every mark kept.
    client::Result<void> push_once();
    /// Writes node `id` from `copy`; true when the record is still there and
    /// its content may follow.
    client::Result<bool> send_node(std::string const& id, Local const& copy);
    /// Deletes the outgoing copies no record names any longer.
    void drop_outgoing(State& held);
    void pull_loop();

    // Live editing.

    /// The live thread's body: rounds until the vault closes or nothing has
    /// been open live for 30 seconds.
    void live_loop();
    /// One round of the live thread; false when the thread is to end.
    bool live_round(LiveLoop& loop);
    /// Starts the live thread unless one runs.
    void start_live();
    /// A text message from the service, under the held lock; true when the
    /// change callback is to run after the lock is released.
    bool live_down(State& held, proto::Down const& down, LiveLoop& loop);
    /// The connection is gone, under the held lock: pages in their room go
    /// back to the push thread until the next connection joins them.
    void live_dropped(State& held);
    /// The carets of other editors of page `id`, placed in its text.
    std::vector<wendle_fs::LivePeer> peers_in(State& held, std::string const& id) const;
    /// A new live state of page `id` holding `text`.
    static LivePage& live_page(State& held, std::string const& id, std::string text);

    /// Told while persist writes its files, with only `persist_lock` held
    /// (tests look).
    std::function<void()> on_writing;

private:
    page::Page& keep_loaded(
        State& held, std::string const& id, std::optional<page::Page> from_file, bool journaled) const;
    /// One node of a batch under the lock (released around downloads);
    /// false when the vault was closed first.
    bool take_node(proto::Node const& node);
    /// Items of one batch that move onto one another's places (two notes
    /// trading names, a chain of renames) first go each to a hidden name of
    /// its own beside where it is, so no move writes one over another.
    void make_way(State& held, std::vector<proto::Node> const& nodes);
    /// Whether `path` (valid, never through a link out of the mirror) may
    /// get what the server holds for record `id`.
    bool mirror_may_hold(State const& held, std::string const& id, wendle_fs::path::VPath const& path) const;
    /// The local item at `path` moved aside as this computer's copy; false
    /// when no name is free or the rename fails.
    bool set_aside(State& held, std::string const& id, std::string const& path);
    /// A nap of the pull thread; a back-off gives the count of live
    /// openings read before the request that failed.
    void pull_nap(std::chrono::steady_clock::duration length, std::optional<uint64_t> live_since = std::nullopt);
    void push_nap(std::chrono::steady_clock::duration length, std::optional<uint64_t> live_since = std::nullopt);
    client::Result<void> push_page(std::string const& id, Local const& copy);
    client::Result<void> push_file(std::string const& id, Local const& copy);
    client::Result<void> push_deletions();
    /// The server's copy changed meanwhile: ours moves beside it as a new
    /// record, theirs takes the name.
    void conflict_copy(std::string const& id);
    /// The server lacks a file's bytes: the mirror's are staged again.
    void stage_again(std::string const& id);

    std::mutex m_on_change_lock;
    std::function<void()> m_on_change;
};

/// A free name beside `at` for this computer's copy: "{stem} (this
/// computer){.ext}", then numbered 2 up to `last`.
std::optional<wendle_fs::path::VPath> copy_beside(
    wendle_fs::disk::DiskFs const& mirror, wendle_fs::path::VPath const& at, int last);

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
        std::filesystem::path const& record, std::shared_ptr<client::Client> client, Tuning tuning = {});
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

    // wendle_fs::Synced
    wendle_fs::SyncState state() override;
    std::vector<std::string> take_notices() override;
    std::vector<std::pair<wendle_fs::path::VPath, wendle_fs::path::VPath>> take_moves() override;
    std::optional<std::string> id_at(wendle_fs::path::VPath const& path) override;
    std::optional<wendle_fs::path::VPath> place_of(std::string_view id) override;
    bool read_only() override;
    std::string server() override;
    size_t kept() override;
    size_t waiting() override;
    /// Wakes the sender and waits up to `limit` for it; true when nothing
    /// waits to be sent. Never called with the vault's lock held.
    bool flush(std::chrono::milliseconds limit) override;
    uint64_t taken_in() override;
    std::optional<std::pair<float, float>> coming(std::string_view link) override;
    std::optional<std::vector<wendle_fs::PageVersion>> versions(wendle_fs::path::VPath const& path) override;
    std::optional<std::string> version_text(wendle_fs::path::VPath const& path, uint64_t n) override;
    void live_open(wendle_fs::path::VPath const& path) override;
    void live_close(wendle_fs::path::VPath const& path) override;
    std::optional<wendle_fs::LiveSync> live_sync(
        wendle_fs::path::VPath const& path, std::optional<std::string_view> text) override;
    std::optional<wendle_fs::LiveSync> live_edit(
        wendle_fs::path::VPath const& path, std::string_view text, std::span<wendle_fs::LiveEdit const> edits) override;
    void live_caret(wendle_fs::path::VPath const& path, size_t anchor, size_t head) override;

    /// Runs on any thread, under the vault's lock: it must only ask for a
    /// repaint, never touch the vault.
    void on_change(std::function<void()> callback);
    std::shared_ptr<Inner> const& inner() const { return m_inner; }

private:
    RemoteFs(std::filesystem::path root, std::shared_ptr<Inner> inner);
    /// One live exchange: the editor's changed `text` (with the `edits` that
    /// made it, when it knows them) into the page, and what came from
    /// others back as edits.
    std::optional<wendle_fs::LiveSync> live_exchange(wendle_fs::path::VPath const& path,
        std::optional<std::string_view> text, std::optional<std::span<wendle_fs::LiveEdit const>> edits);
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
