#include "wendle_core/board/board.hpp"

#include "wendle_core/vault/names.hpp"

namespace wendle_core::board {

bool is_board(std::filesystem::path const& path)
{
    return vault::has_extension(path, "canvas");
}

} // namespace wendle_core::board
