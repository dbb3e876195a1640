// Taking in what the server holds: the pull thread's long polls of the
// change feed, each batch applied node by node under the vault's lock, the
// downloads made without it and checked again after, this computer's copy
// kept beside a server item that takes its place, and at opening what
// changed in the mirror while the vault was closed.

#include <algorithm>
#include <cassert>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include "wendle_fs/atomic.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_shared/utf8.hpp"

#include "wendle_remote/notices.hpp"
#include "wendle_remote/opened.hpp"

namespace wendle_remote::remote {

namespace fs = std::filesystem;
namespace s = wendle_fs::sync_state;
using wendle_fs::path::VPath;

namespace {

    constexpr auto HALTED_NAP = std::chrono::seconds(60);
    // After each failed poll the wait doubles, through 2, 4, 8, 16 and 32 seconds, and then stays
    // at 60. The first poll that gets an answer puts it back to 2.
    constexpr auto FIRST_ERROR_NAP = std::chrono::seconds(2);
    constexpr auto LONGEST_ERROR_NAP = std::chrono::seconds(60);
    /// Lookups of a batch's depth walk; one more means a cycle or a chain
    /// too long.
    constexpr size_t DEPTH_LOOKUPS = 512;
    // `copy_beside` counts from 1, and the first copy carries no number in its name, so the last
    // name tried ends in "(this computer 99)".
    constexpr int LAST_COPY_NUMBER = 99;

