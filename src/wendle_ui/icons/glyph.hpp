#pragma once

#include <string_view>

#include "gui/color.hpp"
#include "gui/math.hpp"
#include "gui/painter.hpp"

namespace wendle_ui::icons {

/// Paints a letter icon ("B", "H") centred in `rect`, thickened into a bold
/// letter by drawing it three times, a fraction of a point apart.
void glyph(gui::Painter& painter, gui::math::Rect const& rect, gui::Color32 color, std::string_view letter);

} // namespace wendle_ui::icons
