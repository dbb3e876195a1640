#include "wendle_core/vault/rescan.hpp"

#include "wendle_core/vault/files.hpp"

#include <algorithm>

namespace wendle_core::vault {

namespace {

    /// The rest of `path` below `prefix` (which it starts with), part by part.
    std::filesystem::path rest_below(std::filesystem::path const& path, std::filesystem::path const& prefix)
    {
        std::filesystem::path rest;
        auto skip = static_cast<size_t>(std::ranges::count_if(prefix, [](auto const& part) { return !part.empty(); }));
        for (auto const& part : path) {
            if (part.empty())
                continue;
            if (skip > 0) {
                --skip;
                continue;
            }
            rest /= part;
        }
        return rest;
    }

} // namespace

size_t NoteIndex::refresh_in(wendle_fs::Fs const& fs, std::vector<Node> const& tree, Workers const& workers)
{
    auto const root = fs.root();
    auto const listed = vault::notes(tree);
    // Present notes are kept by id: the one lookup per note that finds its
    // facts also marks it, and no path is copied for an unchanged note.
    std::unordered_set<NoteId> present;
    present.reserve(listed.size());
    std::vector<WorkItem> work;
    for (auto const* node : listed) {
        Note const* known = nullptr;
        if (auto id = m_ids.find(node->path); id != m_ids.end()) {
            present.insert(id->second);
            if (auto note = m_notes.find(id->second); note != m_notes.end())
                known = &note->second;
        }
        auto stamp = stamp_in(fs, root, node->path);
        if (known && known->meta.stamp && stamp && *known->meta.stamp == *stamp)
            continue;
        work.push_back({ node->path, stamp });
    }
    auto results = read_metas_with(work, note_reader(fs), workers);
    // Every note read is listed, so dropping before storing drops the same
    // notes as dropping after.
    auto const dropped = drop_unless([&](NoteId id, Note const&) { return present.contains(id); });
    for (auto& result : results)
        put(result.path, std::move(result.meta));
    if (dropped > 0)
        ++m_changes;
    if (dropped > 0 || !results.empty())
        m_dirty = true;
    return results.size();
}

Rescan Rescan::run_in(wendle_fs::Fs const& fs, Stamps known, Workers const& workers)
{
    auto const root = fs.root();
    auto walk = scan_in(fs);
    Rescan rescan { std::move(walk.tree), std::move(walk.unusable), {}, {}, {}, std::move(known) };
    rescan.resolver = Resolver(root, rescan.tree);
    std::vector<WorkItem> work;
    for (auto const* node : notes(rescan.tree)) {
        rescan.seen.insert(node->path);
        auto inside = wendle_fs::VPath::from_abs(root, node->path);
        // A note that turned into a folder since the walk stays seen but is
        // not read.
        if (inside) {
            if (auto facts = fs.metadata(*inside); facts && facts->is_dir)
                continue;
        }
        auto stamp = stamp_in(fs, root, node->path);
        auto before = rescan.known.find(node->path);
        if (before != rescan.known.end() && before->second && stamp && *before->second == *stamp)
            continue;
        work.push_back({ node->path, stamp });
    }
    rescan.metas = read_metas_with(work, note_reader(fs), workers);
    return rescan;
}

bool NoteIndex::apply(Rescan& rescan)
{
    auto results = std::move(rescan.metas);
    rescan.metas.clear();
    size_t stored = 0;
    for (auto& [path, meta] : results) {
        auto before = rescan.known.find(path);
        auto const* current = this->meta(path);
        // Facts the index learned after the snapshot (a save, an edit in
        // memory, another refresh) win over what the rescan read.
        bool const still_valid
            = !current || (before != rescan.known.end() && !current->edited && current->stamp == before->second);
        if (!still_valid)
            continue;
        put(path, std::move(meta));
        ++stored;
    }
    auto const dropped = keep_only(rescan.seen, SpareEdited::Yes);
    if (dropped > 0)
        ++m_changes;
    bool const changed = dropped > 0 || stored > 0;
    if (changed)
        m_dirty = true;
    return changed;
}

void NoteIndex::moved(std::filesystem::path const& from, std::filesystem::path const& to)
{
    std::vector<std::pair<SharedPath, NoteId>> carried;
    for (auto const& [path, id] : m_ids) {
        if (starts_with(*path, from))
            carried.emplace_back(path, id);
    }
    if (carried.empty())
        return;
    // Take every old path out before entering the new ones, so a path that
    // is both left and entered by this move is not mistaken for another note.
    for (auto const& [path, id] : carried)
        m_ids.erase(path);
    for (auto const& [path, id] : carried) {
        auto rest = rest_below(*path, from);
        auto shared = std::make_shared<std::filesystem::path const>(rest.empty() ? to : to / rest);
        if (auto other = m_ids.find(*shared); other != m_ids.end()) {
            if (other->second != id)
                drop(other->second);
            m_ids.erase(other);
        }
        m_ids.emplace(shared, id);
        if (auto note = m_notes.find(id); note != m_notes.end())
            note->second.path = std::move(shared);
    }
    ++m_changes;
    m_dirty = true;
}

} // namespace wendle_core::vault
