#include "wendle_ui/fonts.hpp"

namespace wendle_ui::fonts {

FontSet::Pick FontSet::family(bool want_italic, float weight) const
{
    bool const heavy = weight >= 600.0f && !has_weight_axis;
    if (heavy && want_italic && bold_italic)
        return { *bold_italic, false };
    if (heavy && bold)
        return { *bold, want_italic };
    if (want_italic && italic)
        return { *italic, false };
    return { regular, want_italic };
}

} // namespace wendle_ui::fonts
