// The document's history and its exchange with other copies: the change
// log, importing update and snapshot bytes (held back, cut, checked, undone
// on failure) and exporting them.
#include "crdt/document.hpp"

#include "crdt/envelope.hpp"
#include "crdt/log.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <limits>
#include <tuple>

namespace crdt {

using wendle_shared::ErrorKind;
using wendle_shared::fail;
using wendle_shared::Result;

// ----- history -----

Document::Stored const* Document::change_holding(ID id) const
{
    auto const log = m_logs.find(id.peer);
    if (log == m_logs.end())
        return nullptr;
    auto const& changes = log->second.changes;
    // The last change starting at or before the counter is the candidate, found as the one before
    // the first that starts later. With changes starting at 0 (5 counters) and 5 (3 counters),
    // counter 6 lands on the second. Counter 8 lands there too, but lies past its end and gives
    // null.
    auto const found = std::upper_bound(changes.begin(), changes.end(), id.counter,
        [](int32_t counter, Stored const& stored) { return counter < stored.change.counter; });
    if (found == changes.begin())
        return nullptr;
    Stored const& stored = *(found - 1);
    if (id.counter >= stored.change.counter + static_cast<int64_t>(stored.change.counters))
        return nullptr;
    return &stored;
}

// Times within a change rise by one with each counter, so a change at counter 10 and time 40 gives
// counter 12 the time 42. The lookup's result is used unchecked: the document must already hold
// the operation asked for.
int32_t Document::lamport_of(ID id) const
{
    Stored const* stored = change_holding(id);
    return stored->change.lamport + (id.counter - stored->change.counter);
}

// Each stored change already carries the other peers' versions it follows, so one step back per
// dependency is enough and the history isn't walked. A dependency at counter 4 adds what its
// change follows and raises its own peer to 5, as versions give the next counter. A dependency
// that isn't held adds nothing.
VersionVector Document::version_before(uint64_t peer, Change const& change) const
{
    VersionVector version;
    auto follow = [&](ID dep) {
        Stored const* stored = change_holding(dep);
        if (!stored)
            return;
        version.merge(*stored->others);
        if (dep.counter + 1 > version.get(dep.peer))
            version.set(dep.peer, dep.counter + 1);
    };
    if (change.depends_on_previous && change.counter > 0)
        follow({ peer, change.counter - 1 });
    for (ID dep : change.deps)
        follow(dep);
    return version;
}

void Document::store(uint64_t peer, Change change, std::vector<Op> ops, VersionVector const& before)
{
    PeerLog& log = m_logs[peer];
    VersionVector others = before;
    // The peer's own entry grows with each of its changes. With it zeroed, changes made one after
    // another without news from others have equal vectors and share one allocation.
    others.set(peer, 0);
    std::shared_ptr<VersionVector const> shared;
    if (!log.changes.empty() && *log.changes.back().others == others)
        shared = log.changes.back().others;
    else
        shared = std::make_shared<VersionVector const>(std::move(others));

    int32_t const end = change.counter + static_cast<int32_t>(change.counters);
    // The new change replaces the heads it directly follows: its peer's earlier one and those
    // named in its dependencies. A head made concurrently stays, so several can stand side by
    // side.
    m_frontiers.erase(std::remove_if(m_frontiers.begin(), m_frontiers.end(),
                          [&](ID head) {
                              if (head.peer == peer && head.counter < change.counter)
                                  return true;
                              return std::find(change.deps.begin(), change.deps.end(), head) != change.deps.end();
                          }),
        m_frontiers.end());
    ID const last { peer, end - 1 };
    // The position comes from a binary search, so the heads have to stay sorted; a plain append
    // would break the next search.
    m_frontiers.insert(std::lower_bound(m_frontiers.begin(), m_frontiers.end(), last), last);
    m_version.set(peer, end);
    m_next_lamport = std::max(m_next_lamport, change.lamport + static_cast<int32_t>(change.counters));

    // Taken before the operations are appended, so it is the index of this change's first one. The
    // change's operations run up to the next change's index, or to the end of the log, and undoing
    // cuts the log back to it.
    auto const first_op = static_cast<uint32_t>(log.ops.size());
    log.ops.insert(log.ops.end(), std::make_move_iterator(ops.begin()), std::make_move_iterator(ops.end()));
    log.changes.push_back({ std::move(change), first_op, std::move(shared) });
    if (m_journal)
        m_journal->push_back(Logged { peer });
}

// ----- importing -----

Result<void> Document::apply(Incoming const& incoming)
{
    Change const& change = incoming.change;
    uint64_t const peer = incoming.peer;
    VersionVector const before = version_before(peer, change);
    // Counts as a rule about what the change says it follows, not about what is held: a change at
    // counter 5 must reach its own counters 0 to 4 through its dependencies.
    if (change.counter > 0 && before.get(peer) < change.counter)
        return fail(ErrorKind::InvalidData, "a change doesn't follow its own peer's earlier changes");
    auto const follows_lamport = [&](ID dep) { return change.lamport > lamport_of(dep); };
    if (change.counter > 0 && !follows_lamport({ peer, change.counter - 1 }))
        return fail(ErrorKind::InvalidData, "a change's lamport time is behind a change it follows");
    for (ID dep : change.deps) {
        if (!follows_lamport(dep))
            return fail(ErrorKind::InvalidData, "a change's lamport time is behind a change it follows");
    }

    // The usual case: the change was made on exactly what is here, and its
    // positions are positions in the text as it is now.
    bool const current = before == m_version;
    VersionVector at = before;
    // The view keeps a pointer to `at`, so raising the peer's entry in the loop below also moves
    // what the view shows. When the change was made on the current text, no view is passed on and
    // the floor isn't worked out.
    Sequence::View const view { &at, current ? 0 : floor_of(before) };
    int32_t counter = change.counter;
    for (Op const& op : incoming.ops) {
        // The work is measured from where this import began and checked before each operation, so
        // the budget is shared by all changes of one import.
        if (m_sequence.view_work() - m_work_start > MERGE_WORK)
            return fail(ErrorKind::InvalidData, "the page's changes are too tangled with the ones here to merge");
        // Each operation sees the ones before it in its change.
        at.set(peer, counter);
        Sequence::View const* state = current ? nullptr : &view;
        ID const id { peer, counter };
        if (op.kind == ValueKind::Insert) {
            std::pair<Span*, uint32_t> left { nullptr, 0 };
            // An insertion is anchored to the character on its left: position 3 looks up the
            // character with index 2. Position 0 has no such character and passes a null span.
            if (op.position > 0)
                left = WENDLE_TRY(left_of(static_cast<uint64_t>(op.position) - 1, state));
            place(left.first, left.second, id, change.lamport + (counter - change.counter), op.text, op.length);
        } else {
            std::vector<Piece> const pieces
                = WENDLE_TRY(visible_run(static_cast<uint64_t>(op.position), op.length, state));
            // A deletion takes one counter and one lamport time per character, just as an
            // insertion does; the deleter given here is that of the first character.
            delete_pieces(pieces, Deleter { peer, counter, change.lamport + (counter - change.counter) });
        }
        counter += static_cast<int32_t>(op.length);
    }
    // Logged last, once every operation has fitted. A change that fails halfway has therefore
    // touched the sequence but not the log, version or heads, and undoing its journal entries is
    // enough.
    store(peer, change, incoming.ops, before);
    return {};
}

// Goes through the entries newest first, so each step meets the state its entry left. Only the log
// and the sequence are put back here; version, heads and lamport time are the caller's to restore.
void Document::undo(std::vector<Undo> const& entries)
{
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (auto const* logged = std::get_if<Logged>(&*entry)) {
            auto log = m_logs.find(logged->peer);
            log->second.ops.resize(log->second.changes.back().first_op);
            log->second.changes.pop_back();
            if (log->second.changes.empty())
                m_logs.erase(log);
            continue;
        }
        bool const inserted = std::holds_alternative<Inserted>(*entry);
        ID id = inserted ? std::get<Inserted>(*entry).id : std::get<Deleted>(*entry).id;
        uint32_t left = inserted ? std::get<Inserted>(*entry).length : std::get<Deleted>(*entry).length;
        int32_t offset = 0;
        // The characters of one entry may now be spread over several spans, or sit inside a larger
        // one, so they are found again by ID and cut out. For 10 characters from counter 20 and a
        // span covering 18 to 25, the first 2 are split off, 6 are handled, and the search goes on
        // at 26 for the other 4.
        while (left > 0) {
            Span* span = m_sequence.find(id);
            if (span->counter < id.counter)
                span = m_sequence.split(span, static_cast<uint32_t>(id.counter - span->counter));
            if (span->length > left)
                m_sequence.split(span, left);
            uint32_t const length = span->length;
            if (inserted) {
                m_sequence.remove(span);
            } else {
                // The entry holds the deleter of its first character; later pieces were deleted by
                // correspondingly later counters and times, so both move on by the characters
                // already handled.
                Deleter by = std::get<Deleted>(*entry).by;
                by.counter += offset;
                by.lamport += offset;
                m_sequence.remove_deleter(span, by);
            }
            offset += static_cast<int32_t>(length);
            id.counter += static_cast<int32_t>(length);
            left -= length;
        }
    }
}

