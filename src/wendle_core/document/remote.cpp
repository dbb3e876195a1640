#include "wendle_core/document/document.hpp"

#include "wendle_fs/fs.hpp"

#include <algorithm>
#include <iterator>
#include <numeric>

namespace wendle_core::document {

namespace {

    using wendle_shared::ErrorKind;
    using wendle_shared::fail;

    /// Like `map_position`, but a position where text is inserted stays
    /// before it: how the end of a range moves.
    size_t map_end(size_t at, std::vector<Change> const& changes)
    {
        return map_back(at, at, changes).first;
    }

    bool is_insertion(Change const& change)
    {
        return change.from == change.to;
    }

    /// Whether a remote change cuts into what a transaction's inverse change
    /// would restore or remove, so that undoing it could no longer give back
    /// the text it took.
    bool meets(Change const& remote, Change const& inverse)
    {
        if (is_insertion(remote))
            return inverse.from < remote.from && remote.from < inverse.to;
        if (is_insertion(inverse))
            return remote.from < inverse.from && inverse.from < remote.to;
        return inverse.from < remote.to && remote.from < inverse.to;
    }

    bool conflicts(std::vector<Change> const& remote, std::vector<Change> const& inverse)
    {
        return std::any_of(remote.begin(), remote.end(), [&](Change const& r) {
            return std::any_of(inverse.begin(), inverse.end(), [&](Change const& c) { return meets(r, c); });
        });
    }

    /// Whether two change lists of one text reach the same place, edges
    /// and insertion points included.
    bool touches(std::vector<Change> const& a, std::vector<Change> const& b)
    {
        return std::any_of(a.begin(), a.end(), [&](Change const& x) {
            return std::any_of(b.begin(), b.end(), [&](Change const& y) { return x.from <= y.to && y.from <= x.to; });
        });
    }

    /// The byte where char `chars` of valid UTF-8 text starts.
    size_t byte_of_char(std::string const& text, size_t chars)
    {
        size_t at = 0;
        for (; at < text.size(); ++at) {
            if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && chars-- == 0)
                break;
        }
        return at;
    }

    /// A typing step's transaction whose one change put in a run of typed
    /// text, split where remote insertions land inside that run, into
    /// transactions applied one after the other. Typing keeps a run as one
    /// change, yet text put between two typed characters cuts into no key's
    /// own step, so after the split it cuts into none either.
    std::vector<Transaction> split_at_insertions(Transaction const& txn, std::vector<Change> const& remote)
    {
        if (txn.changes.size() != 1 || txn.inverse.size() != 1)
            return {};
        Change const& put = txn.inverse.front();
        std::vector<size_t> cuts;
        for (Change const& r : remote) {
            if (r.from == r.to && put.from < r.from && r.from < put.to)
                cuts.push_back(r.from - put.from);
        }
        if (cuts.empty())
            return {};
        std::sort(cuts.begin(), cuts.end());
        std::string const& typed = txn.changes.front().text;
        std::vector<Transaction> pieces;
        size_t done = 0;
        cuts.push_back(put.to - put.from);
        for (size_t cut : cuts) {
            if (cut == done)
                continue;
            size_t const from_byte = byte_of_char(typed, done);
            std::string text = typed.substr(from_byte, byte_of_char(typed, cut) - from_byte);
            size_t const at = put.from + done;
            bool const first = pieces.empty();
            // The first piece takes out what the change replaced; the rest
            // only insert after it.
            Change change { std::move(text), first ? txn.changes.front().from : at,
                first ? txn.changes.front().to : at };
            Change inverse { first ? put.text : std::string(), at, put.from + cut };
            pieces.push_back(Transaction { { std::move(change) }, { std::move(inverse) } });
            done = cut;
        }
        return pieces;
    }

    std::string describe(wendle_fs::LiveEdit const& edit, size_t index)
    {
        return "edit " + std::to_string(index + 1) + " (" + std::to_string(edit.from) + ".." + std::to_string(edit.to)
            + ")";
    }

