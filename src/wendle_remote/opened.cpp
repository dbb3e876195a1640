/*
 * Presents a vault kept on a server as an ordinary folder, by working on a local mirror and
 * recording what has to be sent. A change made through RemoteFs goes to the mirror first and then
 * into the records of the shared Inner, under its state lock, which marks the state dirty and
 * wakes the waiting threads. Opening indexes the saved records, takes in the journals and
 * reconciles before the push and pull threads start; those are detached and hold Inner alive by
 * themselves. Saving copies the state under the lock and writes the files outside it. Of several
 * openings of one place, the latest is the one that goes on saving.
 */
#include "wendle_remote/opened.hpp"

#include <algorithm>
#include <cassert>
#include <thread>
#include <utility>

#include <pthread.h>

#include <fmt/format.h>

#include "wendle_fs/atomic.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_fs/picture_header.hpp"
#include "wendle_remote/journal.hpp"
#include "wendle_remote/notices.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_remote::remote {

namespace fs = std::filesystem;
namespace s = wendle_fs::sync_state;
using wendle_fs::path::VPath;

namespace {

    // The latest opening of each place in this process. Never destroyed:
    // detached threads may persist while static destructors run at exit.
    struct Openings {
        std::mutex lock;
        std::map<fs::path, uint64_t> latest;
    };

    Openings& openings()
    {
        static Openings* const all = new Openings;
        return *all;
    }

    // Numbers the openings of a place from 1. The path is normalised so that "a/./b" and "a/b"
    // count as one place.
    uint64_t next_opening(fs::path const& sync)
    {
        Openings& all = openings();
        std::lock_guard held(all.lock);
        return ++all.latest[sync.lexically_normal()];
    }

    // False as soon as the same place has been opened again in this process, which is how an older
    // Inner learns to leave the files alone.
    bool is_latest(fs::path const& sync, uint64_t generation)
    {
        Openings& all = openings();
        std::lock_guard held(all.lock);
        auto it = all.latest.find(sync.lexically_normal());
        return it != all.latest.end() && it->second == generation;
    }

    // Up to 64 letters, digits, hyphens and underscores. An id such as "a/b" or "..", which would
    // mean something else inside a path, is refused.
    bool plain_id(std::string_view id)
    {
        return !id.empty() && id.size() <= 64 && std::ranges::all_of(id, [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        });
    }

    // Runs one of Inner's loops on a detached thread. The thread holds its own shared_ptr, so
    // Inner lives until the loop returns even when the RemoteFs is long gone. The std::thread
    // constructor throws std::system_error when no thread can be made, and callers have to handle
    // that.
    void start(char const* name, std::shared_ptr<Inner> inner, void (Inner::*loop)())
    {
        std::thread([name, inner = std::move(inner), loop] {
            pthread_setname_np(pthread_self(), name);
            ((*inner).*loop)();
        }).detach();
    }

} // namespace

void Inner::start_live()
{
    // The exchange lets one caller through when several open notes at once. The tuning is asked
    // first, so with live turned off the flag stays clear.
    if (!tuning.live || live_running.exchange(true))
        return;
    try {
        start(LIVE_THREAD, shared_from_this(), &Inner::live_loop);
    } catch (std::system_error const&) {
        // The next note opened tries again.
        live_running = false;
    }
}

// Takes over the saved records but doesn't index them: by_path is empty until reindex() has run.
Inner::Inner(Remote remote_, fs::path place, std::shared_ptr<client::Client> client_, Saved saved, uint64_t generation_,
    Tuning tuning_)
    : remote(std::move(remote_))
    , mirror(place / "vault")
    , sync(place / "sync")
    , client(std::move(client_))
    , generation(generation_)
    , tuning(std::move(tuning_))
{
    state.nodes = std::move(saved.nodes);
    state.seq = saved.seq;
    state.role = saved.role;
}

// Saves in three steps: under the state lock it copies out the changed pages and the state, then
// it writes the files without that lock so nobody waits for the disk, then it takes the lock again
// to note what was written. The persist lock spans all three, so an older copy can't land on top
// of a newer one. It is taken before the state lock.
void Inner::persist(bool closing)
{
    std::lock_guard writing(persist_lock);
    struct Noted {
        std::string id;
        std::string version;
        std::string snapshot;
        /// The journal's length then: all of it is in the snapshot.
        std::optional<uint64_t> journaled;
    };
    std::vector<Noted> noted;
    std::string json;
    {
        std::lock_guard held(state_lock);
        // After closing, a late save from one of the threads does nothing.
        if (closed && !closing)
            return;
        if (!is_latest(sync, generation)) {
            // A newer opening of the place writes its files now.
            if (closing)
                closed = true;
            return;
        }
        for (auto const& [id, page] : state.pages) {
            // Such a page is empty until the server's is in: its file, damaged
            // or missing, is better than an empty one.
            if (state.aside.contains(id))
                continue;
            std::string version = page.version();
            // A page still at the version last written is skipped, so saving costs little when one
            // page of many has changed.
            auto saved = state.saved_versions.find(id);
            if (saved != state.saved_versions.end() && saved->second == version)
                continue;
            // A page whose snapshot can't be made keeps its old file and is
            // tried again next time.
            auto snapshot = page.snapshot();
            if (!snapshot)
                continue;
            std::optional<uint64_t> journaled;
            if (auto it = state.journaled.find(id); it != state.journaled.end())
                journaled = it->second;
            noted.push_back({ id, std::move(version), std::move(*snapshot), journaled });
        }
        // Cleared under the same lock as the copying: a change that comes while the files are
        // being written marks the state dirty again and isn't lost.
        state.dirty = false;
        if (closing)
            closed = true;
        json = Saved::write(state.seq, state.role, state.nodes);
    }
    if (on_writing)
        on_writing();
    // Pages whose write failed stay out of this list. Their saved version isn't moved on, so the
    // next save takes them up again.
    std::vector<Noted const*> written;
    for (Noted const& page : noted) {
        if (wendle_fs::atomic::write(page_path(page.id), page.snapshot))
            written.push_back(&page);
    }
    bool const state_written = wendle_fs::atomic::write(sync / "state.json", json).has_value();
    std::lock_guard held(state_lock);
    for (Noted const* page : written) {
        // This is the version of the snapshot, not of the page as it is now. A page changed during
        // the writing therefore still counts as unsaved.
        state.saved_versions[page->id] = page->version;
        // The file and the state hold what the journal kept, unless more
        // came meanwhile (kept for the next save).
        auto journal = state.journaled.find(page->id);
        // The journal may go only when both the page and state.json are on disk and it hasn't
        // grown since. If it was 120 long at the snapshot and is 180 now, the part added later is
        // in no file yet, so the journal stays.
        if (state_written && page->journaled && journal != state.journaled.end()
            && journal->second == *page->journaled) {
            std::error_code ignored;
            fs::remove(journal_path(page->id), ignored);
            state.journaled.erase(journal);
            state.written_before.erase(page->id);
        }
    }
}