Result<bool> Document::import_changes(std::vector<Incoming> incoming)
{
    // Copies taken before anything moves. A failure restores these whole, while the sequence and
    // the log, which aren't copied, are taken back through the journal.
    VersionVector const saved_version = m_version;
    Frontiers const saved_frontiers = m_frontiers;
    int32_t const saved_lamport = m_next_lamport;
    std::vector<Incoming> const saved_pending = m_pending;

    std::vector<Incoming> pool = std::move(m_pending);
    m_pending.clear();
    for (Incoming& held : pool)
        held.fresh = false;
    for (Incoming& change : incoming)
        pool.push_back(std::move(change));
    // The same change twice (sent again while waiting) is kept once.
    auto const key
        = [](Incoming const& change) { return std::tuple(change.peer, change.change.counter, change.change.counters); };
    std::stable_sort(pool.begin(), pool.end(), [&](auto const& a, auto const& b) { return key(a) < key(b); });
    std::vector<Incoming> unique;
    for (Incoming& change : pool) {
        if (!unique.empty() && key(unique.back()) == key(change)) {
            // A waiting change that is sent again counts as fresh. If it still can't be applied
            // the import reports itself incomplete, and if it doesn't fit the import fails.
            unique.back().fresh = unique.back().fresh || change.fresh;
            continue;
        }
        unique.push_back(std::move(change));
    }
    // Lamport order puts every change after the ones it follows.
    std::stable_sort(unique.begin(), unique.end(), [](Incoming const& a, Incoming const& b) {
        return std::tuple(a.change.lamport, a.peer, a.change.counter)
            < std::tuple(b.change.lamport, b.peer, b.change.counter);
    });

    std::vector<Undo> journal;
    m_journal = &journal;
    m_work_start = m_sequence.view_work();
    std::vector<char> done(unique.size(), 0);
    for (bool progress = true; progress;) {
        progress = false;
        for (size_t index = 0; index < unique.size(); ++index) {
            if (done[index])
                continue;
            Incoming const& change = unique[index];
            int32_t const held = m_version.get(change.peer);
            int64_t const end = static_cast<int64_t>(change.change.counter) + change.change.counters;
            // The version gives the next counter wanted from a peer. With 14 held, a change
            // covering 10 to 13 is already here, one starting at 15 leaves a gap and waits, and
            // one covering 10 to 17 is cut to start at 14.
            if (end <= held) {
                done[index] = 1;
                continue;
            }
            if (change.change.counter > held)
                continue;
            bool const ready = std::all_of(
                change.change.deps.begin(), change.change.deps.end(), [&](ID dep) { return m_version.includes(dep); });
            if (!ready)
                continue;
            Incoming cut;
            Incoming const* applying = &change;
            if (change.change.counter < held) {
                cut = change;
                cut_change(cut.change, cut.ops, held);
                applying = &cut;
            }
            // Marks where this change's entries begin, so that it can be taken back without
            // touching the changes applied before it.
            size_t const mark = journal.size();
            size_t const effects_mark = m_effects ? m_effects->size() : 0;
            auto applied = apply(*applying);
            done[index] = 1;
            if (applied) {
                progress = true;
                continue;
            }
            if (change.fresh) {
                // The whole journal goes, including earlier held changes that this import had
                // managed to apply; they return to waiting with the saved list. The journal is a
                // local, so the member pointer must be cleared before returning.
                undo(journal);
                m_journal = nullptr;
                m_version = saved_version;
                m_frontiers = saved_frontiers;
                m_next_lamport = saved_lamport;
                m_pending = saved_pending;
                return tl::unexpected(applied.error());
            }
            // A change held from an earlier import that turns out not to fit
            // can never apply: it is dropped, and what it did so far undone.
            undo(std::vector<Undo>(journal.begin() + static_cast<ptrdiff_t>(mark), journal.end()));
            journal.resize(mark);
            // The edits of the dropped change were never part of the final text; a follower given
            // them would drift from it.
            if (m_effects)
                m_effects->resize(effects_mark);
        }
    }
    m_journal = nullptr;
    bool complete = true;
    for (size_t index = 0; index < unique.size(); ++index) {
        if (done[index])
            continue;
        // Only changes from these bytes count. One still waiting from an earlier import stays in
        // the list but doesn't turn the answer to false.
        complete = complete && !unique[index].fresh;
        m_pending.push_back(std::move(unique[index]));
    }
    return complete;
}

