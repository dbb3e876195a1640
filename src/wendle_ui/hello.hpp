#pragma once
// The greeting of the welcome tour and of an empty window: the word hello
// handwritten in one slanted stroke, then the ink taken back from its start
// while the user's greeting drops in letter by letter where the ink leaves,
// and a caret that blinks and fades. A pure function of the time given, so
// the caller owns playback and a screenshot at a chosen time is always the
// same picture.

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "gui/math.hpp"
#include "gui/painter.hpp"

namespace gui::ui {
class Ui;
} // namespace gui::ui
namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme
namespace wendle_ui::fonts {
class FontSet;
} // namespace wendle_ui::fonts

namespace wendle_ui::hello {

/// Seconds until only the greeting is left; every frame from then on is the
/// same.
inline constexpr double SETTLED = 4.9;

/// The stroke prepared for drawing.
struct Traced {
    /// Smoothed and slanted.
    std::vector<gui::Pos2> points;
    /// Length along the stroke up to each point.
    std::vector<float> lengths;
    /// The largest x up to each point: never decreases.
    std::vector<float> reach;
    gui::Pos2 min;
    gui::Pos2 max;
};

/// The word's control points, in writing order, on a baseline at y = 200.
std::span<gui::Pos2 const> control_points();

/// Smooths `points` at 16 samples a segment, slants them and measures them.
Traced trace(std::span<gui::Pos2 const> points);

/// The traced word, made once for the process.
Traced const& traced();

/// The stroke's colour at x within `rect`: `accent` on the left to `link` on
/// the right, times `fade` in all four channels.
std::function<gui::Color32(float)> stroke(gui::Rect const& rect, gui::Color32 accent, gui::Color32 link, float fade);

/// The text shown: `greeting` trimmed of white space, or "wendle" when that
/// leaves nothing.
std::string_view shown_greeting(std::string_view greeting);

/// Paints the frame at `t` seconds into `rect`.
void paint(gui::ui::Ui const& ui, gui::Painter& painter, fonts::FontSet const& fonts, theme::Theme const& theme,
    gui::Rect const& rect, std::string_view greeting, double t);

} // namespace wendle_ui::hello
