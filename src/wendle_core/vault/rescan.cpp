#include "wendle_core/vault/rescan.hpp"

#include "wendle_core/vault/files.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>

namespace wendle_core::vault {

namespace {

    using Known = std::span<std::optional<wendle_fs::Metadata> const>;

    /// Notes stamped in one go: small enough that threads which start late
    /// still find work, large enough to ask the file system about many at once.
    constexpr size_t STAMP_BLOCK = 128;

    size_t blocks_of(size_t count)
    {
        return (count + STAMP_BLOCK - 1) / STAMP_BLOCK;
    }

    /// What a block's exception stands for, as an error value.
    wendle_shared::Error error_of(std::exception_ptr const& thrown)
    {
        try {
            std::rethrow_exception(thrown);
        } catch (std::bad_alloc const&) {
            return wendle_shared::Error(wendle_shared::ErrorKind::OutOfMemory, "out of memory");
        } catch (std::exception const& error) {
            return wendle_shared::Error(wendle_shared::ErrorKind::Other, error.what());
        } catch (...) {
            return wendle_shared::Error(wendle_shared::ErrorKind::Other, "an unknown error");
        }
    }

    /// Looks up the listed notes' metadata in blocks on the readers' threads
    /// and gathers, in list order, the work items `pick` makes of them. Fails
    /// with what the first failing block threw, once every block has ended.
    /// The metadata of the listed notes [first, last): what the walk's
    /// listing gave (`known`, in list order, or empty), the rest looked up.
    std::vector<std::optional<wendle_fs::Metadata>> facts_of(wendle_fs::Fs const& fs, std::filesystem::path const& root,
        std::vector<Node const*> const& listed, Known known, size_t first, size_t last)
    {
        auto const block = std::span(listed).subspan(first, last - first);
        if (known.size() != listed.size())
            return metadata_in(fs, root, block);
        std::vector<std::optional<wendle_fs::Metadata>> facts(
            known.begin() + static_cast<std::ptrdiff_t>(first), known.begin() + static_cast<std::ptrdiff_t>(last));
        std::vector<Node const*> asked;
        std::vector<size_t> asked_for;
        for (size_t at = 0; at < facts.size(); ++at) {
            if (!facts[at]) {
                asked.push_back(block[at]);
                asked_for.push_back(at);
            }
        }
        if (asked.empty())
            return facts;
        auto found = metadata_in(fs, root, asked);
        for (size_t each = 0; each < found.size(); ++each)
            facts[asked_for[each]] = std::move(found[each]);
        return facts;
    }

