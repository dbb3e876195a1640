#pragma once
// The "Boards and smart links" slide's stage: three cards settle on a dotted
// board, three connections trace themselves between them, a pointer drags
// one card along an arc while its connections follow, and a pasted address
// turns into a titled link card.

#include <string_view>

#include "gui/math.hpp"
#include "wendle_ui/welcome/stage.hpp"

namespace wendle_ui::welcome {

/// The pasted address and the title it turns into.
inline constexpr std::string_view LINK_SITE = "pages.example.org/trail-maps";
inline constexpr std::string_view LINK_TITLE = "Trail Maps: plan hill walks, Eryri";

/// Where the dragged card is at `t` within the stage at `s`.
gui::math::Rect dragged_card(gui::math::Rect const& s, double t);

/// The stage `s` at `t` seconds.
StagePainter boards;

} // namespace wendle_ui::welcome