// Sleeps for the given time or until the vault closes or `over` says so. `over` is called with the
// state lock held, so it must not take that lock itself.
void Inner::nap(std::chrono::steady_clock::duration length, std::function<bool()> const& over)
{
    auto const until = std::chrono::steady_clock::now() + length;
    std::unique_lock held(state_lock);
    wake.wait_until(held, until, [&] { return closed.load() || (over && over()); });
}

// Makes the condition that ends a nap early: closing, or live_opened having moved from the number
// given. A caller that saw 3 is woken when it is 4; without a number only closing ends the nap.
// The function keeps a bare pointer to this Inner and must not outlive it.
std::function<bool()> Inner::nap_over(std::optional<uint64_t> live_since) const
{
    return [this, live_since] { return closed.load() || (live_since && live_opened.load() != *live_since); };
}

#ifndef NDEBUG
namespace {
    // The change callback runs under the vault's lock; a flush from it
    // would wait for ever.
    thread_local bool in_change_callback = false;
} // namespace
#endif

// Calls the change callback with its lock held, so the callback can't be replaced while it is
// running. In debug builds a per-thread flag is set around the call, for flush() to check.
void Inner::wake_up()
{
    std::lock_guard held(m_on_change_lock);
    if (m_on_change) {
#ifndef NDEBUG
        in_change_callback = true;
#endif
        m_on_change();
#ifndef NDEBUG
        in_change_callback = false;
#endif
    }
}

// Waits for a callback that is running on another thread. Once this returns the old one isn't
// called any more, and what it refers to may go.
void Inner::set_on_change(std::function<void()> callback)
{
    std::lock_guard held(m_on_change_lock);
    m_on_change = std::move(callback);
}

bool Inner::halted()
{
    std::lock_guard held(state_lock);
    return remote::halted(state.sync_state);
}

// Expects the state lock to be held, and so calls the callback under it. Setting the state it
// already has tells nobody, which keeps a loop that fails the same way again and again from
// calling each time.
void Inner::set_state(State& held, wendle_fs::SyncState next)
{
    if (held.sync_state == next)
        return;
    held.sync_state = std::move(next);
    wake_up();
}

// Turns a client error into the state shown to the user and tells the calling loop whether that
// state means stopping.
bool Inner::stopped_by(client::Error const& error)
{
    std::lock_guard held(state_lock);
    wendle_fs::SyncState next = state_for(error);
    // Asked before `next` is moved away.
    bool const stops = remote::halted(next);
    set_state(state, std::move(next));
    return stops;
}

// Counts the records with something still to send; flush() waits for this to reach 0.
size_t Inner::waiting(State const& held)
{
    return static_cast<size_t>(
        std::ranges::count_if(held.nodes, [](auto const& n) { return remote::waiting(n.second); }));
}

// by_path is derived from the records' parents and names. Code that changes either without mending
// the index itself has to call this, or lookups by path find the old places.
void Inner::reindex(State& held)
{
    held.by_path = index_of(held.nodes);
}

fs::path Inner::page_path(std::string const& id) const
{
    return sync / "pages" / (id + ".vexa");
}

// Builds a page from its snapshot file and then the journal's changes on top. A damaged snapshot
// counts as a missing one. With neither a snapshot nor changes the result is empty, which lets a
// caller tell "no page here" from an empty page.
std::optional<page::Page> Inner::load_page(std::string const& id, bool* journaled) const
{
    std::optional<page::Page> loaded;
    if (auto bytes = wendle_fs::io::read_file(page_path(id))) {
        if (auto read = page::Page::from_bytes(*bytes))
            loaded = std::move(*read);
    }
    std::vector<Journaled> const kept = read_journal(journal_path(id));
    // Any journal at all: the file is rewritten by the next save, which ends
    // the journal.
    if (journaled)
        *journaled = !kept.empty();
    for (Journaled const& entry : kept) {
        // Such an entry notes what the app wrote to the mirror file. It holds no change for the
        // page.
        if (entry.kind == Journaled::Kind::Written)
            continue;
        if (!loaded)
            loaded.emplace();
        // What doesn't import was never a change this page could hold.
        (void)loaded->import(entry.bytes);
    }
    return loaded;
}

// For callers that need a page in any case: with nothing on disk they get an empty one.
page::Page Inner::page(std::string const& id) const
{
    if (auto loaded = load_page(id))
        return std::move(*loaded);
    return page::Page();
}

// Returns true when the bytes aren't UTF-8. The path is remembered in a set, so saving the same
// file ten times queues one notice and not ten.
bool Inner::not_text(State& held, std::string const& path, std::string_view bytes)
{
    if (wendle_shared::utf8::is_valid(bytes))
        return false;
    if (held.not_text.insert(path).second)
        held.notices.push_back(fmt::format(fmt::runtime(notice::NOT_TEXT), path));
    return true;
}

