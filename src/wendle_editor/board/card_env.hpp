#pragma once

// What the note editor inside a card is lent, shared by the cards that show
// a text and the card being written.

#include <filesystem>
#include <optional>

#include "wendle_editor/board/view.hpp"
#include "wendle_editor/editor.hpp"

namespace wendle_editor::board {

/// The board's services for a card's editor at `font` points, read-only
/// unless the card is being written.
EditorEnv card_env(
    BoardContext const& context, std::optional<std::filesystem::path> folder, float font, bool written, bool keys_free);

} // namespace wendle_editor::board
