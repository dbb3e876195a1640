// The sparkline: a small line chart of a series, captioned with its largest
// value. Long series are reduced to one bucket maximum per point, so a spike
// is never averaged away.

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/interact.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::widgets {

namespace {

    // The plot is never wider than this many points, whatever the region.
    constexpr float MOST_POINTS = 1.0e6f;

    struct Series {
        std::vector<double> points;
        double scale = 0.0;
    };

    // Only numbers count: a bucket or the scale starts from 0 and passes over
    // values that are not finite.
    double largest(std::span<double const> values)
    {
        double top = 0.0;
        for (double v : values)
            if (std::isfinite(v))
                top = std::max(top, v);
        return top;
    }

    Series reduce(std::span<double const> values, std::size_t n)
    {
        Series s;
        std::size_t count = values.size();
        if (count <= n) {
            s.points.assign(values.begin(), values.end());
        } else {
            s.points.reserve(n);
            for (std::size_t a = 0; a < n; ++a) {
                std::size_t from = count * a / n;
                std::size_t to = std::max(count * (a + 1) / n, from + 1);
                s.points.push_back(largest(values.subspan(from, to - from)));
            }
        }
        s.scale = largest(s.points);
        return s;
    }

    bool any_fraction(std::span<double const> values)
    {
        return std::any_of(
            values.begin(), values.end(), [](double v) { return !std::isfinite(v) || std::floor(v) != v; });
    }

    bool spaced(std::string_view unit)
    {
        if (unit.empty())
            return false;
        return u_isalnum(static_cast<UChar32>(wendle_shared::utf8::decode(unit, 0).code_point)) != 0;
    }

} // namespace

void Kit::sparkline(gui::ui::Ui& ui, std::span<double const> values, std::string_view unit, float height) const
{
    gui::Rect area = ui.allocate_exact_size({ ui.available_width(), height }, gui::Sense::hover()).first;
    float left = area.min.x + 14.0f;
    float right = area.max.x - 14.0f;
    float baseline = area.max.y - 12.0f;
    float top = area.min.y + 24.0f;
    float plot_width = right - left;
    float plot_height = baseline - top;
    gui::Painter p = ui.painter();
    p.hline(left, right, baseline, gui::Stroke { 1.0f, theme.border });

    // NaN widths fail the comparison and take the floor of 2.
    float most = std::min(plot_width > 2.0f ? plot_width : 2.0f, MOST_POINTS);
    Series series = reduce(values, static_cast<std::size_t>(most));
    std::size_t k = series.points.size();
    if (k >= 2 && series.scale > 0.0) {
        std::vector<gui::Pos2> line;
        line.reserve(k);
        for (std::size_t i = 0; i < k; ++i) {
            double v = series.points[i];
            if (!std::isfinite(v))
                continue;
            float x = left + static_cast<float>(i) * plot_width / static_cast<float>(k - 1);
            float y = baseline - static_cast<float>(v / series.scale) * plot_height;
            line.push_back({ x, y });
        }
        if (line.size() >= 2)
            p.line(std::move(line), gui::Stroke { 1.25f, theme.accent });
    }

    char number[64];
    if (any_fraction(values))
        std::snprintf(number, sizeof number, "%.2f", series.scale);
    else
        std::snprintf(number, sizeof number, "%.0f", series.scale);
    std::string caption = number;
    if (spaced(unit))
        caption += ' ';
    caption.append(unit);
    GalleyRef label = styled_label(ui, fonts, caption, 11.0f, 500.0f, 160.0f, theme.text_faint, false);
    p.galley({ right - label->size().x, area.min.y + 7.0f }, label, theme.text_faint);
}

} // namespace wendle_ui::widgets
