#pragma once

#include "wendle_core/board/board.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace wendle_core::board {

enum class Merge { No, Yes };

/// A board open for editing, with whole-board snapshots for undo and redo.
/// Every edit calls `change` first.
struct BoardDoc {
    static constexpr size_t UNDO_LIMIT = 200;

    Board board;
    /// Snapshots taken before changes, oldest first; at most UNDO_LIMIT.
    std::deque<Board> undo;
    /// Snapshots of undone states, the most recently undone last.
    std::deque<Board> redo;
    /// Rises by one with every change, undo and redo.
    uint64_t version = 0;

    /// Records the state before an edit and gives the board to change. With
    /// Merge::Yes and a snapshot already taken, the edit joins the step on top
    /// (a gesture under way undoes as one step). Clears `redo` either way.
    Board& change(Merge merge);

    /// Goes back to the last snapshot; false when there is none.
    bool undo_last();
    /// Goes forward to the last undone state; false when there is none.
    bool redo_last();
};

} // namespace wendle_core::board