namespace {

    /// Neighbouring effects joined: a run typed elsewhere arrives as one
    /// insertion, a run deleted as one deletion.
    std::vector<TextEdit> joined(std::vector<TextEdit> effects)
    {
        std::vector<TextEdit> out;
        uint64_t last_chars = 0;
        for (TextEdit& effect : effects) {
            // Positions count characters while the text is stored as UTF-8 bytes, so the length of
            // the last insertion is tracked apart from its byte size.
            uint64_t const chars = wendle_shared::utf8::count_chars(effect.inserted);
            if (!out.empty()) {
                TextEdit& last = out.back();
                // Typing "ab" at 5 and then "c" at 7 becomes "abc" at 5. After a pure deletion the
                // length is 0, so an insertion at the same position joins it as a replacement.
                if (effect.removed == 0 && last.position + last_chars == effect.position) {
                    last.inserted += effect.inserted;
                    last_chars += chars;
                    continue;
                }
                // Text slides left after a deletion, so deleting one character at 5 twice removes
                // two neighbours and is written as two removed at 5.
                if (effect.inserted.empty() && last.inserted.empty() && last.position == effect.position) {
                    last.removed += effect.removed;
                    continue;
                }
            }
            out.push_back(std::move(effect));
            last_chars = chars;
        }
        return out;
    }

} // namespace

