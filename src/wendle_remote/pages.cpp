// The page store of an open remote vault: pages loaded from their files on
// first use and put back when too many are loaded, pages brought up to the
// server's, and the page history the application asks for, answered from
// caches that short-lived threads fill.

#include <algorithm>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "wendle_fs/atomic.hpp"
#include "wendle_remote/journal.hpp"
#include "wendle_remote/opened.hpp"

namespace wendle_remote::remote {

namespace fs = std::filesystem;

namespace {

    /// Loaded pages beyond which a load first lets some go, and how many.
    constexpr size_t MOST_LOADED = 256;
    constexpr size_t LET_GO = 64;
    /// How long a fetched version list answers without a new fetch.
    constexpr auto VERSIONS_FRESH = std::chrono::seconds(5);
    /// Cached version texts beyond which the next arrival empties the cache.
    constexpr size_t MOST_TEXTS = 500;
    /// Versions of each page's mirror writes kept for telling where an
    /// editor's first text came from.
    constexpr size_t WRITTEN_VERSIONS_KEPT = 8;

    /// A history fetch on a thread of its own, holding the vault; when no
    /// thread can be made, its key goes so that a later call tries again.
    template<typename Fetch> void start_fetch(State& held, std::string const& key, Fetch fetch)
    {
        try {
            std::thread(std::move(fetch)).detach();
        } catch (std::system_error const&) {
            held.fetching.erase(key);
        }
    }

} // namespace

fs::path Inner::journal_path(std::string const& id) const
{
    return sync / "pages" / (id + ".ops");
}

void Inner::journal_updates(State& held, std::string const& id, std::string_view updates, bool made_here) const
{
    if (updates.empty())
        return;
    std::string const entry = journal_entry(made_here ? Journaled::Kind::Edits : Journaled::Kind::Updates, updates);
    if (append_journal(journal_path(id), entry))
        held.journaled[id] += entry.size();
}

void Inner::journal_since(State& held, std::string const& id, std::string_view before) const
{
    auto page = held.pages.find(id);
    if (page == held.pages.end() || !page->second.has_more_than(before))
        return;
    journal_updates(held, id, page->second.since(before), true);
}

void Inner::journal_written(State& held, std::string const& id, std::string_view bytes, std::string const& version)
{
    std::string hash = proto::hash(bytes);
    std::string const entry = journal_entry(Journaled::Kind::Written, hash + version);
    if (append_journal(journal_path(id), entry))
        held.journaled[id] += entry.size();
    held.written_before[id].insert(hash);
    if (auto record = held.nodes.find(id); record != held.nodes.end()) {
        written_version(held, id, record->second.written_at);
        written_version(held, id, version);
        record->second.written = std::move(hash);
        record->second.written_at = version;
    }
    held.dirty = true;
}

void Inner::read_journals(State& held)
{
    std::error_code error;
    for (fs::directory_iterator it(sync / "pages", error), end; !error && it != end; it.increment(error)) {
        fs::path const& file = it->path();
        if (file.extension() != ".ops")
            continue;
        std::string const id = file.stem().string();
        auto record = held.nodes.find(id);
        if (record != held.nodes.end() && record->second.written)
            held.written_before[id].insert(*record->second.written);
        for (Journaled const& entry : read_journal(file)) {
            // Edits made here that the saved state may not know of yet: the
            // push sends them.
            if (entry.kind == Journaled::Kind::Edits && record != held.nodes.end())
                record->second.edited = true;
            if (entry.kind != Journaled::Kind::Written || entry.bytes.size() < 64)
                continue;
            std::string hash = entry.bytes.substr(0, 64);
            held.written_before[id].insert(hash);
            written_version(held, id, entry.bytes.substr(64));
            if (record != held.nodes.end()) {
                record->second.written = std::move(hash);
                record->second.written_at = entry.bytes.substr(64);
            }
        }
    }
}

void Inner::drop_page_files(State& held, std::string const& id) const
{
    std::error_code ignored;
    fs::remove(page_path(id), ignored);
    fs::remove(journal_path(id), ignored);
    held.journaled.erase(id);
    held.written_before.erase(id);
    held.written_versions.erase(id);
}

std::optional<std::string> Inner::read_from(
    State const& held, std::string const& id, page::Page const& page, std::string_view text) const
{
    std::vector<std::string> versions;
    if (auto kept = held.written_versions.find(id); kept != held.written_versions.end())
        versions = kept->second;
    if (auto record = held.nodes.find(id); record != held.nodes.end() && !record->second.written_at.empty())
        versions.push_back(record->second.written_at);
    if (versions.empty())
        return std::nullopt;
    // Bytes outside the common start and end: what an editor typed since it
    // read the text is all that differs from the right one.
    auto const apart = [&](std::string_view other) {
        size_t const shortest = std::min(other.size(), text.size());
        size_t start = 0;
        while (start < shortest && other[start] == text[start])
            ++start;
        size_t end = 0;
        while (end < shortest - start && other[other.size() - 1 - end] == text[text.size() - 1 - end])
            ++end;
        return std::max(other.size(), text.size()) - start - end;
    };
    size_t best = apart(page.text());
    std::optional<std::string> from;
    std::set<std::string_view> tried;
    // The newest first: an editor most likely read the file last written.
    for (auto it = versions.rbegin(); it != versions.rend() && best > 0; ++it) {
        if (!tried.insert(*it).second)
            continue;
        std::string older = page.text_at(*it);
        if (size_t const here = apart(older); here < best) {
            best = here;
            from = std::move(older);
        }
    }
    return from;
}

page::Page& Inner::loaded(State& held, std::string const& id) const
{
    auto it = held.pages.find(id);
    if (it != held.pages.end())
        return it->second;
    bool journaled = false;
    std::optional<page::Page> from_file = load_page(id, &journaled);
    return keep_loaded(held, id, std::move(from_file), journaled);
}

page::Page* Inner::trusted(State& held, std::string const& id, std::optional<std::string_view> bytes) const
{
    if (auto aside = held.aside.find(id); aside != held.aside.end()) {
        if (bytes)
            aside->second = std::string(*bytes);
        return nullptr;
    }
    if (auto it = held.pages.find(id); it != held.pages.end())
        return &it->second;
    bool journaled = false;
    std::optional<page::Page> from_file = load_page(id, &journaled);
    auto record = held.nodes.find(id);
    if (!from_file && record != held.nodes.end() && record->second.on_server) {
        if (bytes)
            held.aside[id] = std::string(*bytes);
        return nullptr;
    }
    return &keep_loaded(held, id, std::move(from_file), journaled);
}

page::Page& Inner::keep_loaded(
    State& held, std::string const& id, std::optional<page::Page> from_file, bool journaled) const
{
    if (held.pages.size() >= MOST_LOADED) {
        size_t let_go = 0;
        for (auto at = held.pages.begin(); at != held.pages.end() && let_go < LET_GO;) {
            if (!closed && !held.aside.contains(at->first)) {
                std::string version = at->second.version();
                auto saved = held.saved_versions.find(at->first);
                if (saved == held.saved_versions.end() || saved->second != version) {
                    // A page whose snapshot can't be made stays loaded, so
                    // nothing of it is lost; the next save tries again.
                    auto snapshot = at->second.snapshot();
                    if (!snapshot) {
                        ++at;
                        continue;
                    }
                    if (wendle_fs::atomic::write(page_path(at->first), *snapshot)) {
                        held.saved_versions[at->first] = std::move(version);
                        // The file holds all the journal did.
                        std::error_code ignored;
                        fs::remove(journal_path(at->first), ignored);
                        held.journaled.erase(at->first);
                    }
                }
            }
            at = held.pages.erase(at);
            ++let_go;
        }
    }
    if (from_file && !journaled)
        // Its file holds this version already: nothing to write back.
        held.saved_versions[id] = from_file->version();
    else
        held.saved_versions.erase(id);
    if (journaled) {
        std::error_code error;
        auto const size = fs::file_size(journal_path(id), error);
        held.journaled[id] = error ? 0 : static_cast<uint64_t>(size);
    }
    return held.pages.emplace(id, from_file ? std::move(*from_file) : page::Page()).first->second;
}

void Inner::fetch_page(std::string const& id)
{
    std::string since;
    {
        std::lock_guard held(state_lock);
        if (closed)
            return;
        since = loaded(state, id).version();
    }
    auto answer = client->page(remote.vault, id, since);
    if (!answer)
        return;
    std::unique_lock held(state_lock);
    if (closed || !state.nodes.contains(id))
        return;
    if (auto live = state.live.find(id); live != state.live.end()) {
        if (answer->empty())
            return;
        live->second.received.push_back(std::move(*answer));
        held.unlock();
        wake_up();
        return;
    }
    // Kept before it goes in: a kill after the mirror took the text finds
    // the page holding it too.
    journal_updates(state, id, *answer);
    page::Page& page = loaded(state, id);
    (void)page.import(*answer);
    settle_values(state, id, page);
    std::string const text = page.text();
    state.dirty = true;
    auto path = path_of(state.nodes, id);
    auto parsed = path ? wendle_fs::path::VPath::parse(*path) : std::nullopt;
    if (auto aside = state.aside.find(id); aside != state.aside.end()) {
        // The mirror's bytes were held back until now: what differs from
        // the server's text is this computer's edit, and the mirror already
        // holds it; a file the app wrote and nobody changed since holds none.
        std::string const bytes = std::move(aside->second);
        state.aside.erase(aside);
        bool const behind = state.aside_behind.erase(id) > 0;
        if (!behind && bytes != text && parsed) {
            record_write(state, parsed->text(), bytes);
            return;
        }
    }
    if (!parsed || !mirror_may_hold(state, id, *parsed))
        return;
    auto now = mirror.read(*parsed);
    if (now && not_text(state, parsed->text(), *now))
        return;
    if (now && *now != text && state.nodes.at(id).written && !mirror_ours(state, id, *now)) {
        // Someone changed the file outside the app since it last wrote it:
        // their change is kept, merged with what just came.
        take_outside_edit(state, id, *parsed, *now);
        return;
    }
    if (now && *now == text) {
        if (!written_is(state, id, text))
            journal_written(state, id, text, page.version());
        return;
    }
    journal_written(state, id, text, page.version());
    (void)mirror.write(*parsed, text);
}

bool Inner::settle_values(State& held, std::string const& id, page::Page& page, std::vector<page::Edit>* effects)
{
    std::string const before = page.version();
    if (!page.keep_whole_values(effects))
        return false;
    // The removals are this computer's edit, kept and sent as typing is.
    held.dirty = true;
    journal_since(held, id, before);
    if (held.live.contains(id))
        // The live session sends them.
        return true;
    if (auto record = held.nodes.find(id); record != held.nodes.end()) {
        record->second.edited = true;
        record->second.stuck = false;
    }
    wake.notify_all();
    return true;
}

void Inner::written_version(State& held, std::string const& id, std::string const& version)
{
    if (version.empty())
        return;
    std::vector<std::string>& versions = held.written_versions[id];
    if (!versions.empty() && versions.back() == version)
        return;
    versions.push_back(version);
    if (versions.size() > WRITTEN_VERSIONS_KEPT)
        versions.erase(versions.begin());
}

bool Inner::written_is(State const& held, std::string const& id, std::string_view bytes)
{
    auto record = held.nodes.find(id);
    return record != held.nodes.end() && record->second.written == proto::hash(bytes);
}

std::optional<std::vector<wendle_fs::PageVersion>> RemoteFs::versions(wendle_fs::path::VPath const& path)
{
    std::shared_ptr<Inner> const& inner = m_inner;
    std::lock_guard held(inner->state_lock);
    State& st = inner->state;
    auto at = st.by_path.find(path.text());
    if (at == st.by_path.end())
        return std::nullopt;
    std::string const id = at->second;
    auto record = st.nodes.find(id);
    if (record == st.nodes.end() || record->second.kind != proto::Kind::Page || !record->second.on_server)
        return std::nullopt;
    auto cached = st.versions.find(id);
    auto const now = inner->tuning.now();
    if (cached != st.versions.end() && now - cached->second.first < VERSIONS_FRESH)
        return cached->second.second;
    std::string key = "v/" + id;
    if (!st.fetching.contains(key)) {
        st.fetching.insert(key);
        start_fetch(st, key, [inner, id, key] {
            auto answer = inner->client->versions(inner->remote.vault, id);
            {
                std::lock_guard again(inner->state_lock);
                inner->state.fetching.erase(key);
                if (!answer)
                    return;
                std::vector<wendle_fs::PageVersion> list;
                list.reserve(answer->size());
                for (proto::Version const& v : *answer)
                    list.push_back({ v.author.name, v.author.color, v.n, v.ended / 1000 });
                inner->state.versions[id] = { inner->tuning.now(), std::move(list) };
            }
            inner->wake_up();
        });
    }
    if (cached != st.versions.end())
        return cached->second.second;
    return std::nullopt;
}

std::optional<std::string> RemoteFs::version_text(wendle_fs::path::VPath const& path, uint64_t n)
{
    std::shared_ptr<Inner> const& inner = m_inner;
    std::lock_guard held(inner->state_lock);
    State& st = inner->state;
    auto at = st.by_path.find(path.text());
    if (at == st.by_path.end())
        return std::nullopt;
    std::string const id = at->second;
    if (auto cached = st.version_texts.find({ id, n }); cached != st.version_texts.end())
        return cached->second;
    std::string key = "t/" + id + "/" + std::to_string(n);
    if (!st.fetching.contains(key)) {
        st.fetching.insert(key);
        start_fetch(st, key, [inner, id, n, key] {
            auto answer = inner->client->version_text(inner->remote.vault, id, n);
            {
                std::lock_guard again(inner->state_lock);
                inner->state.fetching.erase(key);
                if (!answer)
                    return;
                if (inner->state.version_texts.size() > MOST_TEXTS)
                    inner->state.version_texts.clear();
                inner->state.version_texts[{ id, n }] = std::move(*answer);
            }
            inner->wake_up();
        });
    }
    return std::nullopt;
}

} // namespace wendle_remote::remote