    /// The edits that change something, sorted, as changes; a batch that
    /// does not fit the text is refused whole, since it comes from elsewhere.
    wendle_shared::Result<std::vector<Change>> sorted_changes(
        std::vector<wendle_fs::LiveEdit> const& edits, size_t length)
    {
        std::vector<size_t> order;
        for (size_t i = 0; i < edits.size(); ++i) {
            wendle_fs::LiveEdit const& edit = edits[i];
            if (edit.from >= edit.to && edit.text.empty())
                continue;
            if (edit.from > edit.to)
                return fail(ErrorKind::InvalidInput,
                    "the remote edits don't fit this note: " + describe(edit, i) + " ends before it starts");
            if (edit.to > length)
                return fail(ErrorKind::InvalidInput,
                    "the remote edits don't fit this note: " + describe(edit, i) + " reaches past its end ("
                        + std::to_string(length) + " chars)");
            order.push_back(i);
        }
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return std::pair { edits[a].from, edits[a].to } < std::pair { edits[b].from, edits[b].to };
        });
        std::vector<Change> changes;
        changes.reserve(order.size());
        for (size_t k = 0; k < order.size(); ++k) {
            wendle_fs::LiveEdit const& edit = edits[order[k]];
            if (k > 0 && edit.from < edits[order[k - 1]].to)
                return fail(ErrorKind::InvalidInput,
                    "the remote edits don't fit this note: " + describe(edit, order[k]) + " overlaps "
                        + describe(edits[order[k - 1]], order[k - 1]));
            changes.push_back(Change { edit.text, edit.from, edit.to });
        }
        return changes;
    }

    void map_all(std::vector<Selection>& selections, std::vector<Change> const& changes)
    {
        for (Selection& selection : selections)
            selection = map_selection(selection, changes);
    }

} // namespace

wendle_shared::Result<void> Document::apply_remote(std::vector<wendle_fs::LiveEdit> const& edits)
{
    std::vector<Change> remote = WENDLE_TRY(sorted_changes(edits, m_text.len_chars()));
    if (remote.empty())
        return wendle_shared::ok();

    map_all(m_selections, remote);
    std::vector<Change> discarded;
    m_remote = true;
    apply_unchecked(remote, discarded);
    m_remote = false;
    normalize();
    m_redo.clear();
    m_join_next = false;
    carry_undo(std::move(remote));
    return wendle_shared::ok();
}

wendle_shared::Result<void> Document::apply_aside(std::vector<Change> changes)
{
    WENDLE_TRY(check_changes(changes, m_text.len_chars()));
    std::erase_if(changes, [](Change const& change) { return change.from == change.to && change.text.empty(); });
    if (changes.empty())
        return wendle_shared::ok();

    map_all(m_selections, changes);
    std::vector<Change> discarded;
    apply_unchecked(changes, discarded);
    normalize();
    carry_redo(changes);
    carry_undo(std::move(changes));
    return wendle_shared::ok();
}

void Document::carry_undo(std::vector<Change> remote)
{
    // Carry every undo step over the edit, newest first, taking the edit
    // back through each transaction on the way. A step whose changes the
    // edit cuts into can no longer be undone, nor can anything before it.
    std::vector<HistoryEntry> steps = m_undo.entries();
    for (size_t index = steps.size(); index-- > 0;) {
        HistoryEntry& entry = steps[index];
        map_all(entry.after, remote);
        for (size_t at = entry.txns.size(); at-- > 0;) {
            std::vector<Transaction> pieces;
            if (entry.kind == EditKind::Insert)
                pieces = split_at_insertions(entry.txns[at], remote);
            if (!pieces.empty()) {
                size_t const added = pieces.size() - 1;
                entry.txns[at] = std::move(pieces.front());
                entry.txns.insert(entry.txns.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                    std::make_move_iterator(pieces.begin() + 1), std::make_move_iterator(pieces.end()));
                at += added;
            }
            Transaction* const txn = &entry.txns[at];
            if (conflicts(remote, txn->inverse)) {
                steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(index) + 1);
                m_undo_bytes = std::accumulate(steps.begin(), steps.end(), size_t { 0 },
                    [](size_t sum, HistoryEntry const& kept) { return sum + text_bytes(kept.txns); });
                m_undo.assign(std::move(steps));
                return;
            }
            std::vector<Change> earlier = carry_history(remote, txn->inverse);
            for (Change& change : txn->inverse) {
                size_t const from = map_position(change.from, remote);
                size_t const to = is_insertion(change) ? from : map_end(change.to, remote);
                change.from = from;
                change.to = to;
            }
            remote = std::move(earlier);
        }
        map_all(entry.before, remote);
    }
    m_undo.assign(std::move(steps));
}

void Document::carry_redo(std::vector<Change> edit)
{
    // Forward through the steps in the order they would be redone: each
    // transaction's changes move over the edit, and the edit over them. A
    // step that touches the edit, even at its edge, goes with every step
    // redone after it: which of two texts put at one place comes first is
    // not known.
    std::vector<HistoryEntry> steps = m_redo.entries();
    for (size_t index = steps.size(); index-- > 0;) {
        HistoryEntry& entry = steps[index];
        map_all(entry.before, edit);
        for (Transaction& txn : entry.txns) {
            if (touches(edit, txn.changes)) {
                steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(index) + 1);
                m_redo.assign(std::move(steps));
                return;
            }
            std::vector<Change> later = carry_history(edit, txn.changes);
            txn.changes = carry_history(txn.changes, edit);
            txn.inverse = carry_history(txn.inverse, later);
            edit = std::move(later);
        }
        map_all(entry.after, edit);
    }
    m_redo.assign(std::move(steps));
}

} // namespace wendle_core::document