Result<bool> Document::import(std::string_view bytes, std::vector<TextEdit>* effects)
{
    std::vector<TextEdit> seen;
    // Edits are gathered in a local list and handed over only on success. The pointer is cleared
    // on success and failure alike, as it would otherwise outlive the list.
    m_effects = effects ? &seen : nullptr;
    auto done = import(bytes);
    m_effects = nullptr;
    if (done && effects) {
        for (TextEdit& effect : joined(std::move(seen)))
            effects->push_back(std::move(effect));
    }
    return done;
}

Result<bool> Document::import(std::string_view bytes)
{
    // Open local edits become a change first. They then have a place in the version against which
    // incoming changes are compared, and stay even if the bytes turn out bad.
    commit();
    Envelope const envelope = WENDLE_TRY(open_envelope(bytes));
    std::vector<ChangeBlock> blocks;
    std::optional<Snapshot> snapshot;
    if (envelope.mode == Mode::Updates) {
        blocks = WENDLE_TRY(decode_updates(envelope.body));
    } else {
        snapshot = WENDLE_TRY(decode_snapshot(envelope.body));
        blocks = std::move(snapshot->blocks);
    }

    std::vector<Incoming> incoming;
    ContainerId const page_text = root_text();
    for (ChangeBlock& block : blocks) {
        for (Op const& op : block.ops) {
            if (!(block.containers[op.container] == page_text))
                return fail(ErrorKind::InvalidData, "the page's data changes something other than its text");
        }
        size_t next_op = 0;
        for (Change& change : block.changes) {
            Incoming item;
            item.peer = block.peer;
            uint32_t taken = 0;
            // A block keeps the operations of its changes in one run, and lengths tell where each
            // change ends: a change of 5 counters takes operations of 3 and 2. This needs the
            // lengths to add up to the changes' counters.
            while (taken < change.counters) {
                taken += block.ops[next_op].length;
                item.ops.push_back(std::move(block.ops[next_op++]));
            }
            item.change = std::move(change);
            incoming.push_back(std::move(item));
        }
    }
    bool const complete = WENDLE_TRY(import_changes(std::move(incoming)));

    // The texts can be compared only when the document holds exactly the snapshot's version; with
    // local changes or waiting ones they may rightly differ. The saved text is never loaded, as
    // the text comes from replaying the changes.
    if (snapshot && snapshot->state && m_pending.empty() && m_version == snapshot->version) {
        std::string const replayed = text();
        if (replayed != snapshot->state->text)
            report("a page's saved text differed from the text its history gives; the history's is kept");
    }
    return complete;
}