// Records that the mirror file at `path` now holds `bytes`, making a record if there is none. The
// state lock must be held and the bytes must be the whole file. Names of a kind the vault doesn't
// keep are passed over.
void Inner::record_write(State& held, std::string const& path, std::string_view bytes)
{
    size_t const slash = path.rfind('/');
    std::string const name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto kind = proto::kind_of(fs::path(name));
    if (!kind)
        return;
    // What the server holds stays as it is, and so does the file.
    if (*kind == proto::Kind::Page && not_text(held, path, bytes))
        return;
    std::string id;
    // An index entry whose record has another kind, say a folder where a note is now, can't be
    // reused. It is recorded as deleted, and the new item gets an id of its own.
    if (auto it = held.by_path.find(path); it != held.by_path.end()) {
        auto record = held.nodes.find(it->second);
        if (record != held.nodes.end() && record->second.kind == *kind)
            id = it->second;
        else
            record_remove_id(held, it->second);
    }
    if (id.empty()) {
        Local made;
        // For "a/b/n" the folders "a" and "a/b" get records as needed and the parent is that of
        // "a/b". A path without a slash has no folder to make.
        made.parent = ensure_dirs(held.nodes, held.by_path,
            slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash));
        made.name = name;
        made.kind = *kind;
        made.edited = true;
        id = new_id();
        held.nodes[id] = std::move(made);
        held.by_path[path] = id;
    }
    Local& record = held.nodes.at(id);
    record.stuck = false;
    if (*kind == proto::Kind::Page) {
        // A page on the server whose file is lost waits for the server's
        // before the text counts.
        page::Page* page = trusted(held, id, bytes);
        if (page) {
            // Taken before the text goes in, so that journal_since can write down just what this
            // change added.
            std::string const before = page->version();
            // An editor has the note open live: its own edits reach the page
            // as the edits they are, and this write only brings the mirror
            // file up to what the editor shows.
            if (!held.live.contains(id) && page->set_text(bytes, tuning.diff_budget)) {
                held.nodes.at(id).edited = true;
                journal_since(held, id, before);
            }
            // Noted even when the text brought no change, so that the file's present bytes are
            // known as the app's own.
            journal_written(held, id, bytes, page->version());
        }
    } else {
        std::string hash = proto::hash(bytes);
        // The hash is both the file's name in the outgoing folder and the test for a change:
        // saving the same picture again neither stores it twice nor marks it edited.
        if (record.hash != hash) {
            (void)wendle_fs::atomic::write(sync / "outgoing" / hash, bytes);
            record.hash = std::move(hash);
            record.edited = true;
            // The other computers show a placeholder of this size until
            // the bytes come.
            record.size = wendle_fs::picture_header::dimensions(bytes);
        }
    }
    held.dirty = true;
    wake.notify_all();
}

// Records a file, or a folder with all it holds, that came into the synced part of the mirror from
// elsewhere. The folder itself is recorded first, so an empty one counts too. A path that isn't
// there is passed over.
void Inner::record_tree(State& held, wendle_fs::path::VPath const& path)
{
    auto facts = mirror.metadata(path);
    if (!facts)
        return;
    if (facts->is_dir) {
        ensure_dirs(held.nodes, held.by_path, path.text());
        auto entries = mirror.read_dir(path);
        if (!entries)
            return;
        for (wendle_fs::DirEntry const& entry : *entries) {
            auto child = path.join(entry.name);
            // Dot names stay on this computer, as in local_only(), and a name that can't be part
            // of a VPath has no record either.
            if (!child || entry.name.starts_with("."))
                continue;
            record_tree(held, *child);
        }
        return;
    }
    auto bytes = mirror.read(path);
    if (bytes)
        record_write(held, path.text(), *bytes);
}

// Records a deletion made here. The records aren't erased but marked gone, because the deletion
// still has to be sent; what goes from memory is the loaded pages and the paths. Everything under
// a folder is marked along with it.
void Inner::record_remove_id(State& held, std::string const& id)
{
    std::vector<std::string> going { id };
    std::optional<std::string> const top = path_of(held.nodes, id);
    if (top) {
        // What lies under it is one run of the path index.
        std::string const prefix = *top + "/";
        // The index is sorted, so what begins with the prefix lies together. The slash at its end
        // matters: for "a" it takes "a/x" and "a/y/z" but not "ab".
        for (auto it = held.by_path.lower_bound(prefix); it != held.by_path.end() && it->first.starts_with(prefix);
             ++it)
            going.push_back(it->second);
    } else {
        // A record without a path isn't in the index, so what lies under it is found by following
        // parents instead, which looks at all records.
        for (auto const& [other, record] : held.nodes)
            if (is_under(held, other, id))
                going.push_back(other);
    }
    for (std::string const& x : going) {
        auto it = held.nodes.find(x);
        if (it == held.nodes.end()) {
            held.pages.erase(x);
            continue;
        }
        Local& record = it->second;
        // The version the user last saw. A loaded page may be ahead of its
        // file, so it is taken now; otherwise the file is read when the
        // deletion is sent (nothing writes a gone page's file), which keeps
        // a folder of thousands from being read under the lock here.
        std::string version;
        if (record.kind == proto::Kind::Page) {
            if (auto in = held.pages.find(x); in != held.pages.end())
                version = in->second.version();
        }
        record.gone = true;
        record.stuck = false;
        record.seen = version;
        record.seen_hash = record.theirs ? record.theirs : record.base;
        held.pages.erase(x);
    }
    if (top) {
        // Gone, they have no paths: the run and the top leave the index.
        auto const first = held.by_path.lower_bound(*top + "/");
        auto last = first;
        while (last != held.by_path.end() && last->first.starts_with(*top + "/"))
            ++last;
        held.by_path.erase(first, last);
        held.by_path.erase(*top);
    } else {
        reindex(held);
    }
    held.dirty = true;
    wake.notify_all();
}

// Takes an item out of the mirror, the records and the page files altogether. Unlike
// record_remove_id it leaves nothing to send, as for a deletion the server already knows about.
void Inner::unmirror(State& held, std::string const& id)
{
    // The path is worked out from the records, so this has to come before they are erased.
    if (auto path = path_of(held.nodes, id)) {
        if (auto parsed = wendle_fs::path::VPath::parse(*path))
            (void)mirror.remove(*parsed);
    }
    // Collected in full before anything is erased: is_under follows parent links and would lose
    // its way once a folder in between was gone.
    std::vector<std::string> going;
    for (auto const& [other, record] : held.nodes)
        if (is_under(held, other, id))
            going.push_back(other);
    going.push_back(id);
    for (std::string const& x : going) {
        held.nodes.erase(x);
        held.pages.erase(x);
        drop_page_files(held, x);
    }
    reindex(held);
}