    template<class Pick>
    wendle_shared::Result<std::vector<WorkItem>> stamp_blocks(wendle_fs::Fs const& fs,
        std::filesystem::path const& root, std::vector<Node const*> const& listed, Known known, Workers const& workers,
        Pick const& pick)
    {
        std::vector<std::vector<WorkItem>> changed(blocks_of(listed.size()));
        std::vector<std::exception_ptr> failed(changed.size());
        // With every note's metadata known from the walk only lookups in
        // memory are left: helper threads would cost more to start than
        // they could take over.
        bool const all_known = known.size() == listed.size()
            && std::ranges::all_of(known, [](auto const& facts) { return facts.has_value(); });
        Workers const one_thread { 1, workers.start };
        for_blocks(
            listed.size(), STAMP_BLOCK, all_known ? one_thread : workers, [&](size_t block, size_t first, size_t last) {
                try {
                    auto const facts = facts_of(fs, root, listed, known, first, last);
                    for (size_t at = first; at < last; ++at) {
                        if (auto item = pick(at, facts[at - first]))
                            changed[block].push_back(std::move(*item));
                    }
                } catch (...) {
                    failed[block] = std::current_exception();
                }
            });
        for (auto const& failure : failed) {
            if (failure)
                return tl::unexpected(error_of(failure));
        }
        std::vector<WorkItem> work;
        for (auto& block : changed)
            std::ranges::move(block, std::back_inserter(work));
        return work;
    }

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

wendle_shared::Result<size_t> NoteIndex::refresh_in(wendle_fs::Fs const& fs, std::vector<Node> const& tree,
    Workers const& workers, std::span<std::optional<wendle_fs::Metadata> const> listed_facts)
{
    auto const root = fs.root();
    auto const listed = vault::notes(tree);
    auto const reader = note_reader(fs);
    // Finding each note's facts and stamping it run on the readers' threads
    // while the index is only looked at; the changed notes are then read on
    // them too while this thread stores the results in order.
    std::vector<std::optional<NoteId>> ids;
    std::vector<char> known;
    auto const pick = [&](size_t at, std::optional<wendle_fs::Metadata> const& own) -> std::optional<WorkItem> {
        auto const& path = listed[at]->path;
        Note const* note = nullptr;
        if (auto id = m_ids.find(path); id != m_ids.end()) {
            ids[at] = id->second;
            if (auto found = m_notes.find(id->second); found != m_notes.end()) {
                note = &found->second;
                known[at] = 1;
            }
        }
        auto stamp = own ? stamp_of(*own) : std::nullopt;
        if (note && note->meta.stamp && stamp && *note->meta.stamp == *stamp)
            return std::nullopt;
        return WorkItem { path, stamp };
    };
    // Present notes are marked by id; when every indexed note is present
    // there is nothing to drop and the notes need not be walked. Every note
    // read is listed, so dropping before storing drops the same notes as
    // dropping after.
    size_t dropped = 0;
    auto const drop_absent = [&](size_t to_read) {
        std::vector<char> present(m_next_id, 0);
        size_t present_notes = 0;
        for (size_t at = 0; at < ids.size(); ++at) {
            if (!ids[at])
                continue;
            auto const id = *ids[at];
            if (id >= present.size())
                present.resize(id + 1, 0);
            if (present[id])
                continue;
            present[id] = 1;
            present_notes += known[at];
        }
        if (present_notes < m_notes.size())
            dropped = drop_unless([&](NoteId id, Note const&) { return id < present.size() && present[id]; });
        m_ids.reserve(m_ids.size() + to_read);
        m_notes.reserve(m_notes.size() + to_read);
    };
    // The index changes only in `take`, on this thread, while the readers
    // touch nothing but the file system.
    size_t stored = 0;
    auto const take = [&](ResultItem&& result) {
        put_taking(std::move(result.path), std::move(result.meta));
        ++stored;
    };
    if (m_notes.empty()) {
        // Every note is read, and nothing indexed is compared or dropped:
        // each block is stamped by the thread that reads it, without looking
        // at the index, and the results are stored from the first block on.
        std::mutex failing;
        std::optional<std::pair<size_t, std::exception_ptr>> failure;
        auto const stamp = [&](size_t first, size_t last) {
            std::vector<WorkItem> items;
            try {
                auto const facts = facts_of(fs, root, listed, listed_facts, first, last);
                items.reserve(last - first);
                for (size_t at = first; at < last; ++at) {
                    auto const& own = facts[at - first];
                    items.push_back(WorkItem { listed[at]->path, own ? stamp_of(*own) : std::nullopt });
                }
            } catch (...) {
                std::lock_guard lock(failing);
                if (!failure || first < failure->first)
                    failure.emplace(first, std::current_exception());
                items.clear();
            }
            return items;
        };
        auto const go_on = [&] {
            std::lock_guard lock(failing);
            return !failure;
        };
        NoteId const first_new = m_next_id;
        try {
            m_ids.reserve(m_ids.size() + listed.size());
            m_notes.reserve(listed.size());
        } catch (...) {
            return tl::unexpected(error_of(std::current_exception()));
        }
        stamp_and_read_into(listed.size(), stamp, Stamping::WithRead, reader, workers, go_on, take);
        if (failure) {
            // The first failing block seen stops the storing. The index had
            // no notes: those stored before it go again, with the paths they
            // were the first to enter.
            std::vector<NoteId> stored_ids;
            stored_ids.reserve(m_notes.size());
            for (auto const& [id, note] : m_notes)
                stored_ids.push_back(id);
            for (auto id : stored_ids)
                drop(id);
            std::erase_if(m_ids, [&](auto const& entry) { return entry.second >= first_new; });
            return tl::unexpected(error_of(failure->second));
        }
    } else {
        ids.resize(listed.size());
        known.resize(listed.size(), 0);
        auto work = WENDLE_TRY(stamp_blocks(fs, root, listed, listed_facts, workers, pick));
        drop_absent(work.size());
        read_metas_into(std::move(work), reader, workers, take);
    }
    if (dropped > 0)
        ++m_changes;
    if (dropped > 0 || stored > 0)
        m_dirty = true;
    return stored;
}

wendle_shared::Result<Rescan> Rescan::run_in(wendle_fs::Fs const& fs, Stamps known, Workers const& workers)
{
    auto const root = fs.root();
    auto walk = scan_in(fs);
    Rescan rescan { std::move(walk.tree), std::move(walk.unusable), {}, {}, {}, std::move(known), {}, std::nullopt };
    rescan.resolver = Resolver(root, rescan.tree);
    auto const listed = notes(rescan.tree);
    rescan.seen.reserve(listed.size());
    for (auto const* node : listed)
        rescan.seen.insert(node->path);
    // Found here, on the worker's thread, so taking the rescan in needn't
    // look up every note of the index in what the walk saw.
    for (auto const& [path, stamp] : rescan.known) {
        if (!rescan.seen.contains(path))
            rescan.unseen.push_back(path);
    }
    // One look at each file tells both whether it is still a note and its
    // stamp: the walk's listing, or for notes it gave nothing on, a look on
    // the readers' threads.
    auto work = WENDLE_TRY(stamp_blocks(fs, root, listed, walk.note_facts, workers,
        [&](size_t at, std::optional<wendle_fs::Metadata> const& own) -> std::optional<WorkItem> {
            auto const& path = listed[at]->path;
            // A note that turned into a folder since the walk stays seen but
            // is not read.
            if (own && own->is_dir)
                return std::nullopt;
            auto stamp = own ? stamp_of(*own) : std::nullopt;
            auto before = rescan.known.find(path);
            if (before != rescan.known.end() && before->second && stamp && *before->second == *stamp)
                return std::nullopt;
            return WorkItem { path, stamp };
        }));
    rescan.metas = read_metas_with(work, note_reader(fs), workers);
    return rescan;
}

bool NoteIndex::apply(Rescan& rescan)
{
    // While the notes are still the snapshot's, the rescan's own list of
    // those it did not see stands in for looking up every note in what it
    // saw. Every note stored below is one it saw.
    bool const same_notes = rescan.known_notes && *rescan.known_notes == m_notes_generation;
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
    size_t dropped = 0;
    if (same_notes) {
        for (auto const& path : rescan.unseen) {
            auto id = m_ids.find(path);
            if (id == m_ids.end())
                continue;
            auto note = m_notes.find(id->second);
            if (note == m_notes.end() || note->second.meta.edited)
                continue;
            drop(id->second);
            m_ids.erase(id);
            ++dropped;
        }
    } else {
        dropped = keep_only(rescan.seen, SpareEdited::Yes);
    }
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
    notes_changed();
    ++m_changes;
    m_dirty = true;
}

} // namespace wendle_core::vault
