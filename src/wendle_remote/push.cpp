// Sending what changed here: the push thread waits for marked records once
// the server's changes are in, sends them one at a time with parents first,
// turns the server's refusals into marks and notices, and saves the state.
// Every request works from a copy of its record; what changes after it is
// compared with the record as it is then, since a write may land meanwhile.

#include <algorithm>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "wendle_fs/atomic.hpp"
#include "wendle_fs/io.hpp"

#include "wendle_remote/notices.hpp"
#include "wendle_remote/opened.hpp"

namespace wendle_remote::remote {

namespace fs = std::filesystem;
namespace s = wendle_fs::sync_state;
using wendle_fs::path::VPath;

namespace {

    /// Where a record deleted here stood: `path_of` names only what is
    /// still here.
    std::optional<std::string> stood_at(std::map<std::string, Local> const& nodes, std::string const& id)
    {
        std::string path;
        std::string const* at = &id;
        for (size_t depth = 0; depth < MAX_DEPTH; ++depth) {
            auto it = nodes.find(*at);
            if (it == nodes.end())
                return std::nullopt;
            path = path.empty() ? it->second.name : it->second.name + "/" + path;
            if (!it->second.parent)
                return path;
            at = &*it->second.parent;
        }
        return std::nullopt;
    }

    constexpr auto PUSH_WAIT = std::chrono::seconds(30);
    constexpr auto PUSH_HALTED_NAP = std::chrono::seconds(60);
    constexpr auto BETWEEN_PASSES = std::chrono::milliseconds(500);
    constexpr auto FIRST_PUSH_BACKOFF = std::chrono::seconds(2);
    constexpr int LAST_PUSH_COPY_NUMBER = 100;

    bool is_server(client::Error const& error, uint16_t status)
    {
        return error.kind == client::Error::Kind::Server && error.status == status;
    }

    bool has_code(client::Error const& error, std::string_view code)
    {
        return error.kind == client::Error::Kind::Server && error.code == code;
    }

    /// Refusals of one record's change; the pass goes on without it.
    bool refused(client::Error const& error)
    {
        if (error.kind != client::Error::Kind::Server)
            return false;
        switch (error.status) {
        case 400:
        case 409:
        case 413:
        case 415:
        case 422:
            return true;
        default:
            return false;
        }
    }

    /// What one record's request is answered when its node (or its parent,
    /// or the whole vault) is gone.
    bool gone_status(client::Error const& error)
    {
        return is_server(error, 404) || is_server(error, 410);
    }

    /// A name the server chose that this computer can hold.
    bool holdable_answer(std::string_view name)
    {
        return VPath::can_hold(name) && !name.starts_with(".") && name.find('/') == std::string_view::npos;
    }

