#pragma once
// The "Make it yours" slide's stage: a small window of the application in
// the colours of one look after another, with the theme picker open over it,
// its selection stepping through the looks and back every 1.5 seconds.

#include <cstddef>

#include "gui/math.hpp"
#include "wendle_ui/welcome/stage.hpp"

namespace wendle_ui::welcome {

struct Look;

/// Step `a` of a walk to the last of `n` looks and back: 0, 1, …, n − 1,
/// n − 2, …, 0, 1, …; always 0 for fewer than two.
std::size_t ping(std::size_t a, std::size_t n);

/// Every one of the fourteen colours of `from` mixed towards `to` by `f`;
/// the swatches and the mode are `from`'s.
Look mix(Look const& from, Look const& to, double f);

/// Where the look cycle stands at `t` of `n` looks: the look it comes from
/// and goes to, how far its colours have gone (0..1) and where the picker's
/// selection is (a row, fractional while it slides).
struct LookCycle {
    std::size_t from = 0;
    std::size_t to = 0;
    double colours = 1.0;
    double selection = 0.0;
};
LookCycle cycle_at(double t, std::size_t n);

/// The small window in `look`'s colours within `w`: sidebar with the vault
/// switcher, search field and note tree, a tab, and a note with formatted
/// lines and a task.
void mini_wendle(gui::ui::Ui& ui, gui::painter::Painter const& painter, Look const& look, theme::Theme const& theme,
    fonts::FontSet const& fonts, gui::math::Rect const& w);

/// The stage `s` at `t` seconds: the window and the theme picker over it.
StagePainter make_it_yours;

} // namespace wendle_ui::welcome
