#pragma once

#include "crdt/change_block.hpp"
#include "crdt/cursor.hpp"
#include "crdt/diff.hpp"
#include "crdt/sequence.hpp"
#include "crdt/snapshot.hpp"
#include "crdt/version.hpp"

#include "wendle_shared/result.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace crdt {

/// What one change did to the visible text: `removed` characters at
/// `position` gave way to `inserted`. A list of them applies one after
/// another, each in the text the one before it left.
struct TextEdit {
    uint64_t position = 0;
    uint64_t removed = 0;
    std::string inserted;

    bool operator==(TextEdit const&) const = default;
};

/// A replicated text: the one root text container "text" of a page. Copies
/// on several computers converge by exchanging update bytes; every copy
/// that imported the same changes shows the same text and writes the same
/// state.
///
/// Characters are ordered as an item sequence: each inserted character
/// sits after the character to its left when it was inserted, and
/// characters inserted after the same one concurrently are ordered by
/// (lamport time, peer), latest first, so runs typed concurrently at one
/// place stay whole. Operations travel by character position in the text as
/// it stood at the change's dependencies; a copy that has more rebuilds
/// that older text (every character knows which operation inserted it and
/// which deleted it) to find the characters meant.
///
/// Local edits gather in an open transaction that `commit` (and every
/// import and export) turns into one change. Positions and lengths count
/// Unicode scalar values. A document is used by one thread at a time.
class Document {
public:
    /// A document with a fresh random peer from the system.
    Document();
    /// A document with the given peer; tests use fixed ones.
    explicit Document(uint64_t peer);
    ~Document();
    Document(Document const&) = delete;
    Document& operator=(Document const&) = delete;

    uint64_t peer() const { return m_peer; }

    std::string text() const { return m_sequence.text(); }
    /// Characters in the text.
    uint64_t length() const { return m_sequence.visible_length(); }

    /// Inserts valid UTF-8 at a character position. Fails with invalid input
    /// for a position past the end or text that isn't UTF-8, changing nothing.
    wendle_shared::Result<void> insert(uint64_t position, std::string_view text);
    /// Deletes `count` characters from `position`; fails, changing nothing,
    /// when that runs past the end.
    wendle_shared::Result<void> remove(uint64_t position, uint64_t count);

    enum class Update {
        Unchanged,
        Changed,
        /// The character diff needed more than its budget; nothing changed.
        RanOut,
    };
    /// Makes the text equal to `text` (valid UTF-8) by the fewest character
    /// insertions and deletions.
    Update update_text(std::string_view text, uint64_t budget = DIFF_BUDGET);

    /// Turns the open transaction's edits, if any, into one change.
    void commit();

    /// Where characters of [position, position + count) were put in by
    /// writers who didn't see each other's (an offline spell, two people at
    /// once), keeps the latest writer's: its characters and those it had
    /// seen stay, the others' are deleted by this document, committed as a
    /// change of its own. The latest is the character of the highest
    /// (lamport time, peer), as every copy holding the same changes judges,
    /// so copies that do this at once delete the same characters and agree.
    /// Only when every writer's part (the characters of the range one change
    /// put in, read alone) is `whole`: a part such as a typed key is merged
    /// as it is. The deletions go into `effects` (when given), each in the
    /// text the one before left. Gives how many characters went.
    uint64_t keep_latest_writer(uint64_t position, uint64_t count, std::function<bool(std::string_view)> const& whole,
        std::vector<TextEdit>* effects = nullptr);

    /// The version of every committed operation.
    VersionVector const& version() const { return m_version; }
    Frontiers const& frontiers() const { return m_frontiers; }

    /// Applies update or snapshot bytes. True when every change in them is
    /// now held, false when some wait for changes they depend on (they are
    /// applied by themselves once those arrive). Everything is decoded and
    /// checked before anything is applied, and a failure (bytes that don't
    /// decode, an operation that doesn't fit the text at its dependencies)
    /// leaves the document exactly as it was.
    wendle_shared::Result<bool> import(std::string_view bytes);
    /// The same, and into `effects` (when given) what the import did to the
    /// visible text, in the order it happened: characters of others placed
    /// and deleted, so a copy of the text elsewhere (an editor) can follow
    /// by the same small edits. Nothing is added when the import fails.
    wendle_shared::Result<bool> import(std::string_view bytes, std::vector<TextEdit>* effects);
    /// Update bytes of every change `since` lacks; from a peer's counter in
    /// `since` on (a change straddling it is cut there).
    std::string export_updates(VersionVector const& since);
    /// Snapshot bytes of the whole history and the current state. Fails only
    /// when the history is too large for the snapshot's tables.
    wendle_shared::Result<std::string> export_snapshot();

