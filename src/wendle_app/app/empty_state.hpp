#pragma once

// What a window with no tab open shows: the mark with the greeting, then four
// rows that fade in one after the other and run their commands. The places
// and the timing are pure functions of the area and the seconds since the
// window became empty, so a frame at a given time always looks the same.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "gui/math.hpp"
#include "wendle_app/app/chrome.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/keymap.hpp"

namespace wendle_app::app::empty_state {

struct Row {
    wendle_ui::keymap::Command command;
    wendle_ui::icons::Icon icon;
};

inline constexpr std::array<Row, 4> ROWS { {
    { wendle_ui::keymap::Command::NewNote, wendle_ui::icons::Icon::NewNote },
    { wendle_ui::keymap::Command::OpenToday, wendle_ui::icons::Icon::Calendar },
    { wendle_ui::keymap::Command::QuickOpen, wendle_ui::icons::Icon::Search },
    { wendle_ui::keymap::Command::Settings, wendle_ui::icons::Icon::Settings },
} };

/// While the drawing still moves, the window is asked to draw again.
inline constexpr double MOVING_UNTIL = 5.23;
inline constexpr float ROW_WIDTH = 300.0f;
inline constexpr float ROW_HEIGHT = 34.0f;
inline constexpr float ROW_STEP = 36.0f;
/// How far below its place a row starts while it fades in.
inline constexpr float SLIDE = 10.0f;
/// Rows more transparent than this don't take clicks yet.
inline constexpr float CLICKABLE = 0.5f;

/// The mark's box: 0.42 of the area's width kept within 220 and 380, 0.42 of
/// that high, centred 64 above the area's middle.
gui::Rect mark_box(gui::Rect const& area);

/// Row `index`'s progress at `t`: 2 × (t − 4.45 − 0.07 × index), within 0..1.
float progress(std::size_t index, double t);
/// How far a row of that progress has come in: 1 − (1 − g)³.
float appearance(float progress);

/// One row as it is drawn at a moment.
struct Shown {
    gui::Rect rect;
    /// Its opacity.
    float shown = 0.0f;
};

/// The rows drawn at `t`, in order: those whose progress is above zero, up
/// to the first that hasn't started; each `SLIDE` × (1 − shown) below its
/// resting place, which is the mark's bottom + 34 + 36 × its index.
struct Rows {
    std::array<Shown, ROWS.size()> rows {};
    std::size_t count = 0;
};
Rows rows_at(gui::Rect const& area, double t);

/// A row's shortcut as key caps, split again only when the binding changes.
struct Keys {
    HintSlot slot;
    std::vector<std::string> caps;
};

} // namespace wendle_app::app::empty_state
