#pragma once

// Boards and drawings of a vault as pictures for notes that embed them.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wendle_fs {
class Fs;
} // namespace wendle_fs
namespace wendle_core::board {
struct Board;
} // namespace wendle_core::board

namespace wendle_editor::board::export_ {

/// The board or drawing at vault path `path` as SVG text; none when it can't
/// be drawn. Nothing draws them yet, so every embed shows its placeholder.
std::optional<std::string> embedded(wendle_fs::Fs const& fs, std::string_view path);

/// The board as JSON Canvas text. With `only` empty, the whole board;
/// otherwise just the cards listed (in board order), the connections running
/// between two of them, and every other key of the board.
std::string json(wendle_core::board::Board const& board, std::span<std::string const> only);

} // namespace wendle_editor::board::export_