    /// A cursor on the character at `index` with the side given, or, in an
    /// empty text, one naming no character (side left, position 0). None for
    /// an index past the last character.
    std::optional<Cursor> cursor_at(uint64_t index, Side side) const;
    struct Place {
        uint64_t position = 0;
        Side side = Side::Left;
    };
    /// Where the cursor's character is now; a deleted character gives the
    /// gap it left, side middle. Fails for another container or a character
    /// this document doesn't hold.
    wendle_shared::Result<Place> resolve(Cursor const& cursor) const;

    /// The text as it stood at an older `version`: the characters inserted
    /// in it and not deleted in it. A version this document doesn't hold
    /// gives what of it the document holds.
    std::string text_at(VersionVector const& version) const;

    /// Changes held back for missing dependencies.
    size_t pending() const { return m_pending.size(); }

    /// Checks the sequence's internal structure; for tests.
    bool check() const { return m_sequence.check(); }

private:
    /// A change on its way in, with its operations.
    struct Incoming {
        uint64_t peer = 0;
        Change change;
        std::vector<Op> ops;
        /// From the bytes being imported (not held from an earlier import).
        bool fresh = true;
    };
    struct Stored {
        Change change;
        uint32_t first_op = 0;
        /// The versions of the other peers this change follows.
        std::shared_ptr<VersionVector const> others;
    };
    struct PeerLog {
        std::vector<Stored> changes;
        std::vector<Op> ops;
    };
    struct Transaction {
        bool open = false;
        int32_t counter = 0;
        int32_t lamport = 0;
        /// Counters the open transaction's operations take so far.
        uint32_t used = 0;
        std::vector<Op> ops;
    };
    struct Inserted {
        ID id;
        uint32_t length = 0;
    };
    struct Deleted {
        ID id;
        uint32_t length = 0;
        Deleter by;
    };
    struct Logged {
        uint64_t peer = 0;
    };
    using Undo = std::variant<Inserted, Deleted, Logged>;

    Stored const* change_holding(ID id) const;
    int32_t lamport_of(ID id) const;
    VersionVector version_before(uint64_t peer, Change const& change) const;
    /// The lamport time from which on every held operation lies outside
    /// `version`.
    int32_t floor_of(VersionVector const& version) const;
    /// Where the character with visible index `position` is, now or in an
    /// older version's text.
    wendle_shared::Result<std::pair<Span*, uint32_t>> left_of(uint64_t position, Sequence::View const* view) const;
    struct Piece {
        ID id;
        uint32_t length;
    };
    wendle_shared::Result<std::vector<Piece>> visible_run(
        uint64_t position, uint64_t count, Sequence::View const* view) const;
    void place(Span* left, uint32_t offset, ID id, int32_t lamport, std::string_view text, uint32_t chars);
    void delete_pieces(std::vector<Piece> const& pieces, Deleter by);
    TextState state() const;
    wendle_shared::Result<void> apply(Incoming const& incoming);
    void store(uint64_t peer, Change change, std::vector<Op> ops, VersionVector const& before);
    void undo(std::vector<Undo> const& entries);
    std::vector<ChangeBlock> blocks_since(VersionVector const& since) const;
    void open_transaction();
    wendle_shared::Result<bool> import_changes(std::vector<Incoming> incoming);

    uint64_t m_peer;
    Sequence m_sequence;
    std::map<uint64_t, PeerLog> m_logs;
    VersionVector m_version;
    Frontiers m_frontiers;
    /// One past the highest lamport time held.
    int32_t m_next_lamport = 0;
    Transaction m_transaction;
    std::vector<Incoming> m_pending;
    /// While importing, what to undo should a later change fail.
    std::vector<Undo>* m_journal = nullptr;
    /// While importing for someone who follows the visible text.
    std::vector<TextEdit>* m_effects = nullptr;
    void inserted_visibly(Span const* span, uint32_t offset, std::string_view text);
    void removed_visibly(Span const* span);
    /// Spans one import may look at one by one to place operations made on
    /// older versions (far more than any real merge needs, some seconds'
    /// work), so that hostile bytes can't hold the importing thread for ever.
    static constexpr uint64_t MERGE_WORK = 1'000'000'000;
    uint64_t m_work_start = 0;
};

/// Cuts a change (and its operations) to start at counter `at`, inside it:
/// an insertion loses its first characters and starts that much further on,
/// a deletion keeps its start; the rest follows the part cut away.
void cut_change(Change& change, std::vector<Op>& ops, int32_t at);

} // namespace crdt
