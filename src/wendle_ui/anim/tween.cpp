#include "wendle_ui/anim/tween.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

namespace wendle_ui::anim::tween {

std::string_view Playhead::typed(std::string_view text, double start, double per_char) const
{
    std::size_t count = std::numeric_limits<std::size_t>::max();
    if (per_char > 0.0) {
        double const n = std::floor((t - start) / per_char);
        // Clamped before the conversion: NaN and negatives are none typed,
        // huge values all of it.
        if (!(n > 0.0))
            return text.substr(0, 0);
        if (n < static_cast<double>(text.size()))
            count = static_cast<std::size_t>(n);
    }
    // Characters are counted by their lead bytes, so the cut falls just
    // before the lead byte of the first character left out.
    std::size_t seen = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        bool const lead = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
        if (lead) {
            if (seen == count)
                return text.substr(0, at);
            ++seen;
        }
    }
    return text;
}

} // namespace wendle_ui::anim::tween
