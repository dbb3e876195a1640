#pragma once
// The "Formatted as you write" slide's stage: five lines of a note written
// in markdown whose marks fade and close up one after another as the text
// takes its look, then a slash menu that inserts a callout.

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

/// The stage `s` at `t` seconds.
void writing(gui::ui::Ui& ui, gui::painter::Painter const& painter, theme::Theme const& theme,
    fonts::FontSet const& fonts, gui::math::Rect const& s, double t);

} // namespace wendle_ui::welcome
