#pragma once

#include "wendle_core/board/board.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace wendle_core::board {

enum class Merge { No, Yes };

/// What an edit changes: the cards and connections it changes in place, by
/// id; or everything, for an edit that adds, removes or reorders cards or
/// connections or puts a whole board in.
struct Touched {
    std::vector<std::string> cards;
    std::vector<std::string> connections;
    bool everything = false;

    static Touched all() { return Touched { {}, {}, true }; }
    static Touched of_cards(std::vector<std::string> ids) { return Touched { std::move(ids), {}, false }; }
    static Touched of_card(std::string id) { return of_cards({ std::move(id) }); }
    static Touched of_connection(std::string id) { return Touched { {}, { std::move(id) }, false }; }
    bool operator==(Touched const&) const = default;
};

/// A board open for editing, with whole-board snapshots for undo and redo.
/// Every edit calls `change` first.
struct BoardDoc {
    static constexpr size_t UNDO_LIMIT = 200;
    /// Changes whose touched ids stay known; a view further behind redoes all.
    static constexpr size_t TOUCHED_LIMIT = 64;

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
    /// `touched` says what the edit is about to change, so that views redo
    /// only that; an edit reaching further than it says leaves views stale.
    Board& change(Merge merge, Touched touched);

    /// Goes back to the last snapshot; false when there is none.
    bool undo_last();
    /// Goes forward to the last undone state; false when there is none.
    bool redo_last();

    /// What every change after `seen` touched, joined; everything when one
    /// of them touched everything or `seen` lies before the kept record.
    Touched touched_since(uint64_t seen) const;

private:
    void record(Touched touched);

    /// The touched ids of the latest changes, by the version each made.
    std::deque<std::pair<uint64_t, Touched>> m_touched;
};

} // namespace wendle_core::board