// Moves a record to a fresh id and makes it look never sent, so that it goes to the server as a
// new item. All that is kept by id has to move along: the children's parents, the loaded page, its
// versions, the live and journal entries and the files. The record must exist.
std::string Inner::keep_as_new(State& held, std::string const& id)
{
    std::string const fresh = new_id();
    // Extracting the map node allows its key to change without copying the record.
    auto node = held.nodes.extract(id);
    Local& record = node.mapped();
    record.on_server = false;
    record.moved = false;
    record.stuck = false;
    record.pushed.clear();
    record.base.reset();
    record.theirs.reset();
    // A page sends all of itself to the new node; a file its bytes again.
    if (record.kind != proto::Kind::Folder)
        record.edited = true;
    node.key() = fresh;
    held.nodes.insert(std::move(node));
    // Children follow their parent to the new id here, so a folder and its contents can be renewed
    // one after the other in either order.
    for (auto& [other, r] : held.nodes)
        if (r.parent == id)
            r.parent = fresh;
    if (auto page = held.pages.extract(id))
        held.pages.insert({ fresh, std::move(page.mapped()) });
    if (auto saved = held.saved_versions.extract(id))
        held.saved_versions.insert({ fresh, std::move(saved.mapped()) });
    if (auto live = held.live.extract(id)) {
        // The others' carets were in the room of the node that is gone.
        live.mapped().peers.clear();
        held.live.insert({ fresh, std::move(live.mapped()) });
    }
    if (auto journaled = held.journaled.extract(id))
        held.journaled.insert({ fresh, journaled.mapped() });
    if (auto before = held.written_before.extract(id))
        held.written_before.insert({ fresh, std::move(before.mapped()) });
    if (auto versions = held.written_versions.extract(id))
        held.written_versions.insert({ fresh, std::move(versions.mapped()) });
    // Not every record has a page file and a journal, so a rename that finds nothing is no
    // problem.
    std::error_code ignored;
    fs::rename(page_path(id), page_path(fresh), ignored);
    fs::rename(journal_path(id), journal_path(fresh), ignored);
    reindex(held);
    held.dirty = true;
    wake.notify_all();
    return fresh;
}

namespace {

    /// Holds something not yet sent that a deletion elsewhere must not take.
    bool unsent(Local const& record)
    {
        // Folders don't count by themselves, however new: one without unsent files in it holds
        // nothing that would be lost.
        return !record.gone && record.kind != proto::Kind::Folder && (record.edited || !record.on_server);
    }

} // namespace

// Applies a deletion made on the server without losing unsent work. With nothing unsent in or at
// the node it simply leaves the mirror; otherwise that work gets new ids and a notice, and the
// rest goes. The id must have a record.
void Inner::deleted_there(State& held, std::string const& id)
{
    std::vector<std::string> kept;
    std::vector<std::string> under;
    for (auto const& [other, record] : held.nodes) {
        if (!is_under(held, other, id))
            continue;
        under.push_back(other);
        if (unsent(record))
            kept.push_back(other);
    }
    Local const& self = held.nodes.at(id);
    if (unsent(self))
        kept.push_back(id);
    if (kept.empty()) {
        unmirror(held, id);
        return;
    }
    // The folders holding what is kept stay, made anew with it; everything
    // else under the deleted node goes.
    std::set<std::string> stays(kept.begin(), kept.end());
    for (std::string const& one : kept) {
        for (auto at = held.nodes.at(one).parent; at && stays.insert(*at).second;) {
            if (*at == id)
                break;
            auto up = held.nodes.find(*at);
            at = up == held.nodes.end() ? std::nullopt : up->second.parent;
        }
    }
    stays.insert(id);
    // Removing a folder takes its contents too, so an id listed here may have lost its record a
    // few turns earlier. If the folder "b" goes first, the note "b/x" is skipped when its turn
    // comes.
    for (std::string const& other : under) {
        if (stays.contains(other) || !held.nodes.contains(other))
            continue;
        // Its parent stays, or it goes with an ancestor already gone.
        unmirror(held, other);
    }
    // The notices come before the ids are renewed, since the names are looked up by the old ones.
    for (std::string const& one : kept)
        held.notices.push_back(fmt::format(fmt::runtime(notice::DELETED_THERE), held.nodes.at(one).name));
    // Each renewed id carries the records under it along, in any order.
    for (std::string const& one : stays)
        if (held.nodes.contains(one))
            (void)keep_as_new(held, one);
}

// How many folders lie above a node: 0 at the top level or without a record, and 2 for "c" in
// "a/b/c". The count stops at MAX_DEPTH, so parents that form a ring can't keep it going for ever.
size_t Inner::depth(State const& held, std::string const& id)
{
    auto it = held.nodes.find(id);
    if (it == held.nodes.end() || !it->second.parent)
        return 0;
    std::string at = *it->second.parent;
    for (size_t steps = 1;; ++steps) {
        auto up = held.nodes.find(at);
        if (up == held.nodes.end() || !up->second.parent)
            return steps;
        if (steps == MAX_DEPTH - 1)
            return MAX_DEPTH;
        at = *up->second.parent;
    }
}

// Whether `ancestor` is met on the way up from the node's parent. The steps are bounded, as in
// depth(). The ancestor is compared before it is looked up, so it is found even when it has no
// record itself.
bool Inner::is_under(State const& held, std::string const& id, std::string const& ancestor)
{
    auto it = held.nodes.find(id);
    if (it == held.nodes.end() || !it->second.parent)
        return false;
    std::string at = *it->second.parent;
    for (size_t steps = 0; steps < MAX_DEPTH - 1; ++steps) {
        if (at == ancestor)
            return true;
        auto up = held.nodes.find(at);
        if (up == held.nodes.end() || !up->second.parent)
            return false;
        at = *up->second.parent;
    }
    return false;
}

// Whether a node is carried along when `other` moves. Unlike is_under it starts with the node
// itself, which goes with itself, and it stops at a record that was moved on its own: that one has
// its own place to send and doesn't follow.
bool Inner::goes_with(State const& held, std::string const& id, std::string const& other)
{
    std::string at = id;
    for (size_t lookups = 0; lookups < MAX_DEPTH - 1; ++lookups) {
        if (at == other)
            return true;
        auto it = held.nodes.find(at);
        if (it == held.nodes.end() || it->second.moved || !it->second.parent)
            return false;
        at = *it->second.parent;
    }
    return false;
}

