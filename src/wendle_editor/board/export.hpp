#pragma once

// Boards and drawings of a vault as pictures for notes that embed them.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wendle_fs {
class Fs;
namespace path {
    class VPath;
} // namespace path
using path::VPath;
} // namespace wendle_fs
namespace wendle_core::board {
struct Board;
} // namespace wendle_core::board

namespace wendle_editor::board::export_ {

/// The board at vault path `path` as SVG text in the dark or light look;
/// none when it can't be drawn. Nothing draws boards yet, so every embed
/// shows its placeholder.
std::optional<std::string> embedded(wendle_fs::Fs const& fs, wendle_fs::VPath const& path, bool dark);

/// The board as JSON Canvas text. With `only` empty, the whole board;
/// otherwise just the cards listed (in board order), the connections running
/// between two of them, and every other key of the board.
std::string json(wendle_core::board::Board const& board, std::span<std::string const> only);

} // namespace wendle_editor::board::export_
