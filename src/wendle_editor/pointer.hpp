#pragma once
// The pointer in the text: multi-click counting, drag-selection units and the
// wheel's sideways step. The editor counts its own double and triple presses
// (slower and wider than the toolkit's), since a triple press selecting a
// line is something people do deliberately and slowly.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "gui/math.hpp"

namespace rope {
class Rope;
} // namespace rope

namespace wendle_editor {

inline constexpr double MULTI_CLICK_SECONDS = 0.4;
/// Presses count together while strictly nearer than this to the last one.
inline constexpr float MULTI_CLICK_DISTANCE = 5.0f;
/// The share of the distance past the view's edge a drag scrolls each frame.
inline constexpr float DRAG_SCROLL_RATE = 0.3f;

enum class DragUnit : std::uint8_t { Char, Word, Line, TableBar };

/// A drag-selection: what it extends by and what it started from. A word or
/// line drag keeps its first word or line selected whichever way it goes.
/// A table bar drag holds the table's first line in `anchor_start`.
struct DragState {
    DragUnit unit = DragUnit::Char;
    float grab = 0.0f;
    std::size_t anchor_start = 0;
    std::size_t anchor_end = 0;
    bool operator==(DragState const&) const = default;
};

/// The last press in the text.
struct LastClick {
    double time = 0.0;
    gui::Pos2 at {};
    /// 1 to 3; 0 before any press.
    std::uint32_t count = 0;
    /// The pointer went further than the toolkit's click distance since.
    bool moved = false;
};

/// How many presses a press at `at` and time `now` makes with `last`: 1, 2,
/// 3, then 1 again.
std::uint32_t click_count(LastClick const& last, double now, gui::Pos2 at);

/// The wheel's sideways amount: `hx` when there is one, else `vy` with
/// Shift held or over a table's scroll bar, else 0. It never takes `vy`
/// away from the vertical scroll.
float sideways_wheel(float hx, float vy, bool shift, bool on_table_bar);

/// The selection (anchor, head) of a drag by `unit` to `q` in `text`.
std::pair<std::size_t, std::size_t> drag_extent(rope::Rope const& text, DragState const& drag, std::size_t q);

} // namespace wendle_editor