// Finds an item made here and not on the server that stands where the server's node would go, and
// gives its path and id. Nothing comes back when the place is free, when what stands there is the
// server's own, or when the parent has no path here.
std::optional<std::pair<std::string, std::string>> Inner::occupant(State const& held, proto::Node const& node)
{
    std::string path = node.name;
    if (node.parent) {
        auto above = path_of(held.nodes, *node.parent);
        if (!above)
            return std::nullopt;
        path = *above + "/" + node.name;
    }
    auto it = held.by_path.find(path);
    if (it == held.by_path.end())
        return std::nullopt;
    auto record = held.nodes.find(it->second);
    if (record == held.nodes.end() || record->second.on_server)
        return std::nullopt;
    return std::pair { path, it->second };
}

RemoteFs::RemoteFs(fs::path root, std::shared_ptr<Inner> inner)
    : m_root(std::move(root))
    , m_inner(std::move(inner))
{
}

wendle_shared::Result<std::unique_ptr<RemoteFs>> RemoteFs::open(
    fs::path const& record, std::shared_ptr<client::Client> client, Tuning tuning)
{
    auto read = Remote::read(record);
    if (!read)
        return wendle_shared::fail(read.error());
    if (!plain_id(read->vault))
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidData, std::string(BAD_ID));
    fs::path const place = record.parent_path();
    // A record given as a bare file name has no parent folder to put the mirror and the sync files
    // in.
    if (place.empty())
        return wendle_shared::fail(wendle_shared::ErrorKind::NotFound, "");
    fs::path const sync = place / "sync";
    for (fs::path const& folder : { place / "vault", sync / "pages", sync / "outgoing" }) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error)
            return wendle_shared::fail(wendle_shared::Error::from_errno(error.value()));
    }
    // Taken before the saved state is read: from here on an older opening of the same place finds
    // that it isn't the latest, and begins no more saves.
    uint64_t const generation = next_opening(sync);
    auto inner = std::make_shared<Inner>(
        std::move(*read), place, std::move(client), Saved::load(sync), generation, std::move(tuning));
    {
        // The index comes first because the loaded records don't bring one, then the journals,
        // then the reconciling. All of it is done before a thread starts that could see the state
        // half made.
        std::lock_guard held(inner->state_lock);
        Inner::reindex(inner->state);
        inner->read_journals(inner->state);
        inner->reconcile(inner->state);
    }
    inner->persist(false);
    try {
        start(SEND_THREAD, inner, &Inner::push_loop);
    } catch (std::system_error const& e) {
        // No RemoteFs exists yet whose destructor would close this, so it is marked closed by
        // hand.
        inner->closed = true;
        return wendle_shared::fail(wendle_shared::ErrorKind::Other, e.what());
    }
    try {
        start(TAKE_THREAD, inner, &Inner::pull_loop);
    } catch (std::system_error const& e) {
        // The push thread is running: it ends at its next look.
        inner->closed = true;
        inner->wake.notify_all();
        return wendle_shared::fail(wendle_shared::ErrorKind::Other, e.what());
    }
    return std::unique_ptr<RemoteFs>(new RemoteFs(record, std::move(inner)));
}

// The closing save also sets `closed`, whatever it finds to write. The threads aren't waited for:
// the wake-up ends their naps, and Inner goes with the last of them.
RemoteFs::~RemoteFs()
{
    m_inner->persist(true);
    {
        // With the lock held, a thread can't be between checking for the close and falling asleep,
        // where it would miss the wake-up.
        std::lock_guard held(m_inner->state_lock);
        m_inner->wake.notify_all();
    }
}

void RemoteFs::on_change(std::function<void()> callback)
{
    m_inner->set_on_change(std::move(callback));
}

// True when a part of the path begins with a dot: for "a/.b/c" but not for "a/b.c". Such items are
// written to the mirror and not recorded for sending.
bool local_only(VPath const& path)
{
    std::string_view text = path.text();
    size_t start = 0;
    while (start <= text.size()) {
        size_t const end = std::min(text.find('/', start), text.size());
        if (end > start && text[start] == '.')
            return true;
        start = end + 1;
    }
    return false;
}

namespace {

    // A role that isn't known compares equal to neither, so writing is allowed until the role says
    // otherwise.
    bool reads_only(std::optional<proto::Role> role)
    {
        return role == proto::Role::Reader || role == proto::Role::Commenter;
    }

    wendle_shared::Error refused_role()
    {
        return wendle_shared::Error(wendle_shared::ErrorKind::PermissionDenied, std::string(READ_ONLY));
    }

    bool kept_kind(VPath const& path)
    {
        return proto::kind_of(fs::path(std::string(path.name()))).has_value();
    }

} // namespace

// Has three answers: false for a path that stays on this computer, true for one that is synced,
// and an error when the role allows no writing. The path is asked first, so a reader can still
// write local items. It takes the state lock itself, so it can't be called with that held.
wendle_fs::Result<bool> RemoteFs::writable(VPath const& path)
{
    if (local_only(path))
        return false;
    std::lock_guard held(m_inner->state_lock);
    if (reads_only(m_inner->state.role))
        return wendle_shared::fail(refused_role());
    return true;
}

std::optional<wendle_fs::Watched> RemoteFs::watched() const
{
    return m_inner->mirror.watched();
}

// Reading goes to the mirror without the state lock, so opening a note doesn't wait for whoever
// holds it.
wendle_fs::Result<std::unique_ptr<wendle_fs::FsFile>> RemoteFs::open(VPath const& path) const
{
    return m_inner->mirror.open(path);
}

wendle_fs::Result<std::string> RemoteFs::read(VPath const& path) const
{
    return m_inner->mirror.read(path);
}

