#pragma once
// Small painting pieces that screens share: a drag grip, a resize handle on
// a panel's edge, rounded corners over square content, a column region with
// floating scroll bars, a glow under a card's top edge and a wavy underline.

#include <vector>

#include "gui/painter.hpp"
#include "gui/ui.hpp"

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_ui::widgets {

/// The six-dot grip of a table row or column: three across when `across`,
/// else three down; `hot` while the pointer is on it.
void paint_grip(gui::Painter& painter, theme::Theme const& theme, gui::Rect const& rect, bool hot, bool across);

/// An invisible handle 6 points wide centred on `x`, from `top` to `bottom`,
/// that shows a line and the east-west cursor while hovered or dragged. The
/// caller moves its edge by the response's drag.
gui::Response edge_handle(gui::ui::Ui& ui, gui::Id id, theme::Theme const& theme, float x, float top, float bottom);

/// Paints `color` over the four corners of `rect` outside a radius `radius`,
/// and a 1-point outline that smooths the arcs.
void round_corners(gui::Painter& painter, gui::Rect const& rect, gui::Color32 color, float radius);

/// A child of `ui` over `rect`, top-down and left-aligned, clipped to `clip`,
/// `gap` points between items, with floating scroll bars.
gui::ui::Ui column(gui::ui::Ui& ui, gui::Rect const& rect, gui::Rect const& clip, float gap);

/// A glow fading down from the top edge of a card of corner radius `radius`.
void top_glow(gui::Painter& painter, gui::Rect const& rect, gui::Color32 color, float radius);

/// The points of a wavy underline from `x0` to `x1` at `y`, 2.5 points apart,
/// 1.2 above and below; one point when `x1` is not past `x0`.
std::vector<gui::Pos2> wavy(float x0, float x1, float y);

/// A checkbox in `box` whose check is `progress` (0 to 1) of the way in: at 0
/// only the outline in `border`, at 1 an accent box with its tick.
void paint_checkbox(
    gui::Painter& painter, theme::Theme const& theme, gui::Rect const& box, gui::Color32 border, float progress);

} // namespace wendle_ui::widgets