    proto::Seen seen_of(Local const& record)
    {
        switch (record.kind) {
        case proto::Kind::Folder:
            return proto::seen::Folder {};
        case proto::Kind::Page:
            // Written as hexadecimal text with the body.
            return proto::seen::Page { record.seen };
        case proto::Kind::File:
            break;
        }
        return proto::seen::File { record.seen_hash };
    }

} // namespace

void Inner::push_nap(std::chrono::steady_clock::duration length, std::optional<uint64_t> live_since)
{
    std::function<bool()> const over = nap_over(live_since);
    if (tuning.push_nap)
        tuning.push_nap(length, over);
    else
        nap(length, over);
}

void Inner::push_loop()
{
    if (!tuning.push) {
        while (!closed)
            nap(PUSH_WAIT);
        return;
    }
    std::chrono::seconds backoff = FIRST_PUSH_BACKOFF;
    while (!closed) {
        {
            std::unique_lock held(state_lock);
            wake.wait_for(
                held, PUSH_WAIT, [this] { return closed || (caught_up && (waiting(state) > 0 || state.dirty)); });
        }
        if (closed)
            return;
        if (halted()) {
            push_nap(PUSH_HALTED_NAP);
            continue;
        }
        if (!caught_up)
            continue;
        auto save_when_dirty = [this] {
            bool dirty = false;
            {
                std::lock_guard held(state_lock);
                dirty = state.dirty;
            }
            if (dirty)
                persist(false);
        };
        uint64_t const live_since = live_opened;
        auto pass = push_once();
        if (pass) {
            if (closed)
                return;
            save_when_dirty();
            size_t left = 0;
            bool notices_wait = false;
            {
                std::lock_guard held(state_lock);
                drop_outgoing(state);
                if (!remote::halted(state.sync_state)) {
                    size_t const n = waiting(state);
                    set_state(state, n > 0 ? wendle_fs::SyncState(s::Sending { n }) : s::UpToDate {});
                }
                left = waiting(state);
                notices_wait = !state.notices.empty();
            }
            push_done.notify_all();
            if (notices_wait)
                wake_up();
            backoff = FIRST_PUSH_BACKOFF;
            if (left > 0)
                push_nap(BETWEEN_PASSES);
            continue;
        }
        push_done.notify_all();
        save_when_dirty();
        if (stopped_by(pass.error()))
            continue;
        push_nap(backoff, live_since);
        backoff = std::min(backoff, std::chrono::seconds(30)) * 2;
    }
}

void Inner::drop_outgoing(State& held)
{
    std::set<std::string> named;
    for (auto const& [id, record] : held.nodes)
        if (record.hash)
            named.insert(*record.hash);
    std::error_code error;
    std::vector<fs::path> unnamed;
    for (fs::directory_iterator it(sync / "outgoing", error), end; !error && it != end; it.increment(error))
        if (!named.contains(it->path().filename().string()))
            unnamed.push_back(it->path());
    for (fs::path const& path : unnamed) {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
}

client::Result<void> Inner::push_once()
{
    // What goes out is saved first: a computer stopped during the pass (a
    // kill, a power cut) must find its records and pages again, ids and all,
    // or it would make a second node beside the one it had sent. Writes
    // landing all the while leave the new records to the next pass.
    std::vector<std::pair<size_t, std::string>> work;
    for (int saves = 0;; ++saves) {
        {
            std::lock_guard held(state_lock);
            if (!state.dirty || saves == 3) {
                for (auto const& [id, record] : state.nodes)
                    if (remote::waiting(record) && (!state.dirty || record.on_server))
                        work.emplace_back(depth(state, id), id);
                break;
            }
        }
        persist(false);
    }
    std::ranges::sort(work);
    for (auto const& [level, id] : work) {
        if (closed)
            break;
        Local copy;
        {
            std::lock_guard held(state_lock);
            auto it = state.nodes.find(id);
            if (it == state.nodes.end())
                continue;
            copy = it->second;
        }
        if (copy.gone)
            continue;
        client::Result<void> done;
        switch (copy.kind) {
        case proto::Kind::Folder:
            if (copy.on_server && !copy.moved)
                continue;
            if (auto sent = send_node(id, copy); !sent)
                done = tl::unexpected(sent.error());
            break;
        case proto::Kind::Page:
            done = push_page(id, copy);
            break;
        case proto::Kind::File:
            done = push_file(id, copy);
            break;
        }
        if (done)
            continue;
        if (gone_status(done.error()) && !has_code(done.error(), "parent")) {
            // This record's node is gone, or the whole vault is: only the
            // vault's own answer stops syncing.
            uint64_t since = 0;
            {
                std::lock_guard held(state_lock);
                since = state.seq;
            }
            if (auto vault = client->changes(remote.vault, since, std::chrono::seconds(0)); !vault)
                return tl::unexpected(vault.error());
            std::lock_guard held(state_lock);
            if (state.nodes.contains(id))
                deleted_there(state, id);
            continue;
        }
        if (!refused(done.error()) && !gone_status(done.error()))
            return done;
        std::lock_guard held(state_lock);
        if (auto it = state.nodes.find(id); it != state.nodes.end())
            it->second.stuck = true;
        state.notices.push_back(fmt::format(fmt::runtime(notice::NOT_SENT), copy.name, done.error().message()));
        state.dirty = true;
    }
    return push_deletions();
}

client::Result<bool> Inner::send_node(std::string const& id, Local const& copy)
{
    proto::NodeWrite write;
    write.parent = copy.parent;
    write.name = copy.name;
    write.kind = copy.kind;
    write.base = copy.base;
    if (copy.kind == proto::Kind::File && copy.hash) {
        write.hash = copy.hash;
        std::error_code error;
        auto const bytes = fs::file_size(sync / "outgoing" / *copy.hash, error);
        write.size = error ? 0 : static_cast<uint64_t>(bytes);
    }
    if (copy.size) {
        write.width = copy.size->first;
        write.height = copy.size->second;
    }
    auto answer = client->write_node(remote.vault, id, write);
    if (!answer) {
        if (!has_code(answer.error(), "kind"))
            return tl::unexpected(answer.error());
        std::lock_guard held(state_lock);
        state.nodes.erase(id);
        reindex(state);
        state.notices.push_back(fmt::format(fmt::runtime(notice::STAYS_HERE), copy.name));
        state.dirty = true;
        return false;
    }
    std::lock_guard held(state_lock);
    auto it = state.nodes.find(id);
    if (it == state.nodes.end()) {
        // Dropped while the write was under way: the node the server now
        // has is deleted again.
        Local placeholder;
        placeholder.name = copy.name;
        placeholder.parent = copy.parent;
        placeholder.kind = copy.kind;
        placeholder.on_server = true;
        placeholder.gone = true;
        state.nodes[id] = std::move(placeholder);
        state.dirty = true;
        wake.notify_all();
        return false;
    }
    Local& record = it->second;
    record.on_server = true;
    bool const moved_meanwhile = record.parent != copy.parent || record.name != copy.name;
    if (!moved_meanwhile) {
        record.moved = false;
        proto::Node const& node = answer->node;
        auto old = path_of(state.nodes, id);
        bool const parent_known = !node.parent || state.nodes.contains(*node.parent);
        if (old && (record.parent != node.parent || record.name != node.name) && holdable_answer(node.name)
            && parent_known) {
            record.parent = node.parent;
            record.name = node.name;
            reindex(state);
            auto now = path_of(state.nodes, id);
            auto from = VPath::parse(*old);
            auto to = now ? VPath::parse(*now) : std::nullopt;
            if (from && to) {
                // Never onto something already there, nor through a link.
                if (!mirror.taken(*to) && wendle_fs::atomic::prepare_inside(mirror.root(), to->to_abs(mirror.root())))
                    (void)mirror.rename(*from, *to);
                moved(state, *old, *now);
                state.notices.push_back(fmt::format(fmt::runtime(notice::RENAMED), *old, *now));
            }
        }
    }
    state.dirty = true;
    return true;
}

client::Result<void> Inner::push_page(std::string const& id, Local const& copy)
{
    if (!copy.on_server || copy.moved) {
        auto sent = send_node(id, copy);
        if (!sent)
            return tl::unexpected(sent.error());
        if (!*sent)
            return {};
    }
    if (!copy.edited)
        return {};
    // Only what the page's file holds goes out. Characters posted before
    // they were saved would, after a kill, come back from the mirror as new
    // edits of their own and reach the server a second time. This gives
    // the edits since `pushed` (or all of them) and the version they reach.
    auto saved_edits = [&](bool from_start) -> std::optional<std::pair<std::string, std::string>> {
        std::string pushed;
        {
            std::lock_guard held(state_lock);
            auto it = state.nodes.find(id);
            if (it == state.nodes.end())
                return std::nullopt;
            if (!from_start)
                pushed = it->second.pushed;
            page::Page& page = loaded(state, id);
            std::string version = page.version();
            if (auto saved = state.saved_versions.find(id);
                saved != state.saved_versions.end() && saved->second == version)
                return std::pair { page.since(pushed), std::move(version) };
        }
        // Edited since the last save: the file is read outside the lock (a
        // save replaces it whole, so it is one saved version or the next).
        auto on_disk = load_page(id);
        if (!on_disk)
            return std::nullopt;
        return std::pair { on_disk->since(pushed), on_disk->version() };
    };
    {
        std::lock_guard held(state_lock);
        auto it = state.nodes.find(id);
        if (it == state.nodes.end())
            return {};
        if (auto live = state.live.find(id); live != state.live.end() && live->second.joined) {
            // The live connection carries this page's edits.
            it->second.edited = false;
            state.dirty = true;
            return {};
        }
    }
    auto to_send = saved_edits(false);
    if (!to_send)
        return {};
    std::string const version = to_send->second;
    auto posted = client->page_edits(remote.vault, id, std::move(to_send->first));
    if (!posted && has_code(posted.error(), "behind")) {
        auto all = saved_edits(true);
        if (!all)
            return {};
        posted = client->page_edits(remote.vault, id, all->first);
    }
    if (posted) {
        std::lock_guard held(state_lock);
        auto it = state.nodes.find(id);
        if (it != state.nodes.end()) {
            it->second.pushed = version;
            // Edits made during the post keep the page waiting.
            it->second.edited = loaded(state, id).version() != version;
        }
        state.dirty = true;
        return {};
    }
    return tl::unexpected(posted.error());
}

client::Result<void> Inner::push_file(std::string const& id, Local const& copy)
{
    if (copy.edited && copy.hash) {
        auto bytes = wendle_fs::io::read_file(sync / "outgoing" / *copy.hash);
        if (bytes) {
            auto up = client->put_file(remote.vault, *copy.hash, std::move(*bytes));
            if (!up) {
                if (!is_server(up.error(), 413))
                    return tl::unexpected(up.error());
                std::lock_guard held(state_lock);
                auto it = state.nodes.find(id);
                if (it != state.nodes.end()) {
                    // Left waiting, a file the server will never take goes
                    // round for ever: its node write asks for the bytes
                    // again. A new file, or the same bytes refused twice,
                    // stops here until it changes.
                    auto before = state.too_large.find(id);
                    bool const again = before != state.too_large.end() && before->second == *copy.hash;
                    if (!it->second.on_server || again)
                        it->second.stuck = true;
                    state.too_large[id] = *copy.hash;
                    it->second.edited = false;
                }
                state.notices.push_back(fmt::format(fmt::runtime(notice::NOT_SENT), copy.name, up.error().message()));
                state.dirty = true;
                return {};
            }
        }
    }
    auto sent = send_node(id, copy);
    if (sent) {
        std::lock_guard held(state_lock);
        auto it = state.nodes.find(id);
        if (it == state.nodes.end())
            return {};
        Local& record = it->second;
        if (record.gone)
            record.seen_hash = copy.hash;
        if (record.hash == copy.hash) {
            record.edited = false;
            record.base = copy.hash;
            state.too_large.erase(id);
            if (copy.hash) {
                std::error_code ignored;
                fs::remove(sync / "outgoing" / *copy.hash, ignored);
            }
        }
        state.dirty = true;
        return {};
    }
    if (has_code(sent.error(), "conflict")) {
        conflict_copy(id);
        return {};
    }
    if (has_code(sent.error(), "bytes")) {
        stage_again(id);
        return {};
    }
    return tl::unexpected(sent.error());
}

void Inner::conflict_copy(std::string const& id)
{
    std::optional<std::string> theirs;
    {
        std::lock_guard held(state_lock);
        auto path = path_of(state.nodes, id);
        auto at = path ? VPath::parse(*path) : std::nullopt;
        if (!at)
            return;
        auto candidate = copy_beside(mirror, *at, LAST_PUSH_COPY_NUMBER);
        if (!candidate)
            return;
        if (mirror.rename(*at, *candidate)) {
            if (auto bytes = mirror.read(*candidate)) {
                Local& record = state.nodes.at(id);
                record.hash = record.base;
                record.edited = false;
                state.by_path.erase(at->text());
                reindex(state);
                record_write(state, candidate->text(), *bytes);
                state.notices.push_back(
                    fmt::format(fmt::runtime(notice::CHANGED_TOO), at->text(), std::string(candidate->name())));
                state.nodes.at(id).base.reset();
            }
        }
        state.dirty = true;
        if (auto it = state.nodes.find(id); it != state.nodes.end())
            theirs = it->second.theirs;
    }
    // It writes only into a record that isn't edited: after a failed rename
    // the local file stays as it is.
    if (theirs)
        fetch_file(id, theirs);
}

void Inner::stage_again(std::string const& id)
{
    std::optional<VPath> at;
    {
        std::lock_guard held(state_lock);
        if (auto path = path_of(state.nodes, id))
            at = VPath::parse(*path);
    }
    if (!at)
        return;
    auto bytes = mirror.read(*at);
    if (!bytes)
        return;
    std::string hash = proto::hash(*bytes);
    (void)wendle_fs::atomic::write(sync / "outgoing" / hash, *bytes);
    std::lock_guard held(state_lock);
    auto it = state.nodes.find(id);
    if (it == state.nodes.end())
        return;
    it->second.hash = std::move(hash);
    it->second.edited = true;
    state.dirty = true;
}

client::Result<void> Inner::push_deletions()
{
    std::vector<std::string> listed;
    {
        std::lock_guard held(state_lock);
        for (auto const& [id, record] : state.nodes) {
            if (!record.gone)
                continue;
            bool list = true;
            if (!record.moved && record.parent) {
                std::string at = *record.parent;
                for (size_t steps = 0; steps < MAX_DEPTH; ++steps) {
                    auto up = state.nodes.find(at);
                    if (up == state.nodes.end())
                        break;
                    if (up->second.gone) {
                        list = false;
                        break;
                    }
                    if (up->second.moved || !up->second.parent)
                        break;
                    at = *up->second.parent;
                }
            }
            if (list)
                listed.push_back(id);
        }
    }
    for (std::string const& top : listed) {
        proto::Deleting body;
        std::vector<std::string> from_file;
        {
            std::lock_guard held(state_lock);
            for (auto const& [id, record] : state.nodes)
                if (record.gone && goes_with(state, id, top)) {
                    body.seen[id] = seen_of(record);
                    if (record.kind == proto::Kind::Page && record.seen.empty())
                        from_file.push_back(id);
                }
        }
        if (body.seen.empty())
            continue;
        // Pages that weren't loaded when removed: the version is their
        // file's, read outside the lock (a gone page's file isn't written).
        for (std::string const& id : from_file)
            if (auto kept = load_page(id))
                body.seen[id] = proto::seen::Page { kept->version() };
        auto done = client->delete_node(remote.vault, top, body);
        bool const over = done || is_server(done.error(), 404) || is_server(done.error(), 410);
        bool const changed = !done && has_code(done.error(), "changed");
        if (!over && !changed)
            return done;
        {
            std::lock_guard held(state_lock);
            std::vector<std::string> going;
            for (auto const& [id, record] : state.nodes)
                if (goes_with(state, id, top) && (changed || record.gone))
                    going.push_back(id);
            std::string const name = state.nodes.contains(top) ? state.nodes.at(top).name : std::string();
            if (!changed)
                for (std::string const& id : going)
                    if (state.nodes.at(id).kind == proto::Kind::Page)
                        if (auto path = stood_at(state.nodes, id))
                            state.deleted_here.insert(std::move(*path));
            for (std::string const& id : going) {
                state.nodes.erase(id);
                state.pages.erase(id);
                drop_page_files(state, id);
            }
            state.dirty = true;
            if (changed) {
                state.notices.push_back(fmt::format(fmt::runtime(notice::CHANGED_AFTER_DELETE), name));
                reindex(state);
                state.seq = 0;
            }
        }
        if (changed) {
            // What was kept elsewhere comes back through a whole listing.
            auto again = client->changes(remote.vault, 0, std::chrono::seconds(0));
            if (!again)
                return tl::unexpected(again.error());
            (void)take(*again);
        }
    }
    return {};
}

} // namespace wendle_remote::remote
