#include "wendle_core/board/board_doc.hpp"

#include <utility>

namespace wendle_core::board {

Board& BoardDoc::change(Merge merge)
{
    if (merge == Merge::No || undo.empty()) {
        undo.push_back(board);
        if (undo.size() > UNDO_LIMIT)
            undo.pop_front();
    }
    redo.clear();
    ++version;
    return board;
}

bool BoardDoc::undo_last()
{
    if (undo.empty())
        return false;
    redo.push_back(std::exchange(board, std::move(undo.back())));
    undo.pop_back();
    ++version;
    return true;
}

bool BoardDoc::redo_last()
{
    if (redo.empty())
        return false;
    undo.push_back(std::exchange(board, std::move(redo.back())));
    redo.pop_back();
    ++version;
    return true;
}

} // namespace wendle_core::board
