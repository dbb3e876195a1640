/*
 * Keeps a board's history as whole copies and tells readers what changed. Every change, undo and
 * redo raises `version` and records what it touched under that number. A reader passes the version
 * it last saw to touched_since; undo and redo swap the whole board, so they count as touching
 * everything.
 */
#include "wendle_core/board/board_doc.hpp"

#include <algorithm>
#include <utility>

namespace wendle_core::board {

// The copy is taken before the caller edits through the returned reference. A merged change adds
// none, so one undo takes it back together with the step before.
Board& BoardDoc::change(Merge merge, Touched touched)
{
    if (merge == Merge::No || undo.empty()) {
        undo.push_back(board);
        if (undo.size() > UNDO_LIMIT)
            undo.pop_front();
    }
    redo.clear();
    ++version;
    record(std::move(touched));
    return board;
}

bool BoardDoc::undo_last()
{
    if (undo.empty())
        return false;
    redo.push_back(std::exchange(board, std::move(undo.back())));
    undo.pop_back();
    ++version;
    record(Touched::all());
    return true;
}

bool BoardDoc::redo_last()
{
    if (redo.empty())
        return false;
    undo.push_back(std::exchange(board, std::move(redo.back())));
    redo.pop_back();
    ++version;
    record(Touched::all());
    return true;
}

void BoardDoc::record(Touched touched)
{
    // Only what came after the last change touching everything is worth keeping.
    if (touched.everything)
        m_touched.clear();
    m_touched.emplace_back(version, std::move(touched));
    if (m_touched.size() > TOUCHED_LIMIT)
        m_touched.pop_front();
}

Touched BoardDoc::touched_since(uint64_t seen) const
{
    Touched joined;
    if (seen >= version)
        return joined;
    // Every version after `seen` must be in the record, or some change is unknown.
    auto first = std::ranges::find_if(m_touched, [&](auto const& entry) { return entry.first > seen; });
    // With `seen` 5, the first later entry must be 6; if it is 7, change 6 is no longer recorded.
    if (first == m_touched.end() || first->first != seen + 1)
        return Touched::all();
    for (auto it = first; it != m_touched.end(); ++it) {
        Touched const& one = it->second;
        if (one.everything)
            return Touched::all();
        joined.cards.insert(joined.cards.end(), one.cards.begin(), one.cards.end());
        joined.connections.insert(joined.connections.end(), one.connections.begin(), one.connections.end());
    }
    // unique drops only neighbouring repeats, hence the sort.
    std::ranges::sort(joined.cards);
    joined.cards.erase(std::ranges::unique(joined.cards).begin(), joined.cards.end());
    std::ranges::sort(joined.connections);
    joined.connections.erase(std::ranges::unique(joined.connections).begin(), joined.connections.end());
    return joined;
}

} // namespace wendle_core::board
