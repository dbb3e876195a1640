#include "wendle_remote/opened.hpp"

#include <algorithm>
#include <thread>
#include <utility>

#include <pthread.h>

#include "wendle_fs/atomic.hpp"
#include "wendle_fs/io.hpp"

namespace wendle_remote::remote {

namespace fs = std::filesystem;
namespace s = wendle_fs::sync_state;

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

    uint64_t next_opening(fs::path const& sync)
    {
        Openings& all = openings();
        std::lock_guard held(all.lock);
        return ++all.latest[sync.lexically_normal()];
    }

    bool is_latest(fs::path const& sync, uint64_t generation)
    {
        Openings& all = openings();
        std::lock_guard held(all.lock);
        auto it = all.latest.find(sync.lexically_normal());
        return it != all.latest.end() && it->second == generation;
    }

    bool plain_id(std::string_view id)
    {
        return !id.empty() && id.size() <= 64 && std::ranges::all_of(id, [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        });
    }

    fs::path page_file(fs::path const& sync, std::string const& id)
    {
        return sync / "pages" / (id + ".vexa");
    }

    void start(char const* name, std::shared_ptr<Inner> inner, void (Inner::*loop)())
    {
        std::thread([name, inner = std::move(inner), loop] {
            pthread_setname_np(pthread_self(), name);
            ((*inner).*loop)();
        }).detach();
    }

} // namespace

Inner::Inner(Remote remote_, fs::path place, std::shared_ptr<client::Client> client_, Saved saved, uint64_t generation_)
    : remote(std::move(remote_))
    , mirror(place / "vault")
    , sync(place / "sync")
    , client(std::move(client_))
    , generation(generation_)
{
    state.nodes = std::move(saved.nodes);
    state.seq = saved.seq;
    state.role = saved.role;
}

void Inner::persist(bool closing)
{
    std::lock_guard writing(persist_lock);
    struct Noted {
        std::string id;
        std::string version;
        std::string snapshot;
    };
    std::vector<Noted> noted;
    std::string json;
    {
        std::lock_guard held(state_lock);
        if (closed && !closing)
            return;
        if (!is_latest(sync, generation)) {
            // A newer opening of the place writes its files now.
            if (closing)
                closed = true;
            return;
        }
        for (auto const& [id, page] : state.pages) {
            std::string version = page.version();
            auto saved = state.saved_versions.find(id);
            if (saved != state.saved_versions.end() && saved->second == version)
                continue;
            // A page whose snapshot can't be made keeps its old file and is
            // tried again next time.
            auto snapshot = page.snapshot();
            if (!snapshot)
                continue;
            noted.push_back({ id, std::move(version), std::move(*snapshot) });
        }
        state.dirty = false;
        if (closing)
            closed = true;
        json = Saved { state.seq, state.role, state.nodes }.write();
    }
    if (on_writing)
        on_writing();
    std::vector<Noted const*> written;
    for (Noted const& page : noted) {
        if (wendle_fs::atomic::write(page_file(sync, page.id), page.snapshot))
            written.push_back(&page);
    }
    (void)wendle_fs::atomic::write(sync / "state.json", json);
    std::lock_guard held(state_lock);
    for (Noted const* page : written)
        state.saved_versions[page->id] = page->version;
}

void Inner::nap(std::chrono::steady_clock::duration length)
{
    auto const until = std::chrono::steady_clock::now() + length;
    std::unique_lock held(state_lock);
    wake.wait_until(held, until, [this] { return closed.load(); });
}

void Inner::wake_up()
{
    std::lock_guard held(m_on_change_lock);
    if (m_on_change)
        m_on_change();
}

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

void Inner::set_state(State& held, wendle_fs::SyncState next)
{
    if (held.sync_state == next)
        return;
    held.sync_state = std::move(next);
    wake_up();
}

bool Inner::stopped_by(client::Error const& error)
{
    std::lock_guard held(state_lock);
    wendle_fs::SyncState next = state_for(error);
    bool const stops = remote::halted(next);
    set_state(state, std::move(next));
    return stops;
}

size_t Inner::waiting(State const& held)
{
    return static_cast<size_t>(
        std::ranges::count_if(held.nodes, [](auto const& n) { return remote::waiting(n.second); }));
}

void Inner::reindex(State& held)
{
    held.by_path = index_of(held.nodes);
}

page::Page Inner::page(std::string const& id) const
{
    auto bytes = wendle_fs::io::read_file(page_file(sync, id));
    if (bytes) {
        if (auto loaded = page::Page::from_bytes(*bytes))
            return std::move(*loaded);
    }
    return page::Page();
}