// The common way of write, create_new and append, which differ in the mirror's method passed in.
// The mirror is written first and the record made only if that worked. With `read_back` the file
// is read again afterwards, because record_write wants the whole content and an append has just
// the added part.
wendle_fs::Result<void> RemoteFs::content(VPath const& asked, std::string_view bytes,
    wendle_fs::Result<void> (wendle_fs::disk::DiskFs::*write)(VPath const&, std::string_view), bool read_back)
{
    wendle_fs::disk::DiskFs& mirror = m_inner->mirror;
    // A save the app sent before it heard of a move goes where the note is
    // now, never to what came to stand at its old path.
    std::optional<VPath> moved;
    {
        // Let go again before writable() is called, which takes the same lock.
        std::lock_guard held(m_inner->state_lock);
        moved = Inner::moved_path(m_inner->state, asked);
    }
    VPath const& path = moved ? *moved : asked;
    auto synced = writable(path);
    if (!synced)
        return wendle_shared::fail(synced.error());
    if (!*synced)
        return (mirror.*write)(path, bytes);
    if (!kept_kind(path))
        return wendle_shared::fail(wendle_shared::ErrorKind::Unsupported, std::string(NOT_KEPT));
    // Held from here through both the file write and the record, so that no one sees the new file
    // with the old record.
    std::lock_guard held(m_inner->state_lock);
    // The mirror may hold links other programs made: a synced write never
    // goes through one, so it can't land outside the mirror.
    if (auto inside = wendle_fs::atomic::prepare_inside(mirror.root(), path.to_abs(mirror.root())); !inside)
        return wendle_shared::fail(inside.error());
    State& st = m_inner->state;
    // An append is left out: its bytes are only the tail, and the note made here has to describe
    // the whole file.
    if (auto at = st.by_path.find(path.text()); !read_back && at != st.by_path.end() && st.live.contains(at->second)) {
        // The page of a note open live already holds what its editor shows:
        // the file is marked as the app's before it is written, so a kill
        // during the write never makes it look changed by someone else.
        std::string const id = at->second;
        m_inner->journal_written(st, id, bytes, m_inner->loaded(st, id).version());
    }
    if (auto done = (mirror.*write)(path, bytes); !done)
        return done;
    std::string whole;
    if (read_back) {
        auto again = mirror.read(path);
        if (!again)
            return wendle_shared::fail(again.error());
        whole = std::move(*again);
    }
    m_inner->record_write(m_inner->state, path.text(), read_back ? std::string_view(whole) : bytes);
    return wendle_shared::ok();
}

wendle_fs::Result<void> RemoteFs::write(VPath const& path, std::string_view bytes)
{
    return content(path, bytes, &wendle_fs::disk::DiskFs::write, false);
}

wendle_fs::Result<void> RemoteFs::create_new(VPath const& path, std::string_view bytes)
{
    return content(path, bytes, &wendle_fs::disk::DiskFs::create_new, false);
}

wendle_fs::Result<void> RemoteFs::append(VPath const& path, std::string_view bytes)
{
    return content(path, bytes, &wendle_fs::disk::DiskFs::append, true);
}

wendle_fs::Result<std::vector<wendle_fs::DirEntry>> RemoteFs::read_dir(std::optional<VPath> const& folder) const
{
    return m_inner->mirror.read_dir(folder);
}

wendle_fs::Result<wendle_fs::Metadata> RemoteFs::metadata(VPath const& path) const
{
    return m_inner->mirror.metadata(path);
}

bool RemoteFs::taken(VPath const& path) const
{
    // A link to a missing target counts as free here.
    return m_inner->mirror.metadata(path).has_value();
}

// Makes a folder in the mirror and then records it with the folders above it. When the mirror
// refuses, nothing is recorded.
wendle_fs::Result<void> RemoteFs::folder(VPath const& path, bool all)
{
    wendle_fs::disk::DiskFs& mirror = m_inner->mirror;
    auto synced = writable(path);
    if (!synced)
        return wendle_shared::fail(synced.error());
    if (!*synced)
        return all ? mirror.create_dir_all(path) : mirror.create_dir(path);
    std::lock_guard held(m_inner->state_lock);
    if (auto done = all ? mirror.create_dir_all(path) : mirror.create_dir(path); !done)
        return done;
    ensure_dirs(m_inner->state.nodes, m_inner->state.by_path, path.text());
    m_inner->state.dirty = true;
    m_inner->wake.notify_all();
    return wendle_shared::ok();
}

wendle_fs::Result<void> RemoteFs::create_dir(VPath const& path)
{
    return folder(path, false);
}

wendle_fs::Result<void> RemoteFs::create_dir_all(VPath const& path)
{
    return folder(path, true);
}

// Removes from the mirror first and marks the records gone after that, so a failed removal isn't
// sent as a deletion.
wendle_fs::Result<void> RemoteFs::remove(VPath const& path)
{
    auto synced = writable(path);
    if (!synced)
        return wendle_shared::fail(synced.error());
    if (!*synced)
        return m_inner->mirror.remove(path);
    std::lock_guard held(m_inner->state_lock);
    if (auto done = m_inner->mirror.remove(path); !done)
        return done;
    State& st = m_inner->state;
    // The id is copied because record_remove_id erases the very index entry it would otherwise
    // refer to.
    if (auto it = st.by_path.find(path.text()); it != st.by_path.end())
        m_inner->record_remove_id(st, std::string(it->second));
    return wendle_shared::ok();
}

