#pragma once

// Keyboard picking in a list with a highlighted row: the arrows move the
// highlight, Enter picks it and Escape cancels. The command palette and the
// tab list share it so they agree on edges and on which keys they take.

#include <cstddef>

#include "gui/context.hpp"

namespace wendle_ui::widgets {

struct Picking {
    /// The highlighted row after this frame's keys.
    std::size_t index = 0;
    /// The highlight moved to another row.
    bool moved = false;
    /// Up or Down was pressed, whether or not the highlight could move.
    bool navigated = false;
    /// Enter was pressed.
    bool picked = false;
    /// Escape was pressed.
    bool cancelled = false;
};

/// Takes this frame's modifier-less presses of Up, Down, Enter and Escape (so
/// later widgets don't see them) and applies them to `current` in a list of
/// `count` rows. Nothing wraps; Down wins over Up in the same frame; an index
/// past a shrunk list is pulled back to the last row first.
Picking picking(gui::Context& ctx, std::size_t current, std::size_t count);

} // namespace wendle_ui::widgets
