#pragma once
// The "Draw it out" slide's stage: a drawing editor in small, where a
// pointer picks tools and drags out a rectangle, an ellipse and an arrow
// between them, each labelled, and a stamp drops onto the drawing. The shapes
// are real drawing elements painted with their hand-drawn look.

#include <optional>
#include <string_view>

#include "gui/math.hpp"
#include "wendle_core/excalidraw/element.hpp"
#include "wendle_ui/welcome/stage.hpp"

namespace wendle_ui::welcome {

/// A drawing element of the slide: `kind` at (`x`, `y`) of `width` ×
/// `height` in `background`, its id "welcome-Y-X" and its seed 31x + 7y, so it
/// wobbles the same in every frame.
wendle_core::excalidraw::Element slide_element(
    wendle_core::excalidraw::Kind kind, std::string_view background, float x, float y, float width, float height);

/// Where the pointer's tip is `t` seconds in, relative to the stage's
/// top-left corner; none before it appears.
std::optional<gui::math::Pos2> drawing_pointer(gui::math::Rect const& s, double t);

/// Paints `element` with its hand-drawn look moved by `origin`: colours
/// through the dark look first when `dark`, anything but a hex colour in
/// grey, strokes at least 0.75 wide.
void sketch(
    gui::painter::Painter& painter, wendle_core::excalidraw::Element const& element, bool dark, gui::math::Pos2 origin);

/// The stage `s` at `t` seconds.
StagePainter drawing;

} // namespace wendle_ui::welcome
