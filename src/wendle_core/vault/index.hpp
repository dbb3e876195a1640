#pragma once

// The in-memory catalogue of a vault's notes: interned note paths, each
// note's facts, the tag table, and the counters views and saving rely on.
// Lives on the UI thread and is changed only there.

#include "wendle_core/vault/id_set.hpp"
#include "wendle_core/vault/meta.hpp"
#include "wendle_core/vault/queries.hpp"
#include "wendle_core/vault/read.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_idx/container.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace wendle_core::vault {

struct Rescan;

/// A note path shared between the index's interning map and its note.
using SharedPath = std::shared_ptr<std::filesystem::path const>;

/// One indexed note.
struct Note {
    NoteMeta meta;
    SharedPath path;
};

/// The key a tag is filed under: every leading '#' removed, then the full
/// Unicode lower case.
std::string tag_key(std::string_view tag);

/// True when `key` is `query` or a tag nested under it ("project/2024" under
/// "project", not "projects").
bool is_nested_key(std::string_view key, std::string_view query);

/// The tag table: tag key to the spelling first filed and the notes under it.
class ByTag {
public:
    struct Entry {
        /// The tag as the note that created the entry wrote it.
        std::string spelling;
        IdSet ids;
    };
    using Entries = std::unordered_map<std::string, Entry, TextHash, TextEqual>;

    /// Files the id under each tag's key.
    void add(NoteId id, std::vector<std::string> const& tags);
    /// Takes the id out of each tag's key, dropping keys left without notes.
    void forget(NoteId id, std::vector<std::string> const& tags);
    /// The entries whose key is `key` or nested under it.
    std::vector<Entries::const_pointer> with(std::string_view key) const;

    Entries const& entries() const { return m_entries; }

private:
    Entries m_entries;
};

/// Whether keep_only spares notes whose facts were edited in memory.
enum class SpareEdited { No, Yes };

class NoteIndex {
public:
    using Ids = std::unordered_map<SharedPath, NoteId, PathHash, PathEqual>;
    using Notes = std::unordered_map<NoteId, Note>;

    /// The path's id and shared path, interning it when new.
    std::pair<NoteId, SharedPath> name(std::filesystem::path const& path);
    /// Stores the facts under the path's id, re-filing its tags.
    void put(std::filesystem::path const& path, NoteMeta meta);
    /// Stamps the file on disk, reads the text's facts and stores them; sets
    /// dirty. A file that cannot be stamped is stored without a stamp.
    void update(std::filesystem::path const& path, std::string_view text);
    /// As update, with `tags` in place of the tags written in the text, and
    /// `links` (targets as written), when given, in place of its links.
    void update_with_tags(std::filesystem::path const& path, std::string_view text, std::vector<std::string> tags,
        std::optional<std::vector<std::string>> links = std::nullopt);
    NoteMeta const* meta(std::filesystem::path const& path) const;
    /// The note's facts, made empty first when the index does not hold it.
    NoteMeta& meta_mut(std::filesystem::path const& path);
    std::optional<std::string> title_of(std::filesystem::path const& path) const;
    /// Replaces the note's tags in memory; false (and nothing changes) when
    /// they are the same texts in the same order.
    bool set_tags(std::filesystem::path const& path, std::vector<std::string> tags);
    /// Replaces the three front-matter fields in memory when any differs.
    void set_front_matter(std::filesystem::path const& path, std::optional<std::string> color,
        std::optional<std::string> icon, std::optional<std::string> title);
    /// Forgets `previous` for the id, then files the tags stored for it.
    void retag(NoteId id, std::vector<std::string> const& previous);

    /// The note carries the tag or one nested under it.
    bool has_tag(std::filesystem::path const& path, std::string_view tag) const;
    /// The notes under the tag or one nested under it, sorted, no repeats.
    std::vector<std::filesystem::path> notes_with(std::string_view tag) const;
    /// (spelling, number of notes) for every tag key, by key.
    std::vector<std::pair<std::string, size_t>> all() const;
    /// Every note's path and stamp.
    Stamps stamps() const;
    /// The notes holding a waypoint block, in no particular order.
    std::vector<std::filesystem::path> waypoints() const;