// Between two local paths this is a plain rename. From local to synced the item is recorded as
// new, from synced to local it is recorded as deleted, and between two synced paths the record
// keeps its id and changes its place.
wendle_fs::Result<void> RemoteFs::rename(VPath const& from, VPath const& to)
{
    wendle_fs::disk::DiskFs& mirror = m_inner->mirror;
    bool const from_local = local_only(from);
    bool const to_local = local_only(to);
    if (from_local && to_local)
        return mirror.rename(from, to);
    {
        // With even one side synced the move would add, delete or change something on the server,
        // which a reader may not.
        std::lock_guard held(m_inner->state_lock);
        if (reads_only(m_inner->state.role))
            return wendle_shared::fail(refused_role());
    }
    auto facts = mirror.metadata(from);
    bool const is_folder = facts && facts->is_dir;
    if (!to_local && !is_folder && !kept_kind(to))
        return wendle_shared::fail(wendle_shared::ErrorKind::Unsupported, std::string(NOT_KEPT));
    std::lock_guard held(m_inner->state_lock);
    if (!to_local) {
        if (auto inside = wendle_fs::atomic::prepare_inside(mirror.root(), to.to_abs(mirror.root())); !inside)
            return wendle_shared::fail(inside.error());
    }
    if (auto done = mirror.rename(from, to); !done)
        return done;
    State& st = m_inner->state;
    // The index isn't touched by the mirror's rename, so both lookups below still show the records
    // as they were before it.
    auto id_at = [&](VPath const& p) -> std::optional<std::string> {
        auto it = st.by_path.find(p.text());
        if (it == st.by_path.end())
            return std::nullopt;
        return it->second;
    };
    std::optional<std::string> const moving = from_local ? std::nullopt : id_at(from);
    if (to_local) {
        if (moving)
            m_inner->record_remove_id(st, *moving);
    } else {
        // Whatever the file landed on is recorded as deleted. The comparison keeps a rename onto
        // the same path from deleting the item itself.
        if (auto replaced = id_at(to); replaced && replaced != moving)
            m_inner->record_remove_id(st, *replaced);
        if (!moving) {
            m_inner->record_tree(st, to);
        } else {
            auto record = st.nodes.find(*moving);
            auto const kind = proto::kind_of(fs::path(std::string(to.name())));
            // A record can't change its kind. When the new name means another one, the old item is
            // recorded as deleted and the file as a new item.
            if (record == st.nodes.end()
                || (record->second.kind != proto::Kind::Folder && (!kind || *kind != record->second.kind))) {
                m_inner->record_remove_id(st, *moving);
                m_inner->record_tree(st, to);
            } else {
                auto parent = to.parent();
                std::optional<std::string> const parent_id
                    = ensure_dirs(st.nodes, st.by_path, parent ? parent->text() : std::string_view());
                Local& moved = st.nodes.at(*moving);
                moved.parent = parent_id;
                moved.name = std::string(to.name());
                // Marks the new place as something of its own to send; goes_with() stops at such a
                // record.
                moved.moved = true;
                // Moving a folder changes the path of everything in it, so the whole index is made
                // anew.
                Inner::reindex(st);
            }
        }
    }
    st.dirty = true;
    m_inner->wake.notify_all();
    return wendle_shared::ok();
}

std::optional<fs::path> RemoteFs::real_path(VPath const& path) const
{
    return path.to_abs(m_inner->mirror.root());
}

// Wakes the threads and returns without waiting for anything to be sent; flush() is the one that
// waits.
wendle_fs::Result<void> RemoteFs::commit()
{
    std::lock_guard held(m_inner->state_lock);
    m_inner->state.dirty = true;
    m_inner->wake.notify_all();
    return wendle_shared::ok();
}

wendle_fs::SyncState RemoteFs::state()
{
    std::lock_guard held(m_inner->state_lock);
    return m_inner->state.sync_state;
}

// Empties the list as it is read, so a notice is handed out once.
std::vector<std::string> RemoteFs::take_notices()
{
    std::lock_guard held(m_inner->state_lock);
    return std::exchange(m_inner->state.notices, {});
}

// Hands out the moves made since the last call, oldest first. One whose paths don't parse is left
// out of the result but still counts for moved_path().
std::vector<std::pair<VPath, VPath>> RemoteFs::take_moves()
{
    std::vector<std::pair<std::string, std::string>> taken;
    {
        std::lock_guard held(m_inner->state_lock);
        State& st = m_inner->state;
        taken = std::exchange(st.moves, {});
        // Saves the app queued before this still follow them, until the
        // next call.
        st.moves_taken = taken;
    }
    std::vector<std::pair<VPath, VPath>> out;
    for (auto const& [from, to] : taken) {
        auto old_path = VPath::parse(from);
        auto new_path = VPath::parse(to);
        if (old_path && new_path)
            out.emplace_back(std::move(*old_path), std::move(*new_path));
    }
    return out;
}

// Follows a path through the recorded moves, the ones already taken before the newer ones. Order
// matters: with "a" to "b" and then "b" to "c", "a/x" becomes "b/x" and then "c/x". Gives nothing
// when no move applied.
std::optional<VPath> Inner::moved_path(State const& held, VPath const& path)
{
    std::string at = path.text();
    bool changed = false;
    for (auto const* list : { &held.moves_taken, &held.moves }) {
        for (auto const& [from, to] : *list) {
            // The slash check keeps a move of "a" from catching "ab"; only "a" itself and what
            // lies in it follow.
            if (at == from || (at.size() > from.size() && at.starts_with(from) && at[from.size()] == '/')) {
                at = to + at.substr(from.size());
                changed = true;
            }
        }
    }
    return changed ? VPath::parse(at) : std::nullopt;
}

