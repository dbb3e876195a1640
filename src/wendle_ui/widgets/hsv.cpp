/*
 * Converts colours between 8-bit RGB and hue, saturation and value, both ways through six hue
 * sectors, with hue kept as a fraction of a turn (pure green is 1/3) and alpha dropped, then
 * restored as 255.
 */
#include <algorithm>
#include <cmath>

#include "wendle_ui/widgets/choice.hpp"

namespace wendle_ui::widgets {

Hsv to_hsv(gui::Color32 color)
{
    double r = color.r / 255.0, g = color.g / 255.0, b = color.b / 255.0;
    double max = std::max({ r, g, b });
    double d = max - std::min({ r, g, b });
    double h = 0.0;
    if (d > 0.0) {
        if (max == r)
            h = std::fmod((g - b) / d, 6.0);
        else if (max == g)
            h = (b - r) / d + 2.0;
        else
            h = (r - g) / d + 4.0;
        // fmod keeps the sign of its first argument, so hues between magenta and red come out
        // negative: (255, 0, 51) gives -0.2, which becomes 5.8 here.
        if (h < 0.0)
            h += 6.0;
        h /= 6.0;
    }
    double s = max > 0.0 ? d / max : 0.0;
    return { static_cast<float>(h), static_cast<float>(s), static_cast<float>(max) };
}

gui::Color32 to_rgb(Hsv hsv)
{
    // Drops whole turns, so hues of 1.25 and -0.75 both end up as 0.25.
    double h = hsv.h - std::trunc(static_cast<double>(hsv.h));
    if (h < 0.0)
        h += 1.0;
    h *= 6.0;
    if (h >= 6.0) // a hue a hair under 0 rounds up to a full turn
        h -= 6.0;
    int sector = static_cast<int>(h);
    double f = h - sector;
    double v = hsv.v, s = hsv.s;
    double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
    double rgb[6][3] = { { v, t, p }, { q, v, p }, { p, v, t }, { p, q, v }, { t, p, v }, { v, p, q } };
    auto byte = [](double c) {
        double x = std::round(c * 255.0);
        if (!(x >= 0.0)) // NaN too
            return std::uint8_t { 0 };
        return static_cast<std::uint8_t>(std::min(x, 255.0));
    };
    double const* c = rgb[std::clamp(sector, 0, 5)];
    return { byte(c[0]), byte(c[1]), byte(c[2]), 255 };
}

} // namespace wendle_ui::widgets