    /// Re-reads every note of the tree whose stamp differs from the indexed
    /// one and drops notes no longer in the tree. Gives the number read; when
    /// looking up the notes' stamps fails (out of memory), the index is left
    /// as it was and the error given. `listed_facts`: the walk's `note_facts`
    /// for this tree, which spare looking each note up again.
    wendle_shared::Result<size_t> refresh_in(wendle_fs::Fs const& fs, std::vector<Node> const& tree,
        Workers const& workers = {}, std::span<std::optional<wendle_fs::Metadata> const> listed_facts = {});
    /// Stores a background rescan's results unless the index learned of the
    /// note since the rescan's snapshot, and drops notes the rescan did not
    /// see (sparing edited ones). True when anything changed.
    bool apply(Rescan& rescan);
    /// Carries the ids of a moved note, or of everything below a moved
    /// folder, to their new paths.
    void moved(std::filesystem::path const& from, std::filesystem::path const& to);
    /// Drops every note whose path is not in `keep`; gives how many.
    size_t keep_only(PathSet const& keep, SpareEdited spare = SpareEdited::No);

    /// The notes section of the derived index: every stamped note not edited
    /// in memory (the others are read from their files at the next start).
    wendle_idx::Section notes_section() const;
    /// Replaces the whole index with the notes saved in the container, with
    /// fresh ids and neither changes nor dirty counted. Never fails: a
    /// missing section, one of another version or a damaged count leaves the
    /// index empty; damage inside a record keeps the records before it.
    void take_from(wendle_idx::Reading const& reading);

    /// Every note, and an edge for each pair of notes one of which links to
    /// the other. Links that resolve to nothing, to a file that is no indexed
    /// note, or to the linking note itself add no edge.
    Graph graph(Resolver const& resolver) const;
    /// The notes, other than `note` itself, with a link that resolves to it;
    /// sorted.
    std::vector<std::filesystem::path> backlinks(Resolver const& resolver, std::filesystem::path const& note) const;
    /// How many notes link to each name, as written: the names are not
    /// resolved, so links to missing notes count too.
    Mentions mentions() const;
    /// The notes whose front matter has `key` (ASCII letter case ignored,
    /// the first such property only) and, when `value` is given, that value:
    /// texts compared trimmed of blanks and quotes, list items as they are,
    /// both lower-cased, and numbers by value. Sorted.
    std::vector<std::filesystem::path> with_property(std::string_view key, std::optional<std::string_view> value) const;
    /// The files of the tree that are not notes, boards or drawings and that
    /// no link and none of the `extra` texts (board texts) name, in tree
    /// order. Names are matched as lower-case substrings, so a link to
    /// banana.png keeps a.png in use.
    std::vector<std::filesystem::path> unused_files(
        std::vector<Node> const& tree, std::vector<std::string> const& extra) const;
    /// The notes with a link whose decoded, lower-cased text contains `key`,
    /// in the index's own order.
    std::vector<std::filesystem::path> linking_to(std::string_view key) const;

    Ids const& ids() const { return m_ids; }
    Notes const& notes() const { return m_notes; }
    ByTag const& tags() const { return m_tags; }
    NoteId next_id() const { return m_next_id; }
    /// Raised by every change views that cache answers must notice.
    uint64_t changes() const { return m_changes; }
    /// Changes whenever a note enters or leaves the index or moves, to a
    /// value no index had before: equal values mean the same notes.
    uint64_t notes_generation() const { return m_notes_generation; }
    /// Changed since last saved.
    bool dirty() const { return m_dirty; }
    void set_dirty(bool dirty) { m_dirty = dirty; }

private:
    /// Enters a path the index does not hold yet under a new id.
    std::pair<NoteId, SharedPath> intern(std::filesystem::path&& path);
    /// As put, keeping the path when it is new rather than copying it.
    void put_taking(std::filesystem::path&& path, NoteMeta meta);
    /// Stores the facts under the named note, re-filing its tags.
    void store(std::pair<NoteId, SharedPath> named, NoteMeta meta);
    Note const* find(std::filesystem::path const& path) const;
    /// Takes a note out of the notes and the tag table.
    void drop(NoteId id);
    /// Drops every note (and its interned path) that `keep` refuses.
    size_t drop_unless(std::function<bool(NoteId, Note const&)> const& keep);

    Ids m_ids;
    Notes m_notes;
    ByTag m_tags;
    /// Marks a change to which notes the index holds.
    void notes_changed();

    NoteId m_next_id = 0;
    uint64_t m_changes = 0;
    uint64_t m_notes_generation = 0;
    bool m_dirty = false;
};

} // namespace wendle_core::vault