page::Page& Inner::loaded(State& held, std::string const& id) const
{
    auto it = held.pages.find(id);
    if (it == held.pages.end())
        it = held.pages.emplace(id, page(id)).first;
    return it->second;
}

void Inner::record_write(State& held, std::string const& path, std::string_view bytes)
{
    size_t const slash = path.rfind('/');
    std::string const name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto kind = proto::kind_of(fs::path(name));
    if (!kind)
        return;
    std::string id;
    if (auto it = held.by_path.find(path); it != held.by_path.end()) {
        auto record = held.nodes.find(it->second);
        if (record != held.nodes.end() && record->second.kind == *kind)
            id = it->second;
        else
            record_remove_id(held, it->second);
    }
    if (id.empty()) {
        Local made;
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
        if (loaded(held, id).set_text(bytes))
            record.edited = true;
    } else {
        std::string hash = proto::hash(bytes);
        if (record.hash != hash) {
            (void)wendle_fs::atomic::write(sync / "outgoing" / hash, bytes);
            record.hash = std::move(hash);
            record.edited = true;
            record.size.reset();
        }
    }
    held.dirty = true;
    wake.notify_all();
}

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

void Inner::record_remove_id(State& held, std::string const& id)
{
    std::vector<std::string> going { id };
    for (auto const& [other, record] : held.nodes)
        if (is_under(held, other, id))
            going.push_back(other);
    for (std::string const& x : going) {
        auto it = held.nodes.find(x);
        if (it == held.nodes.end()) {
            held.pages.erase(x);
            continue;
        }
        Local& record = it->second;
        std::string const version = record.kind == proto::Kind::Page ? loaded(held, x).version() : std::string();
        record.gone = true;
        record.stuck = false;
        record.seen = version;
        record.seen_hash = record.theirs ? record.theirs : record.base;
        held.pages.erase(x);
    }
    reindex(held);
    held.dirty = true;
    wake.notify_all();
}

void Inner::unmirror(State& held, std::string const& id)
{
    if (auto path = path_of(held.nodes, id)) {
        if (auto parsed = wendle_fs::path::VPath::parse(*path))
            (void)mirror.remove(*parsed);
    }
    std::vector<std::string> going;
    for (auto const& [other, record] : held.nodes)
        if (is_under(held, other, id))
            going.push_back(other);
    going.push_back(id);
    for (std::string const& x : going) {
        held.nodes.erase(x);
        held.pages.erase(x);
        std::error_code ignored;
        fs::remove(page_file(sync, x), ignored);
    }
    reindex(held);
}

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

void Inner::push_loop()
{
    while (!closed)
        nap(std::chrono::seconds(30));
}

void Inner::pull_loop()
{
    while (!closed)
        nap(std::chrono::seconds(30));
}

RemoteFs::RemoteFs(fs::path root, std::shared_ptr<Inner> inner)
    : m_root(std::move(root))
    , m_inner(std::move(inner))
{
}

wendle_shared::Result<std::unique_ptr<RemoteFs>> RemoteFs::open(
    fs::path const& record, std::shared_ptr<client::Client> client)
{
    auto read = Remote::read(record);
    if (!read)
        return wendle_shared::fail(read.error());
    if (!plain_id(read->vault))
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidData, std::string(BAD_ID));
    fs::path const place = record.parent_path();
    if (place.empty())
        return wendle_shared::fail(wendle_shared::ErrorKind::NotFound, "");
    fs::path const sync = place / "sync";
    for (fs::path const& folder : { place / "vault", sync / "pages", sync / "outgoing" }) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error)
            return wendle_shared::fail(wendle_shared::Error::from_errno(error.value()));
    }
    uint64_t const generation = next_opening(sync);
    auto inner = std::make_shared<Inner>(std::move(*read), place, std::move(client), Saved::load(sync), generation);
    {
        std::lock_guard held(inner->state_lock);
        Inner::reindex(inner->state);
    }
    inner->persist(false);
    try {
        start(SEND_THREAD, inner, &Inner::push_loop);
    } catch (std::system_error const& e) {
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

RemoteFs::~RemoteFs()
{
    m_inner->persist(true);
    {
        std::lock_guard held(m_inner->state_lock);
        m_inner->wake.notify_all();
    }
}

void RemoteFs::on_change(std::function<void()> callback)
{
    m_inner->set_on_change(std::move(callback));
}

} // namespace wendle_remote::remote
