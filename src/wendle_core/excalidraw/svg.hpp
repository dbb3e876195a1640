#pragma once

// A drawing as one SVG document, for showing it as a picture (embeds in
// notes). It holds the same hand-drawn primitives the drawing view paints.
// Nothing reads it back.

#include "wendle_core/excalidraw/drawing.hpp"

#include <string>
#include <string_view>

namespace wendle_core::excalidraw {

/// The shown elements cropped to their box with `pad` drawing units round
/// it, in dark colours when `dark` is set. A drawing with nothing shown is a
/// 1 x 1 document with nothing in it.
std::string to_svg(Drawing const& drawing, bool dark, float pad);

} // namespace wendle_core::excalidraw
