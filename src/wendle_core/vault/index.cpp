/*
 * Gives each note path a numeric id, keeps the note's facts under that id, and files the id under
 * the note's folded tags. Storing facts goes from path to id through `name` or `intern`, then
 * through `store`, which has `retag` bring the tag table in line. Lookups by path go through m_ids
 * to m_notes, while tag queries go from the table's ids back to m_notes. The table holds no copy
 * of a note's tag list, so code that changes tags must keep the old list and pass it to `retag`.
 */
#include "wendle_core/vault/index.hpp"

#include "wendle_core/vault/names.hpp"

#include <algorithm>
#include <atomic>

namespace wendle_core::vault {

namespace {

    // "##Work" gives "Work". A tag that is empty or nothing but '#' gives an empty view, since
    // substr would throw on npos.
    std::string_view without_hashes(std::string_view tag)
    {
        auto start = tag.find_first_not_of('#');
        return start == std::string_view::npos ? std::string_view {} : tag.substr(start);
    }

    /// The tag's key as a view: into the tag itself when it needs no lower
    /// casing (the common case, without allocating), else into `storage`.
    std::string_view key_view(std::string_view tag, std::string& storage)
    {
        // The result may point into `storage` or into `tag`, so it is good only until the next
        // call with the same storage and while the tag lives.
        auto rest = without_hashes(tag);
        if (is_lower_ascii(rest))
            return rest;
        storage = lower(rest);
        return storage;
    }

} // namespace

std::string tag_key(std::string_view tag)
{
    return lower(without_hashes(tag));
}

// The prefix test makes `key` at least as long as `query`, and equal lengths are settled first, so
// `key[query.size()]` is in range. For "projects" under "project" that character is 's', not '/',
// and the answer is false.
bool is_nested_key(std::string_view key, std::string_view query)
{
    return key.starts_with(query) && (key.size() == query.size() || key[query.size()] == '/');
}

// Tags that differ only in case or leading '#' share an entry: "#Work" followed by "work" gives
// one key "work", spelled "#Work", holding the id once. The key is copied into a string only for a
// new entry.
void ByTag::add(NoteId id, std::vector<std::string> const& tags)
{
    std::string storage;
    for (auto const& tag : tags) {
        auto key = key_view(tag, storage);
        auto found = m_entries.find(key);
        if (found != m_entries.end()) {
            found->second.ids.insert(id);
            continue;
        }
        m_entries.emplace(std::string(key), Entry { tag, {} }).first->second.ids.insert(id);
    }
}

// `tags` must be the list the id was filed with, since only those keys are looked up. Two tags
// with one key do no harm: the second finds the id or the whole entry already gone.
void ByTag::forget(NoteId id, std::vector<std::string> const& tags)
{
    std::string storage;
    for (auto const& tag : tags) {
        auto found = m_entries.find(key_view(tag, storage));
        if (found == m_entries.end())
            continue;
        found->second.ids.erase(id);
        // An entry left empty would still be listed by `all`, with a count of 0.
        if (found->second.ids.empty())
            m_entries.erase(found);
    }
}

// Tests every key, since a hash table cannot be searched by prefix. The pointers lead into
// m_entries: they outlast new entries being added, but not the erasing of their own entry.
std::vector<ByTag::Entries::const_pointer> ByTag::with(std::string_view key) const
{
    std::vector<Entries::const_pointer> found;
    for (auto const& entry : m_entries) {
        if (is_nested_key(entry.first, key))
            found.push_back(&entry);
    }
    return found;
}

// Copies the path only when it is new. That path then has an id before any note is stored under
// it.
std::pair<NoteId, SharedPath> NoteIndex::name(std::filesystem::path const& path)
{
    if (auto found = m_ids.find(path); found != m_ids.end())
        return { found->second, found->first };
    return intern(std::filesystem::path(path));
}

void NoteIndex::notes_changed()
{
    // Shared by every index, so one replaced by another never repeats a value.
    static std::atomic<uint64_t> generations { 0 };
    // Incrementing first makes 1 the first value handed out, apart from the 0 an index starts
    // with.
    m_notes_generation = ++generations;
}

// The path must not be held yet: emplace would keep the old id while this returned a new one.
std::pair<NoteId, SharedPath> NoteIndex::intern(std::filesystem::path&& path)
{
    notes_changed();
    auto id = m_next_id++;
    auto shared = std::make_shared<std::filesystem::path const>(std::move(path));
    m_ids.emplace(shared, id);
    return { id, std::move(shared) };
}

void NoteIndex::put(std::filesystem::path const& path, NoteMeta meta)
{
    store(name(path), std::move(meta));
}

// The lookup comes first because `intern` may only be given new paths. For a known path the shared
// copy already held is used and `path` is not moved from.
void NoteIndex::put_taking(std::filesystem::path&& path, NoteMeta meta)
{
    if (auto found = m_ids.find(path); found != m_ids.end())
        store({ found->second, found->first }, std::move(meta));
    else
        store(intern(std::move(path)), std::move(meta));
}

void NoteIndex::store(std::pair<NoteId, SharedPath> named, NoteMeta meta)
{
    auto& [id, shared] = named;
    std::vector<std::string> previous;
    auto found = m_notes.find(id);
    if (found != m_notes.end()) {
        // Saved before the facts are replaced, because `retag` needs the old tags to find the
        // entries to leave. Going from {a, b} to {b, c}, the id leaves a and b, then joins b and
        // c.
        previous = std::move(found->second.meta.tags);
        found->second = Note { std::move(meta), std::move(shared) };
    } else {
        m_notes.emplace(id, Note { std::move(meta), std::move(shared) });
    }
    // Must follow the storing above, since `retag` reads the new tags from m_notes.
    retag(id, previous);
    ++m_changes;
}

void NoteIndex::update(std::filesystem::path const& path, std::string_view text)
{
    auto meta = NoteMeta::from_text_with(text, std::nullopt);
    meta.stamp = wendle_fs::atomic::stamp(path);
    put(path, std::move(meta));
    m_dirty = true;
}

void NoteIndex::update_with_tags(std::filesystem::path const& path, std::string_view text,
    std::vector<std::string> tags, std::optional<std::vector<std::string>> links)
{
    auto meta = NoteMeta::from_text_with(text, std::move(tags), std::move(links));
    meta.stamp = wendle_fs::atomic::stamp(path);
    put(path, std::move(meta));
    m_dirty = true;
}

// Either lookup can miss, as a path may have an id but no note. The pointer stays valid until that
// note is erased; growth of m_notes does not move its elements.
Note const* NoteIndex::find(std::filesystem::path const& path) const
{
    auto id = m_ids.find(path);
    if (id == m_ids.end())
        return nullptr;
    auto note = m_notes.find(id->second);
    return note == m_notes.end() ? nullptr : &note->second;
}

NoteMeta const* NoteIndex::meta(std::filesystem::path const& path) const
{
    auto const* note = find(path);
    return note ? &note->meta : nullptr;
}

// Hands out the stored facts to be changed in place, so nothing is re-filed here. A caller that
// replaces the tags must pass the old ones to `retag`, as set_tags does.
NoteMeta& NoteIndex::meta_mut(std::filesystem::path const& path)
{
    auto [id, shared] = name(path);
    auto [found, added] = m_notes.try_emplace(id, Note { NoteMeta {}, shared });
    return found->second.meta;
}

std::optional<std::string> NoteIndex::title_of(std::filesystem::path const& path) const
{
    auto const* note = find(path);
    return note ? note->meta.title : std::nullopt;
}

bool NoteIndex::set_tags(std::filesystem::path const& path, std::vector<std::string> tags)
{
    auto id = name(path).first;
    auto& meta = meta_mut(path);
    if (meta.tags == tags)
        return false;
    // Stores the new list and hands back the old in one step; `retag` takes the old one as its
    // argument and finds the new one in m_notes.
    auto previous = std::exchange(meta.tags, std::move(tags));
    meta.edited = true;
    retag(id, previous);
    return true;
}

void NoteIndex::set_front_matter(std::filesystem::path const& path, std::optional<std::string> color,
    std::optional<std::string> icon, std::optional<std::string> title)
{
    auto& meta = meta_mut(path);
    // Equal values return before `edited` and m_changes are touched, so setting the same fields
    // again does not make cached answers stale.
    if (meta.color == color && meta.icon == icon && meta.title == title)
        return;
    meta.color = std::move(color);
    meta.icon = std::move(icon);
    meta.title = std::move(title);
    meta.edited = true;
    ++m_changes;
}

// Forgetting comes first: in the other order a tag in both lists would be filed and then taken out
// again. For an id without a note only the forgetting happens.
void NoteIndex::retag(NoteId id, std::vector<std::string> const& previous)
{
    m_tags.forget(id, previous);
    if (auto found = m_notes.find(id); found != m_notes.end())
        m_tags.add(id, found->second.meta.tags);
}

// Looks through this one note's tags, which spares the scan over every key that notes_with needs.
bool NoteIndex::has_tag(std::filesystem::path const& path, std::string_view tag) const
{
    auto const* note = find(path);
    if (!note)
        return false;
    auto const query = tag_key(tag);
    // The note's own tags keep any leading '#'; only the query loses it.
    return std::ranges::any_of(
        note->meta.tags, [&](std::string const& own) { return is_nested_key(lower(own), query); });
}

std::vector<std::filesystem::path> NoteIndex::notes_with(std::string_view tag) const
{
    std::vector<std::filesystem::path> paths;
    for (auto const* entry : m_tags.with(tag_key(tag))) {
        for (auto id : entry->second.ids) {
            if (auto found = m_notes.find(id); found != m_notes.end())
                paths.push_back(*found->second.path);
        }
    }
    // A note tagged both "project" and "project/2024" is collected from two entries. `unique`
    // removes only neighbouring repeats, so the sort has to come before it.
    sort_paths(paths);
    auto repeated = std::ranges::unique(paths);
    paths.erase(repeated.begin(), repeated.end());
    return paths;
}

std::vector<std::pair<std::string, size_t>> NoteIndex::all() const
{
    std::vector<ByTag::Entries::const_pointer> entries;
    entries.reserve(m_tags.entries().size());
    for (auto const& entry : m_tags.entries())
        entries.push_back(&entry);
    // Sorts pointers to avoid copying entries. The lower-cased key decides, so "apple" comes
    // before "Zebra", which the spellings' own byte order would reverse.
    std::ranges::sort(entries, [](auto const* a, auto const* b) { return a->first < b->first; });
    std::vector<std::pair<std::string, size_t>> listed;
    listed.reserve(entries.size());
    // Each count covers its own key alone: a note tagged only "project/2024" adds nothing to
    // "project".
    for (auto const* entry : entries)
        listed.emplace_back(entry->second.spelling, entry->second.ids.size());
    return listed;
}

Stamps NoteIndex::stamps() const
{
    Stamps snapshot;
    snapshot.reserve(m_notes.size());
    for (auto const& [id, note] : m_notes)
        snapshot.emplace(*note.path, note.meta.stamp);
    return snapshot;
}

std::vector<std::filesystem::path> NoteIndex::waypoints() const
{
    std::vector<std::filesystem::path> paths;
    for (auto const& [id, note] : m_notes) {
        if (note.meta.waypoint)
            paths.push_back(*note.path);
    }
    return paths;
}

// Leaves the path's entry in m_ids, which drop_unless erases afterwards. The tags are forgotten
// while the note still exists, because they are read from it.
void NoteIndex::drop(NoteId id)
{
    auto found = m_notes.find(id);
    if (found == m_notes.end())
        return;
    notes_changed();
    m_tags.forget(id, found->second.meta.tags);
    m_notes.erase(found);
}

size_t NoteIndex::drop_unless(std::function<bool(NoteId, Note const&)> const& keep)
{
    // Ids are collected first, since erasing from m_notes inside its own loop would invalidate the
    // iterator in use.
    std::vector<NoteId> gone;
    for (auto const& [id, note] : m_notes) {
        if (!keep(id, note))
            gone.push_back(id);
    }
    for (auto id : gone) {
        // This copy keeps the path alive: `drop` destroys the note that holds it, and m_ids is
        // erased by path.
        auto path = m_notes.at(id).path;
        drop(id);
        m_ids.erase(path);
    }
    return gone.size();
}

size_t NoteIndex::keep_only(PathSet const& keep, SpareEdited spare)
{
    // With SpareEdited::Yes a note edited in memory stays even when `keep` lacks its path; with
    // No, the edited mark is ignored.
    return drop_unless([&](NoteId, Note const& note) {
        return (spare == SpareEdited::Yes && note.meta.edited) || keep.contains(*note.path);
    });
}

} // namespace wendle_core::vault