    // 64 characters of lowercase hexadecimal; capitals are refused too. `fetch_file` asks this
    // before it puts a hash the server sent into a request.
    bool plain_hash(std::string const& hash)
    {
        return hash.size() == 64
            && std::ranges::all_of(hash, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    }

    /// A server name this computer can hold: a path, and no part hidden.
    bool holdable_name(std::string_view name)
    {
        if (!VPath::can_hold(name))
            return false;
        size_t start = 0;
        // Goes part by part: in "a/.b" the second part starts at index 2 with a dot, so the name
        // is refused. Empty parts are passed over, since `end > start` fails for them.
        while (start <= name.size()) {
            size_t const end = std::min(name.find('/', start), name.size());
            if (end > start && name[start] == '.')
                return false;
            start = end + 1;
        }
        return true;
    }

    // Compares only with the notices still in the list, so a text that has been taken out of it
    // can be added again. The caller holds the state lock.
    void notice_once(State& held, std::string text)
    {
        if (std::ranges::find(held.notices, text) == held.notices.end())
            held.notices.push_back(std::move(text));
    }

    // A stuck record counts as unchanged even when it is marked edited or moved: nothing of it is
    // on its way to the server, so `refill` may fetch it and a whole listing may drop it.
    bool unchanged_here(Local const& record)
    {
        return record.stuck || !(record.gone || record.moved || record.edited);
    }

    bool reads_only_role(proto::Role role)
    {
        return role == proto::Role::Reader || role == proto::Role::Commenter;
    }

} // namespace

// The predicate from `nap_over` lets a wait end before its time. Tuning can put its own wait in
// place of `nap`, and is handed the same predicate.
void Inner::pull_nap(std::chrono::steady_clock::duration length, std::optional<uint64_t> live_since)
{
    std::function<bool()> const over = nap_over(live_since);
    if (tuning.pull_nap)
        tuning.pull_nap(length, over);
    else
        nap(length, over);
}

// Runs until the vault closes. Each round asks for what came after `state.seq` and hands the
// answer to `take`, which moves that number on. The first batch taken in whole also fetches what
// the mirror lacks and lets the push thread start.
void Inner::pull_loop()
{
    if (!tuning.pull) {
        while (!closed)
            nap(std::chrono::seconds(30));
        return;
    }
    bool first = true;
    std::chrono::seconds error_nap = FIRST_ERROR_NAP;
    while (!closed) {
        if (halted()) {
            pull_nap(HALTED_NAP);
            continue;
        }
        uint64_t since = 0;
        {
            std::lock_guard held(state_lock);
            // Copied under the lock, so that the long poll below runs without it and local writes
            // aren't held up for as long as the server waits.
            since = state.seq;
        }
        // Read before the request: a live socket that opens while the request is failing then
        // already counts as newer when the nap below begins.
        uint64_t const live_since = live_opened;
        // The first poll doesn't wait for news. With a vault that has none, a long poll would hold
        // back `refill` and the push thread for the whole wait.
        auto batch = client->changes(remote.vault, since, first ? std::chrono::seconds(0) : tuning.poll_wait);
        if (!batch) {
            if (stopped_by(batch.error()))
                continue;
            // Cut short once the live socket opens again: what changed in
            // the vault meanwhile, and the state shown, come with it rather
            // than up to a minute later.
            pull_nap(error_nap, live_since);
            // The inner minimum caps the value before it is doubled: 32 becomes 30 and then 60,
            // and 60 stays 60.
            error_nap = std::min(std::min(error_nap, std::chrono::seconds(30)) * 2, LONGEST_ERROR_NAP);
            continue;
        }
        if (closed)
            return;
        bool const whole = take(*batch);
        error_nap = FIRST_ERROR_NAP;
        // `take` gives false only when the vault is closing, so a batch cut short never counts as
        // caught up.
        if (first && whole) {
            refill();
            // Set only after `refill`, since the push thread sends nothing until it is true. That
            // thread tests it under the state lock, so taking the lock between setting it and
            // notifying keeps the wake from falling between its test and its sleep.
            caught_up.exchange(true);
            std::lock_guard held(state_lock);
            wake.notify_all();
            first = false;
        }
    }
}

// Downloads what the records name and the mirror doesn't hold, as after a download that failed in
// an earlier run, and whatever waits in `aside`. The list is made under the lock and the downloads
// are made without it.
void Inner::refill()
{
    struct Wanted {
        std::string id;
        proto::Kind kind;
        std::optional<std::string> base;
    };
    std::vector<Wanted> wanted;
    {
        std::lock_guard held(state_lock);
        for (auto const& [id, record] : state.nodes) {
            bool const waits = state.aside.contains(id);
            // An id in `aside` is fetched whatever its record says. Any other must be a page or
            // file the server has, with no change waiting here and nothing at its path in the
            // mirror.
            if (!waits) {
                if (!record.on_server || !unchanged_here(record) || record.kind == proto::Kind::Folder)
                    continue;
                auto path = path_of(state.nodes, id);
                auto parsed = path ? VPath::parse(*path) : std::nullopt;
                if (!parsed || mirror.taken(*parsed))
                    continue;
            }
            wanted.push_back({ id, record.kind, record.base });
        }
    }
    for (Wanted const& one : wanted) {
        if (closed)
            return;
        if (one.kind == proto::Kind::Page)
            fetch_page(one.id);
        else
            fetch_file(one.id, one.base);
    }
    ++taken_in;
    wake_up();
}

// Applies one batch and gives false only when the vault closes on the way. The lock is taken anew
// for each step and each node, so local writes can land in between; `take_node` therefore looks at
// the records afresh every time.
bool Inner::take(proto::Changes const& batch)
{
    // Folders before what they hold, live before deleted; a depth walk that
    // doesn't end is a cycle and sorts last among its kind.
    std::map<std::string_view, std::optional<std::string> const*> parents;
    // Holds views and pointers into `batch`, which outlives the map.
    for (proto::Node const& node : batch.nodes)
        parents[node.id] = &node.parent;
    // Counts parents within the batch only, since a parent outside it is already placed or can't
    // be waited for. With a at the top, b in a and c in b, all listed, a gets 0, b 1 and c 2; a
    // node whose parent isn't listed gets 1.
    auto depth_of = [&](proto::Node const& node) -> size_t {
        if (!node.parent)
            return 0;
        std::string_view at = *node.parent;
        for (size_t lookups = 1;; ++lookups) {
            auto it = parents.find(at);
            if (it == parents.end() || !*it->second)
                return lookups;
            if (lookups == DEPTH_LOOKUPS)
                return DEPTH_LOOKUPS + 1;
            at = **it->second;
        }
    };
    std::vector<std::tuple<bool, bool, size_t, size_t>> order;
    order.reserve(batch.nodes.size());
    for (size_t i = 0; i < batch.nodes.size(); ++i) {
        proto::Node const& node = batch.nodes[i];
        // False sorts before true, which gives live before deleted and folders before the rest.
        // The index comes last: it keeps the batch's own order among equals and leads back to the
        // node.
        order.emplace_back(node.deleted, node.kind != proto::Kind::Folder, depth_of(node), i);
    }
    std::ranges::sort(order);

    {
        std::lock_guard held(state_lock);
        // The role is stored with every batch, but the first one ever seen gives no notice, as
        // there is nothing to compare it with.
        std::optional<proto::Role> const before = std::exchange(state.role, batch.role);
        if (before && *before != batch.role)
            state.notices.push_back(std::string(reads_only_role(batch.role) ? notice::READER_NOW : notice::WRITER_NOW));
        // A whole listing names everything the server holds, so a record the server once had and
        // that is missing from it was deleted there. Records never sent and those with changes
        // waiting are left alone.
        if (batch.whole) {
            std::set<std::string_view> listed;
            for (proto::Node const& node : batch.nodes)
                listed.insert(node.id);
            // Ids are collected first because `deleted_there` changes the map being walked. One
            // call may take records below a folder with it, hence the second look before each.
            std::vector<std::string> going;
            for (auto const& [id, record] : state.nodes)
                if (record.on_server && unchanged_here(record) && !listed.contains(id))
                    going.push_back(id);
            // What a folder that goes holds unsent stays, the folder with it.
            for (std::string const& id : going)
                if (state.nodes.contains(id))
                    deleted_there(state, id);
        }
    }

    {
        std::lock_guard held(state_lock);
        // Must come before the loop below, which moves one node at a time and would find the
        // places of a swap still filled.
        make_way(state, batch.nodes);
    }
    for (auto const& key : order) {
        if (closed)
            return false;
        if (!take_node(batch.nodes[std::get<3>(key)]))
            return false;
    }

    bool notice_waits = false;
    {
        std::lock_guard held(state_lock);
        if (closed)
            return false;
        // Stored only once every node has been applied. A batch cut short by closing leaves the
        // old number, and the same changes are asked for again.
        state.seq = batch.seq;
        state.dirty = true;
        wake.notify_all();
        size_t const waiting_now = waiting(state);
        if (waiting_now == 0)
            set_state(state, s::UpToDate {});
        else
            set_state(state, s::Sending { waiting_now });
        notice_waits = !state.notices.empty();
        assert(index_agrees(state));
    }
    // A long poll that ran out with nothing new doesn't count as taken in, and wakes the app only
    // if notices are waiting to be shown.
    if (!batch.nodes.empty() || batch.whole) {
        ++taken_in;
        wake_up();
    } else if (notice_waits) {
        wake_up();
    }
    return true;
}

// Frees places that the batch's own moves need from each other. If A goes from "x" to "y" and B
// from "y" to "x", each finds the other in its way, so both first get a name made of `MAKING_WAY`
// and their id. `take_node` then sees names that differ from the server's and moves each to its
// real place.
void Inner::make_way(State& held, std::vector<proto::Node> const& nodes)
{
    std::map<std::string, proto::Node const*> moving;
    for (proto::Node const& node : nodes) {
        auto const record = held.nodes.find(node.id);
        // The same records that `take_node` won't move: deleted here, or moved here with that move
        // still to be sent. Hiding one of them would leave it under the stopgap name.
        if (node.deleted || record == held.nodes.end() || record->second.gone || record->second.moved)
            continue;
        if (record->second.parent != node.parent || record->second.name != node.name)
            moving.emplace(node.id, &node);
    }
    std::set<std::string> hidden;
    for (auto const& [id, node] : moving) {
        std::string goes_to = node->name;
        if (node->parent) {
            auto const above = path_of(held.nodes, *node->parent);
            if (!above)
                continue;
            goes_to = *above + "/" + node->name;
        }
        auto const there = held.by_path.find(goes_to);
        // Only a place held by another node that moves in this batch is dealt with here. Anything
        // else in the way is left to `set_aside`.
        if (there == held.by_path.end() || there->second == id || !moving.contains(there->second))
            continue;
        hidden.insert(id);
        hidden.insert(there->second);
    }
    for (std::string const& id : hidden) {
        // Worked out for each id in turn, since hiding a folder just before changes the paths of
        // what it holds.
        auto const from = path_of(held.nodes, id);
        auto const at = from ? VPath::parse(*from) : std::nullopt;
        if (!at)
            continue;
        std::string const name = std::string(wendle_fs::Synced::MAKING_WAY) + id;
        auto const folder = at->parent();
        auto const stop = folder ? folder->join(name) : VPath::parse(name);
        // The record below changes only if the disk did, or if there was nothing on disk to
        // rename. An item that can't be hidden keeps its name in both.
        if (!stop || mirror.taken(*stop) || (mirror.taken(*at) && !mirror.rename(*at, *stop)))
            continue;
        held.nodes.at(id).name = name;
        place(held, id, from);
        moved(held, *from, stop->text());
        held.dirty = true;
    }
}

// Applies one node and gives false only when the vault is closing; a node that is skipped still
// gives true, so the batch goes on. The lock is let go before each download, because `fetch_file`
// takes it itself and the network may be slow.
bool Inner::take_node(proto::Node const& node)
{
    std::unique_lock held(state_lock);
    if (closed)
        return false;
    auto found = state.nodes.find(node.id);
    // A copy, because it is still read after the lock is let go, when another thread may have
    // erased the record.
    std::optional<Local> const before = found == state.nodes.end() ? std::nullopt : std::optional<Local>(found->second);

    if (node.deleted) {
        if (!before)
            return true;
        // Deleted on both sides: nothing is left to send, and the record can go.
        if (before->gone) {
            state.nodes.erase(found);
            state.dirty = true;
        } else {
            // Changed here, deleted there: the change stays, to be sent as a
            // new node, with the folders it needs.
            deleted_there(state, node.id);
        }
        return true;
    }

    // Nothing is recorded for such a node, and a record already here keeps the name it has. The
    // notice is given once, though the node may come with many batches.
    if (!holdable_name(node.name)) {
        notice_once(state, fmt::format(fmt::runtime(notice::CANT_HOLD), node.name));
        return true;
    }

    if (before) {
        // The deletion made here is still to be sent. If the node has changed since, the server
        // answers that push with "changed", and the node comes back then.
        if (before->gone)
            return true;
        Local& record = found->second;
        // A move made here and not yet sent wins over the server's place for the node.
        bool moves = !before->moved && (node.parent != before->parent || node.name != before->name);
        if (moves) {
            // Something made here and not yet sent where the server's item
            // goes would be replaced by it: it moves aside first, or the
            // item stays where it is.
            if (auto taken = occupant(state, node); taken && taken->second != node.id)
                moves = set_aside(state, taken->second, taken->first);
        }
        if (moves) {
            // Must be read before the record changes, since `path_of` builds the path from the
            // record's name and parents, and `place` needs the old path to clear the index.
            std::optional<std::string> const from = path_of(state.nodes, node.id);
            record.parent = node.parent;
            record.name = node.name;
            place(state, node.id, from);
            std::optional<std::string> const to = path_of(state.nodes, node.id);
            auto old_path = from ? VPath::parse(*from) : std::nullopt;
            auto new_path = to ? VPath::parse(*to) : std::nullopt;
            if (old_path && new_path && *old_path != *new_path
                && wendle_fs::atomic::prepare_inside(mirror.root(), new_path->to_abs(mirror.root())))
                (void)mirror.rename(*old_path, *new_path);
            if (from && to)
                moved(state, *from, *to);
        }
        record.on_server = true;
        state.dirty = true;
        if (record.kind == proto::Kind::File) {
            // Kept even when the file is edited here: `fetch_file` drops a download that no longer
            // matches it, and `conflict_copy` reads it to fetch the server's bytes. The size stays
            // as it is for an edited file, since it belongs to the bytes made here.
            record.theirs = node.hash;
            if (!record.edited && node.width && node.height)
                record.size = std::pair { *node.width, *node.height };
        }
        // A page is fetched for every change told of it. A file is fetched only when its bytes
        // differ from `base` and it has no edit waiting; an edited one is settled when its push is
        // answered with "conflict".
        if (before->kind == proto::Kind::Page) {
            held.unlock();
            fetch_page(node.id);
        } else if (before->kind == proto::Kind::File && node.hash != before->base && !before->edited) {
            held.unlock();
            fetch_file(node.id, node.hash);
        }
        return true;
    }

    std::optional<page::Page> downloaded;
    // Something stands where a new page goes. The server's page is fetched now, so that the texts
    // can be compared below; if that fails, the two count as different and the local one moves
    // aside.
    if (node.kind == proto::Kind::Page && occupant(state, node)) {
        held.unlock();
        if (auto bytes = client->page(remote.vault, node.id, std::nullopt)) {
            if (auto made = page::Page::from_bytes(*bytes))
                downloaded = std::move(*made);
        }
        held.lock();
        if (closed)
            return false;
        // The lock was away during the download, so the node may have got a record meanwhile, and
        // that one stands.
        if (state.nodes.contains(node.id))
            return true;
    }

    if (auto taken = occupant(state, node)) {
        auto const& [path, other] = *taken;
        auto local = state.nodes.find(other);
        if (local != state.nodes.end()) {
            Local const& mine = local->second;
            // Folders match by kind alone, files by hash and pages by text. The same folder made
            // on two computers thus becomes one, instead of a folder and a copy beside it.
            bool const same = mine.kind == node.kind
                && (mine.kind == proto::Kind::Folder || (mine.kind == proto::Kind::File && mine.hash == node.hash)
                    || (mine.kind == proto::Kind::Page && downloaded
                        && loaded(state, other).text() == downloaded->text()));
            if (same) {
                // The local item is the server's: it takes the server's id.
                Local adopted;
                // Filled in before the old record is erased, since `mine` refers into it.
                adopted.parent = node.parent;
                adopted.name = node.name;
                adopted.kind = mine.kind;
                adopted.hash = node.hash;
                adopted.base = node.hash;
                adopted.on_server = true;
                // The page's history is replaced by the server's, so all of it counts as sent.
                if (downloaded)
                    adopted.pushed = downloaded->version();
                // Children name their parent by id, so they must be turned to the new one before
                // the old id goes. Their own ids stay, and so do their entries in the index.
                for (auto& [id, record] : state.nodes)
                    if (record.parent == other)
                        record.parent = node.id;
                state.nodes.erase(local);
                state.pages.erase(other);
                state.saved_versions.erase(other);
                drop_page_files(state, other);
                if (downloaded)
                    state.pages.insert_or_assign(node.id, std::move(*downloaded));
                state.nodes[node.id] = std::move(adopted);
                state.by_path[path] = node.id;
                state.dirty = true;
                return true;
            }
            if (!set_aside(state, other, path)) {
                // Writing the server's item here would lose this one: it
                // stays, and the server's waits until the place is free.
                state.notices.push_back(fmt::format(fmt::runtime(notice::CANT_SET_ASIDE), node.name, path));
                return true;
            }
        }
    }

    // The hashes are set before the bytes arrive. If the download fails, the record stays with
    // nothing at its path, which is what `refill` looks for when it next runs.
    Local made;
    made.parent = node.parent;
    made.name = node.name;
    made.kind = node.kind;
    made.hash = node.hash;
    made.base = node.hash;
    made.theirs = node.hash;
    made.on_server = true;
    if (node.width && node.height)
        made.size = std::pair { *node.width, *node.height };
    state.nodes[node.id] = std::move(made);
    place(state, node.id, std::nullopt);
    state.dirty = true;
    auto path = path_of(state.nodes, node.id);
    if (path && node.kind == proto::Kind::Page && state.deleted_here.erase(*path) > 0)
        // Someone's edits undid the deletion made here: said once.
        state.notices.push_back(fmt::format(fmt::runtime(notice::CHANGED_AFTER_DELETE), node.name));
    auto parsed = path ? VPath::parse(*path) : std::nullopt;
    // A node whose parent isn't known here has no path yet. Its record stays, and `place` gives it
    // one when the folder arrives.
    if (!parsed)
        return true;
    switch (node.kind) {
    case proto::Kind::Folder:
        if (wendle_fs::atomic::prepare_inside(mirror.root(), parsed->to_abs(mirror.root())))
            (void)mirror.create_dir_all(*parsed);
        break;
    case proto::Kind::Page:
        held.unlock();
        fetch_page(node.id);
        break;
    case proto::Kind::File:
        held.unlock();
        fetch_file(node.id, node.hash);
        break;
    }
    return true;
}

// Finds a free name in the same folder: for "plan.md" it tries "plan (this computer).md", then
// "plan (this computer 2).md", and so on up to `last`. Gives nothing when all are taken. It only
// looks, so the caller must rename.
std::optional<VPath> copy_beside(wendle_fs::disk::DiskFs const& mirror, VPath const& at, int last)
{
    std::string const stem(at.stem());
    auto extension = at.extension();
    std::string const suffix = extension ? "." + std::string(*extension) : std::string();
    auto folder = at.parent();
    for (int n = 1; n <= last; ++n) {
        std::string const name = n == 1 ? fmt::format("{} (this computer){}", stem, suffix)
                                        : fmt::format("{} (this computer {}){}", stem, n, suffix);
        auto candidate = folder ? folder->join(name) : VPath::parse(name);
        if (candidate && !mirror.taken(*candidate))
            return candidate;
    }
    return std::nullopt;
}

// Renames on disk first and touches the records only when that worked, so false means nothing has
// changed. Callers must then leave the place to the item that holds it. Called with the state lock
// held.
bool Inner::set_aside(State& held, std::string const& id, std::string const& path)
{
    auto at = VPath::parse(path);
    auto record = held.nodes.find(id);
    if (!at || record == held.nodes.end())
        return false;
    auto candidate = copy_beside(mirror, *at, LAST_COPY_NUMBER);
    if (!candidate || !mirror.rename(*at, *candidate))
        return false;
    std::string const name(candidate->name());
    record->second.name = name;
    place(held, id, path);
    moved(held, path, candidate->text());
    held.notices.push_back(fmt::format(fmt::runtime(notice::MADE_BOTH), path, name));
    held.dirty = true;
    return true;
}

bool Inner::mirror_may_hold(State const& held, std::string const& id, VPath const& path) const
{
    // Another record's item, or one no record knows of, is never written
    // over.
    auto owner = held.by_path.find(path.text());
    // With no record at the path, anything on disk there refuses the write. With one, only its own
    // id may write, whether or not a file is there yet.
    if (owner == held.by_path.end() ? mirror.taken(path) : owner->second != id)
        return false;
    return wendle_fs::atomic::prepare_inside(mirror.root(), path.to_abs(mirror.root())).has_value();
}

// Brings a file's bytes into the mirror. Each early return leaves the record as it was, so a later
// batch or `refill` can ask again. Must be called without the state lock, which it takes after the
// download.
void Inner::fetch_file(std::string const& id, std::optional<std::string> const& hash)
{
    if (!hash || !plain_hash(*hash))
        return;
    auto bytes = client->file(remote.vault, *hash);
    // The bytes are hashed here as well, so a damaged or shortened download doesn't reach the
    // mirror.
    if (!bytes || proto::hash(*bytes) != *hash)
        return;
    std::lock_guard held(state_lock);
    if (closed)
        return;
    // Checked again now the lock is back: the record may have gone, been
    // changed here or been told of newer bytes meanwhile.
    auto record = state.nodes.find(id);
    if (record == state.nodes.end() || record->second.edited
        || (record->second.theirs && record->second.theirs != *hash))
        return;
    auto path = path_of(state.nodes, id);
    auto parsed = path ? VPath::parse(*path) : std::nullopt;
    if (!parsed || !mirror_may_hold(state, id, *parsed))
        return;
    // The hashes move on only with a finished write; otherwise the record would claim bytes the
    // file doesn't hold.
    if (mirror.write(*parsed, *bytes)) {
        record->second.hash = *hash;
        record->second.base = *hash;
        record->second.theirs = *hash;
    }
    state.dirty = true;
}

// Brings `by_path` in line after a record was added or moved. The record must already have its new
// name and parent, and `before` is the path it had, or nothing for a new one. When folder "a"
// becomes "b", "a/x" is taken out and comes back as "b/x".
void Inner::place(State& held, std::string const& id, std::optional<std::string> const& before)
{
    auto record = held.nodes.find(id);
    bool const folder = record != held.nodes.end() && record->second.kind == proto::Kind::Folder;
    std::vector<std::string> under;
    if (before) {
        // Removed only if it is still this record's entry; in the middle of a batch another may
        // have taken the path.
        if (auto it = held.by_path.find(*before); it != held.by_path.end() && it->second == id)
            held.by_path.erase(it);
        if (folder) {
            // The slash keeps "ab" out when the folder is "a". The map is sorted, so all paths
            // with the prefix stand together and the walk can stop at the first without it.
            std::string const prefix = *before + "/";
            auto it = held.by_path.lower_bound(prefix);
            while (it != held.by_path.end() && it->first.starts_with(prefix)) {
                under.push_back(it->second);
                it = held.by_path.erase(it);
            }
        }
    }
    if (auto now = path_of(held.nodes, id))
        held.by_path[*now] = id;
    for (std::string const& below : under)
        if (auto now = path_of(held.nodes, below))
            held.by_path[*now] = below;
    // With as many paths as records there is nobody left without one, and the walk over all
    // records is spared.
    if (!before && folder && held.nodes.size() > held.by_path.size()) {
        // Records that came before their folder get their paths now.
        // Only those with a path now: a cycle's records never get one.
        std::vector<std::string> folders { id };
        while (!folders.empty()) {
            std::string const top = std::move(folders.back());
            folders.pop_back();
            for (auto const& [other, r] : held.nodes) {
                if (r.parent != top)
                    continue;
                auto now = path_of(held.nodes, other);
                // A path already in the index keeps its owner. Skipping it also ends the walk
                // there, since its folder isn't queued again.
                if (!now || held.by_path.contains(*now))
                    continue;
                held.by_path[*now] = other;
                if (r.kind == proto::Kind::Folder)
                    folders.push_back(other);
            }
        }
    }
#ifndef NDEBUG
    // A whole rebuild per node is quadratic: small vaults only here, every
    // vault at the end of each batch.
    if (held.nodes.size() <= 256)
        assert(index_agrees(held));
#endif
}

// Checks both ways: each entry leads to a record with that very path, and each record that has a
// path finds it in the index. Records without a path are allowed.
bool Inner::index_agrees(State const& held)
{
    for (auto const& [path, id] : held.by_path)
        if (path_of(held.nodes, id) != path)
            return false;
    for (auto const& [id, record] : held.nodes)
        if (auto path = path_of(held.nodes, id); path && !held.by_path.contains(*path))
            return false;
    return true;
}

// Tells whether the bytes are ones the app wrote, last time or earlier. Earlier ones count because
// a write is journaled before the file is replaced: a stop in between leaves the older bytes on
// disk.
bool Inner::mirror_ours(State const& held, std::string const& id, std::string_view bytes)
{
    auto record = held.nodes.find(id);
    if (record == held.nodes.end() || !record->second.written)
        return false;
    std::string const hash = proto::hash(bytes);
    if (*record->second.written == hash)
        return true;
    auto before = held.written_before.find(id);
    return before != held.written_before.end() && before->second.contains(hash);
}

// Takes an edit another program made to a page's file into the page. Three texts meet: `base`,
// what the app last wrote; `theirs`, what the page says now; and `bytes`, what the file holds. The
// change from `base` to `bytes` is carried onto `theirs`, so edits the page gained meanwhile
// aren't undone by an older file. The record must exist, as `at` throws otherwise.
void Inner::take_outside_edit(State& held, std::string const& id, VPath const& path, std::string_view bytes)
{
    if (not_text(held, path.text(), bytes))
        return;
    Local& record = held.nodes.at(id);
    page::Page& page = loaded(held, id);
    // Taken before any edit, so that the journal gets just what this call adds.
    std::string const before = page.version();
    std::string const theirs = page.text();
    // What the file held when the app last wrote it; a page that can't give
    // it back (its history lost with a damaged file) is set to the file's
    // text, as an edit of everything that differs.
    std::string base = record.written_at.empty() ? theirs : page.text_at(record.written_at);
    // The hash shows whether the page really gave back the text that was written. If not, `base`
    // becomes `theirs` and the first branch below sets the whole text.
    if (proto::hash(base) != record.written)
        base = theirs;
    bool changed = false;
    if (base == theirs) {
        changed = page.set_text(bytes, tuning.diff_budget);
    } else if (auto edits = page::carried(base, bytes, theirs, tuning.diff_budget)) {
        changed = !edits->empty() && page.edit(*edits).has_value();
    } else {
        changed = page.set_text(bytes, tuning.diff_budget);
    }
    if (changed) {
        record.edited = true;
        // A page the server refused is tried again, now that it says something else.
        record.stuck = false;
        journal_since(held, id, before);
    }
    std::string const text = page.text();
    journal_written(held, id, text, page.version());
    // After a merge the file is behind the page and is written again. Bytes that aren't valid
    // UTF-8 stay on disk as they are, since the page's text can't stand for them exactly.
    if (text != bytes && wendle_shared::utf8::is_valid(bytes))
        (void)mirror.write(path, text);
    held.dirty = true;
    wake.notify_all();
}

// Compares what lies in the mirror with the records, folder by folder, with a list instead of
// recursion; an empty entry stands for the root. New files and folders get records, and a known
// page is matched with its history to tell an outside edit from a file that is only behind. The
// caller holds the state lock.
void Inner::reconcile(State& held)
{
    std::vector<std::optional<VPath>> folders { std::nullopt };
    while (!folders.empty()) {
        std::optional<VPath> const folder = std::move(folders.back());
        folders.pop_back();
        auto entries = mirror.read_dir(folder);
        if (!entries)
            continue;
        for (wendle_fs::DirEntry const& entry : *entries) {
            // Links aren't followed, which keeps the walk inside the mirror and out of loops.
            if (entry.is_link)
                continue;
            auto path = folder ? folder->join(entry.name) : VPath::parse(entry.name);
            if (!path || local_only(*path))
                continue;
            if (entry.is_dir) {
                // Recorded before its entries are looked at, so that what it holds finds its
                // parent.
                if (!held.by_path.contains(path->text())) {
                    ensure_dirs(held.nodes, held.by_path, path->text());
                    held.dirty = true;
                }
                folders.push_back(std::move(*path));
                continue;
            }
            if (!proto::kind_of(fs::path(std::string(path->name()))))
                continue;
            auto bytes = wendle_fs::io::read_file(path->to_abs(mirror.root()));
            if (!bytes)
                continue;
            auto known = held.by_path.find(path->text());
            auto record = known == held.by_path.end() ? held.nodes.end() : held.nodes.find(known->second);
            if (record != held.nodes.end()) {
                if (record->second.kind == proto::Kind::File && record->second.hash == proto::hash(*bytes))
                    continue;
                if (record->second.kind == proto::Kind::Page) {
                    std::string const id = record->first;
                    // Asked before anything below journals a new write, which would change the
                    // answer.
                    bool const ours = mirror_ours(held, id, *bytes);
                    page::Page* page = trusted(held, id, *bytes);
                    if (!page) {
                        // A page waiting for the server's holds the bytes
                        // aside; a file only behind holds no edit.
                        if (ours)
                            held.aside_behind.insert(id);
                        continue;
                    }
                    if (page->text() == *bytes) {
                        // The file already says what the page says, but the last write on record
                        // is another. Noting it keeps a later opening from taking these bytes for
                        // an outside edit.
                        if (!written_is(held, id, *bytes))
                            journal_written(held, id, *bytes, page->version());
                        continue;
                    }
                    if (ours) {
                        // Unchanged since the app wrote it: the page has gone
                        // on (the server's text taken in, edits made here and
                        // kept in its journal), and the file follows it.
                        std::string const text = page->text();
                        journal_written(held, id, text, page->version());
                        (void)mirror.write(*path, text);
                        continue;
                    }
                    // Without a known last write there is no base to merge from, and the bytes go
                    // to `record_write` below.
                    if (record->second.written) {
                        take_outside_edit(held, id, *path, *bytes);
                        continue;
                    }
                }
            }
            // Reached by files with no record, by files whose hash has changed, and by pages with
            // no known last write.
            record_write(held, path->text(), *bytes);
        }
    }
}

} // namespace wendle_remote::remote
