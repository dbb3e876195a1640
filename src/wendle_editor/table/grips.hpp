#pragma once
// The controls drawn beside a table in view: a sideways scroll bar under a
// table wider than the text column, grips asking for the table menu, and
// strips that add a row or a column. They are derived from the frame's laid
// out lines alone; only the tables' scroll offsets outlive a frame.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "gui/math.hpp"
#include "wendle_editor/layout/tables.hpp"
#include "wendle_editor/table/cell_text.hpp"

namespace wendle_editor::table {

/// What an editor keeps of its tables between frames: the measured tables
/// it shares with each frame's layouter, and the sideways scroll of the
/// wide ones.
struct Kept {
    /// Measured tables, shared with each frame's layouter.
    std::shared_ptr<layout::TableCache> cache = std::make_shared<layout::TableCache>();
    /// Horizontal scroll of wide tables, by their first line.
    std::map<std::size_t, float> scroll;
    /// Advanced whenever `scroll` changes: the lines in view are laid out again.
    std::uint64_t scroll_rev = 0;
};

/// A table's sideways scroll bar.
struct Bar {
    gui::Rect track;
    gui::Rect thumb;
    /// The table's first line.
    std::uint64_t table = 0;
    float max_scroll = 0.0f;
    bool operator==(Bar const&) const = default;
};

/// A control beside a table and the cell it acts on.
struct Grip {
    enum class Kind : std::uint8_t { Row, Column, AddRow, AddColumn };
    Kind kind = Kind::Row;
    CellPos cell;
    bool operator==(Grip const&) const = default;
};

/// How far from a bar's track the pointer still counts as on it.
inline constexpr float BAR_REACH = 5.0f;
/// How far around a grip's rectangle the pointer still counts as on it.
inline constexpr float GRIP_REACH = 2.0f;
/// A thumb never gets narrower than this.
inline constexpr float MIN_THUMB = 32.0f;

/// Whether `at` is on the bar: within its track across, and within
/// `BAR_REACH` above or below it.
bool on_bar(Bar const& bar, gui::Pos2 at);

/// The grab offset a press at `x` on a bar gives: the distance from the
/// thumb's left on the thumb, else half the thumb, which centres it there.
float bar_grab(Bar const& bar, float x);

} // namespace wendle_editor::table
