#pragma once
// The greeting of an empty window: the application's mark with the user's
// greeting under it. A pure function of the time given, so the caller owns
// playback and a screenshot at a chosen time is always the same picture.

#include <string_view>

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

/// Seconds the mark and the greeting take to come in; from then on every
/// frame is the same.
inline constexpr double SETTLED = 0.6;

/// The text shown: `greeting` trimmed of white space, or "wendle" when that
/// leaves nothing.
std::string_view shown_greeting(std::string_view greeting);

/// Paints the frame at `t` seconds into `rect`: the mark centred at the top,
/// the greeting below it, both fading in over the first `SETTLED` seconds.
/// Nothing shows at t = 0 or for an empty rectangle.
void paint(gui::ui::Ui const& ui, gui::Painter& painter, fonts::FontSet const& fonts, theme::Theme const& theme,
    gui::Rect const& rect, std::string_view greeting, double t);

} // namespace wendle_ui::hello