// Notes that an item went from one path to another, for the app to take, and carries the count of
// open notes along. The state lock must be held.
void Inner::moved(State& held, std::string from, std::string to)
{
    // An app that never takes them keeps only the latest.
    constexpr size_t MOST_MOVES = 4096;
    if (from == to)
        return;
    // Drops the older half at once, 2048 of 4096, so the shifting isn't paid for at each move
    // after that.
    if (held.moves.size() >= MOST_MOVES)
        held.moves.erase(held.moves.begin(), held.moves.begin() + MOST_MOVES / 2);
    // Notes open live go with it at once: an editor still naming the old
    // path finds nothing there (never what comes to stand at it) until
    // the app has moved its tab along.
    std::string const inside = from + "/";
    // Put aside and added back after the walk, so the loop can't meet an entry it has just moved.
    // The counts are added up: two editors arriving at a path that already has one make three.
    std::vector<std::pair<std::string, size_t>> going;
    for (auto it = held.opened.begin(); it != held.opened.end();) {
        if (it->first == from || it->first.starts_with(inside)) {
            going.emplace_back(to + it->first.substr(from.size()), it->second);
            it = held.opened.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [path, count] : going)
        held.opened[path] += count;
    held.moves.emplace_back(std::move(from), std::move(to));
}

bool RemoteFs::read_only()
{
    std::lock_guard held(m_inner->state_lock);
    return reads_only(m_inner->state.role);
}

std::string RemoteFs::server()
{
    return client::host(m_inner->remote.server);
}

namespace {

    std::string ascii_lower(std::string_view text)
    {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    }

    // Asked every frame: worked out again only after the records changed.
    Looked const& looked_at(State& st)
    {
        // The cached answer holds as long as the change number is the same, so code that changes
        // the records has to move that number on. The reference points into the state and is good
        // only under its lock.
        if (st.looked.at == st.dirty.changes)
            return st.looked;
        Looked fresh;
        fresh.at = st.dirty.changes;
        fresh.kept = static_cast<size_t>(std::ranges::count_if(
            st.nodes, [](auto const& n) { return n.second.kind == proto::Kind::Page && !n.second.gone; }));
        // Walks the index and not the records, so deleted files, which have no path, don't turn
        // up. Files of the same name in different folders share one entry.
        for (auto const& [path, id] : st.by_path) {
            auto record = st.nodes.find(id);
            if (record == st.nodes.end() || record->second.kind != proto::Kind::File)
                continue;
            size_t const slash = path.rfind('/');
            fresh.by_name[ascii_lower(slash == std::string::npos ? path : path.substr(slash + 1))].push_back(path);
        }
        st.looked = std::move(fresh);
        return st.looked;
    }

} // namespace

size_t RemoteFs::kept()
{
    std::lock_guard held(m_inner->state_lock);
    return looked_at(m_inner->state).kept;
}

std::optional<std::string> RemoteFs::id_at(VPath const& path)
{
    std::lock_guard held(m_inner->state_lock);
    auto const found = m_inner->state.by_path.find(path.text());
    if (found == m_inner->state.by_path.end())
        return std::nullopt;
    return found->second;
}

// The opposite of id_at(): where an item is now, by its id. A deleted one has no place, even while
// its record waits to be sent.
std::optional<VPath> RemoteFs::place_of(std::string_view id)
{
    std::lock_guard held(m_inner->state_lock);
    std::string const key(id);
    auto const found = m_inner->state.nodes.find(key);
    if (found == m_inner->state.nodes.end() || found->second.gone)
        return std::nullopt;
    auto const path = path_of(m_inner->state.nodes, key);
    return path ? VPath::parse(*path) : std::nullopt;
}

size_t RemoteFs::waiting()
{
    std::lock_guard held(m_inner->state_lock);
    return Inner::waiting(m_inner->state);
}

// Waits until nothing is left to send or the limit passes, and tells which it was. A limit of zero
// wakes the threads and reports at once. The state lock is given up during each wait, or the push
// thread could make no progress.
bool RemoteFs::flush(std::chrono::milliseconds limit)
{
#ifndef NDEBUG
    assert(!in_change_callback && "flush from the change callback would never return");
#endif
    Inner& inner = *m_inner;
    auto const now = inner.tuning.now();
    // A limit past what the clock holds waits as long as it can.
    auto const room = std::chrono::steady_clock::time_point::max() - now;
    // Adding a huge limit to the present time would overflow, so it is compared with the room left
    // on the clock first.
    auto const deadline = limit >= std::chrono::duration_cast<std::chrono::milliseconds>(room)
        ? std::chrono::steady_clock::time_point::max()
        : now + limit;
    std::unique_lock held(inner.state_lock);
    inner.wake.notify_all();
    while (Inner::waiting(inner.state) > 0) {
        auto const at = inner.tuning.now();
        if (at >= deadline)
            break;
        // Waits 200 milliseconds at the most before looking and waking again; a limit of 500 with
        // nothing happening is waited out as about 200, 200 and 100.
        auto const left = std::min<std::chrono::steady_clock::duration>(deadline - at, std::chrono::milliseconds(200));
        // Rounded up, since a rest of 0.4 milliseconds cut down to 0 would make the loop spin
        // until the deadline.
        auto const step = std::chrono::ceil<std::chrono::milliseconds>(left);
        if (inner.tuning.flush_wait)
            inner.tuning.flush_wait(held, step);
        else
            inner.push_done.wait_for(held, step);
        inner.wake.notify_all();
    }
    return Inner::waiting(inner.state) == 0;
}

uint64_t RemoteFs::taken_in()
{
    return m_inner->taken_in.load();
}

namespace {

    bool same_ignoring_ascii_case(std::string_view a, std::string_view b)
    {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return a.size() == b.size() && std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
    }

} // namespace

// Answers for a link to a file that is recorded but whose bytes aren't in the mirror yet, giving
// the size to keep free for it. A size of 0 by 0 means it is coming but its measures aren't known;
// nothing means no such file is on its way.
std::optional<std::pair<float, float>> RemoteFs::coming(std::string_view link)
{
    std::string_view q = link;
    // Both kinds of prefix stand for the vault's top here: "././pics/a.png" and "/pics/a.png"
    // become "pics/a.png", the form the index uses.
    while (q.starts_with("./"))
        q.remove_prefix(2);
    while (q.starts_with("/"))
        q.remove_prefix(1);
    std::lock_guard held(m_inner->state_lock);
    State& st = m_inner->state;
    size_t const q_slash = q.rfind('/');
    Looked const& looked = looked_at(st);
    auto named = looked.by_name.find(ascii_lower(q_slash == std::string_view::npos ? q : q.substr(q_slash + 1)));
    if (named == looked.by_name.end())
        return std::nullopt;
    for (std::string const& path : named->second) {
        size_t const slash = path.rfind('/');
        std::string_view const last
            = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
        // A link matches by its full path, or by its bare name whatever the ASCII case: "Cat.png"
        // finds "pics/cat.png". "old/cat.png" doesn't, because the whole link is compared with the
        // last part of the path.
        if (path != q && !same_ignoring_ascii_case(last, q))
            continue;
        auto at = st.by_path.find(path);
        if (at == st.by_path.end())
            continue;
        auto record = st.nodes.find(at->second);
        if (record == st.nodes.end() || record->second.kind != proto::Kind::File)
            continue;
        auto parsed = VPath::parse(path);
        // A file already in the mirror isn't coming any more. The search goes on, as another of
        // the same name may be.
        if (!parsed || m_inner->mirror.taken(*parsed))
            continue;
        if (!record->second.size)
            return std::pair { 0.0F, 0.0F };
        return std::pair { static_cast<float>(record->second.size->first),
            static_cast<float>(record->second.size->second) };
    }
    return std::nullopt;
}

} // namespace wendle_remote::remote
