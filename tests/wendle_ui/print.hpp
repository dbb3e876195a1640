#pragma once
// Readable failure messages for the toolkit's values in wendle_ui's tests.

#include <ostream>

#include "gui/color.hpp"

namespace gui::color {

inline void PrintTo(Color32 const& color, std::ostream* out)
{
    *out << "(" << int { color.r } << ", " << int { color.g } << ", " << int { color.b } << ", " << int { color.a }
         << ")";
}

} // namespace gui::color