// ----- exporting -----

std::vector<ChangeBlock> Document::blocks_since(VersionVector const& since) const
{
    std::vector<ChangeBlock> blocks;
    for (auto const& [peer, log] : m_logs) {
        int32_t const from = std::max(0, since.get(peer));
        if (from >= m_version.get(peer))
            continue;
        // The start lies below the version held, so the change before the first later one contains
        // it. Asked from 12, with a change covering 10 to 19, that change is sent as its last 8
        // counters.
        auto const first = std::upper_bound(log.changes.begin(), log.changes.end(), from,
                               [](int32_t counter, Stored const& stored) { return counter < stored.change.counter; })
            - 1;
        ChangeBlock block;
        auto flush = [&] {
            if (block.changes.empty())
                return;
            blocks.push_back(std::move(block));
            block = ChangeBlock {};
        };
        for (auto stored = first; stored != log.changes.end(); ++stored) {
            Change change = stored->change;
            uint32_t const end_op
                = stored + 1 == log.changes.end() ? static_cast<uint32_t>(log.ops.size()) : (stored + 1)->first_op;
            std::vector<Op> ops(log.ops.begin() + stored->first_op, log.ops.begin() + end_op);
            if (change.counter < from)
                cut_change(change, ops, from);
            // Blocks are filled up to the limit without splitting a change, so a change with more
            // operations than the limit gets a block to itself.
            if (!block.changes.empty() && block.ops.size() + ops.size() > BLOCK_OPS_WRITTEN)
                flush();
            if (block.changes.empty()) {
                block.peer = peer;
                block.containers = { root_text() };
            }
            block.changes.push_back(std::move(change));
            block.ops.insert(block.ops.end(), std::make_move_iterator(ops.begin()), std::make_move_iterator(ops.end()));
        }
        flush();
    }
    return blocks;
}

std::string Document::export_updates(VersionVector const& since)
{
    commit();
    return encode_updates(blocks_since(since));
}

TextState Document::state() const
{
    TextState state;
    struct Row {
        uint64_t peer;
        int32_t counter;
        int32_t lamport;
        uint32_t length;
    };
    std::vector<Row> rows;
    for (Span const* span = m_sequence.first(); span; span = span->next) {
        if (!span->visible())
            continue;
        state.text += span->text;
        if (!rows.empty()) {
            Row& last = rows.back();
            // Neighbouring visible spans join when both counter and time run on: a row at counter
            // 4, time 9 and length 3 takes in a span at counter 7, time 12. The difference of time
            // and counter is then the same across a row.
            if (last.peer == span->peer && static_cast<int64_t>(last.counter) + last.length == span->counter
                && static_cast<int64_t>(last.lamport) + last.length == span->lamport) {
                last.length += span->length;
                continue;
            }
        }
        rows.push_back({ span->peer, span->counter, span->lamport, span->length });
    }
    for (Row const& row : rows)
        state.peers.push_back(row.peer);
    std::sort(state.peers.begin(), state.peers.end());
    state.peers.erase(std::unique(state.peers.begin(), state.peers.end()), state.peers.end());
    for (Row const& row : rows) {
        // Spans name their peer by its index in the sorted table, so the table must be finished
        // before this loop starts.
        auto const index = std::lower_bound(state.peers.begin(), state.peers.end(), row.peer) - state.peers.begin();
        state.spans.push_back(
            { static_cast<uint32_t>(index), row.counter, row.lamport - row.counter, static_cast<int32_t>(row.length) });
    }
    return state;
}

Result<std::string> Document::export_snapshot()
{
    // Done first so that the blocks, version, heads and state written below all describe the same
    // moment.
    commit();
    Snapshot snapshot;
    snapshot.blocks = blocks_since({});
    snapshot.version = m_version;
    snapshot.frontiers = m_frontiers;
    snapshot.state = state();
    return encode_snapshot(snapshot);
}

} // namespace crdt
