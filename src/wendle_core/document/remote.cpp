#include "wendle_core/document/document.hpp"

#include "wendle_fs/fs.hpp"

#include <algorithm>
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
    for (size_t index = m_undo.size(); index-- > 0;) {
        HistoryEntry& entry = m_undo[index];
        map_all(entry.after, remote);
        for (auto txn = entry.txns.rbegin(); txn != entry.txns.rend(); ++txn) {
            if (conflicts(remote, txn->inverse)) {
                m_undo.erase(m_undo.begin(), m_undo.begin() + static_cast<std::ptrdiff_t>(index) + 1);
                m_undo_bytes = std::accumulate(m_undo.begin(), m_undo.end(), size_t { 0 },
                    [](size_t sum, HistoryEntry const& kept) { return sum + text_bytes(kept.txns); });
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
}

void Document::carry_redo(std::vector<Change> edit)
{
    // Forward through the steps in the order they would be redone: each
    // transaction's changes move over the edit, and the edit over them. A
    // step that touches the edit, even at its edge, goes with every step
    // redone after it: which of two texts put at one place comes first is
    // not known.
    for (size_t index = m_redo.size(); index-- > 0;) {
        HistoryEntry& entry = m_redo[index];
        map_all(entry.before, edit);
        for (Transaction& txn : entry.txns) {
            if (touches(edit, txn.changes)) {
                m_redo.erase(m_redo.begin(), m_redo.begin() + static_cast<std::ptrdiff_t>(index) + 1);
                return;
            }
            std::vector<Change> later = carry_history(edit, txn.changes);
            txn.changes = carry_history(txn.changes, edit);
            txn.inverse = carry_history(txn.inverse, later);
            edit = std::move(later);
        }
        map_all(entry.after, edit);
    }
}

} // namespace wendle_core::document
