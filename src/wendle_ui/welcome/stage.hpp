#pragma once
// What a slide's stage is painted with: the frame's UI (for its text cache),
// a painter already clipped to the stage, the theme and fonts, the stage's
// rectangle and the slide's time in seconds.

#include "gui/math.hpp"

namespace gui::painter {
class Painter;
} // namespace gui::painter
namespace gui::ui {
class Ui;
} // namespace gui::ui
namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme
namespace wendle_ui::fonts {
class FontSet;
} // namespace wendle_ui::fonts

namespace wendle_ui::welcome {

/// The shape of every stage painter.
using StagePainter = void(gui::ui::Ui& ui, gui::painter::Painter const& painter, theme::Theme const& theme,
    fonts::FontSet const& fonts, gui::math::Rect const& s, double t);

} // namespace wendle_ui::welcome
