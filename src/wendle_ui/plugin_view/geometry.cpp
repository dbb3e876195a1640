/*
 * Works out where the parts of a plugin view go and how their numbers read, without painting
 * anything. The numbers may come from a script, so most functions first turn a value that is not
 * finite, or is negative, into a usable one, and clamped_int does the same for counts and indices.
 * Some results feed later calls: bars_chart's scale and slot are what bar_height and hovered_bar
 * work from, and metrics_grid's columns are what MetricsGrid::card divides by. Lengths are in
 * points.
 */
#include "wendle_ui/plugin_view/geometry.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "wendle_shared/unicode.hpp"

namespace wendle_ui::plugin_view {

float finite_or(double value, float otherwise)
{
    if (!std::isfinite(value))
        return otherwise;
    // Casting a double beyond float's range is undefined, so 1e300 becomes the largest float
    // first.
    double const most = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -most, most));
}

std::int64_t clamped_int(double value, std::int64_t low, std::int64_t high)
{
    // The ends are dealt with before the cast, since casting NaN or a double outside the integer's
    // range is undefined. Infinities land on the nearer end.
    if (std::isnan(value) || value <= static_cast<double>(low))
        return low;
    if (value >= static_cast<double>(high))
        return high;
    // A large bound may have been rounded when turned into a double, so the result is held to the
    // exact integers once more.
    return std::clamp(static_cast<std::int64_t>(value), low, high);
}

float snap_32(float points)
{
    if (!std::isfinite(points))
        return 0.0f;
    // 10.02 * 32 = 320.64 rounds to 321, which gives 10.03125.
    return std::round(points * 32.0f) / 32.0f;
}

float snap_line(float y, float pixels_per_point)
{
    if (!std::isfinite(pixels_per_point) || pixels_per_point <= 0.0f)
        pixels_per_point = 1.0f;
    // The added half puts the line on the middle of a pixel, so a stroke one pixel wide fills that
    // pixel and does not blur over two. At 2 pixels per point, 10.3 becomes 21.5 / 2 = 10.75.
    return (std::round(y * pixels_per_point) + 0.5f) / pixels_per_point;
}

float columns_width(std::optional<float> max, float available)
{
    float w = std::isfinite(available) ? std::max(available, 0.0f) : 0.0f;
    if (max && std::isfinite(*max) && *max >= 0.0f)
        w = std::min(w, *max);
    return w;
}

// Fills rows in order, k items to each. Weights go by the item's index in the whole list, not by
// its column, and an item without a usable weight counts as 1.
std::vector<std::vector<Cell>> column_rows(
    std::size_t count, std::span<float const> weights, float gap, float min, std::optional<float> max, float available)
{
    std::vector<std::vector<Cell>> rows;
    if (count == 0)
        return rows;
    gap = std::isfinite(gap) ? std::max(gap, 0.0f) : 0.0f;
    min = std::isfinite(min) ? std::max(min, 0.0f) : 0.0f;
    float const w = columns_width(max, available);
    auto const n = static_cast<std::int64_t>(count);
    // k columns need k * min + (k - 1) * gap, which is why a gap is added to both sides. A width
    // of 340 with min 100 and gap 10 gives 350 / 110 = 3.18, so three.
    double const fit = (static_cast<double>(w) + gap) / (static_cast<double>(min) + gap);
    // 0/0 gives no number: one to a row. A column of no width fits them all.
    std::int64_t const k = std::isnan(fit) ? 1 : clamped_int(std::floor(fit), 1, n);
    auto weight = [&](std::size_t i) {
        float const given = i < weights.size() ? weights[i] : 1.0f;
        return std::isfinite(given) ? std::max(given, 0.0f) : 1.0f;
    };
    for (std::size_t start = 0; start < count; start += static_cast<std::size_t>(k)) {
        std::size_t const end = std::min(count, start + static_cast<std::size_t>(k));
        std::size_t const m = end - start;
        double sum = 0.0;
        for (std::size_t i = start; i < end; ++i)
            sum += weight(i);
        bool const equal = !(sum > 0.0) || !std::isfinite(sum);
        // Shared among the items this row really has, so a short last row has wider cells: at 340
        // with gap 10, three get 106.7 each and two get 165.
        float const room = std::max(w - static_cast<float>(m - 1) * gap, 0.0f);
        std::vector<Cell> row;
        row.reserve(m);
        float x = 0.0f;
        for (std::size_t i = start; i < end; ++i) {
            double const share = equal ? 1.0 / static_cast<double>(m) : weight(i) / sum;
            float const width = static_cast<float>(room * share);
            row.push_back({ x, width });
            x += width + gap;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

gui::Rect button_rect(gui::Rect const& row, float label_width, bool icon)
{
    // A label of 60 with an icon asks for 60 + 28 + 22 = 110, cut to the row's width if that is
    // less.
    float const wanted = std::max(label_width, 0.0f) + 28.0f + (icon ? 22.0f : 0.0f);
    float const width = std::min(wanted, std::max(row.width(), 0.0f));
    return gui::Rect::from_min_size({ row.min.x, row.min.y + 3.0f }, { width, BUTTON_HEIGHT });
}

gui::Rect switch_rect(gui::Rect const& row)
{
    // Half of 44 is 22, so the switch ends flush with the row's right edge.
    return gui::Rect::from_center_size({ row.max.x - 22.0f, row.center().y }, { 44.0f, 28.0f });
}

gui::Rect check_box(gui::Rect const& row)
{
    return gui::Rect::from_center_size({ row.min.x + 13.0f, row.center().y }, { 18.0f, 18.0f });
}

float check_wrap(gui::Rect const& row, std::optional<float> actions_left)
{
    // For a row from 0 to 300 with two actions, actions_left is 230 and the text gets 198; with
    // none given it gets 266.
    float const width = actions_left ? *actions_left - row.min.x - 32.0f : row.width() - 34.0f;
    return std::max(width, 20.0f);
}

// Runs from right to left: the first rectangle is the rightmost. On a line ending at 300 the first
// spans 266 to 292 and the second 238 to 264. action_backing and actions_left count on the same
// step of 28 and margin of 8, so these change together.
std::vector<gui::Rect> action_buttons(gui::Rect const& line, std::size_t visible)
{
    std::vector<gui::Rect> buttons;
    buttons.reserve(visible);
    float x = line.max.x - 8.0f;
    float const cy = line.center().y;
    for (std::size_t i = 0; i < visible; ++i) {
        buttons.push_back(gui::Rect::from_min_max({ x - 26.0f, cy - 13.0f }, { x, cy + 13.0f }));
        x -= 28.0f;
    }
    return buttons;
}

gui::Rect action_backing(gui::Rect const& line, std::size_t visible)
{
    if (visible == 0)
        return gui::Rect::nothing();
    float const width = static_cast<float>(visible) * 28.0f + 8.0f;
    return gui::Rect::from_min_max({ line.max.x - width, line.min.y }, line.max);
}

float actions_left(gui::Rect const& line, std::size_t visible)
{
    float const x = line.max.x - 8.0f;
    if (visible == 0)
        return x;
    // Leaves 8 points before the leftmost button: with two on a line ending at 300 this is 230,
    // and that button starts at 238.
    return x - static_cast<float>(visible) * 28.0f - 6.0f;
}

gui::Rect MetricsGrid::card(gui::Pos2 origin, std::size_t i) const
{
    // Needs at least one column, which metrics_grid sees to.
    std::size_t const column = i % columns;
    std::size_t const row = i / columns;
    gui::Pos2 const at { origin.x + static_cast<float>(column) * (card_width + 8.0f),
        origin.y + static_cast<float>(row) * 84.0f };
    return gui::Rect::from_min_size(at, { card_width, 76.0f });
}

MetricsGrid metrics_grid(float width, std::size_t count)
{
    MetricsGrid grid;
    float const w = std::isfinite(width) ? std::max(width, 0.0f) : 0.0f;
    // 126 is a card of 118 and its gap of 8. A width of 300 gives 308 / 126 = 2.44, so two
    // columns, each (300 - 8) / 2 = 146 wide.
    grid.columns = static_cast<std::size_t>(clamped_int(std::floor((w + 8.0) / 126.0), 1, 4));
    // Division rounded up: five cards in two columns take (5 + 1) / 2 = 3 rows.
    grid.rows = (count + grid.columns - 1) / grid.columns;
    grid.card_width
        = std::max((w - static_cast<float>(grid.columns - 1) * 8.0f) / static_cast<float>(grid.columns), 0.0f);
    grid.height = std::max(static_cast<float>(grid.rows) * 84.0f - 8.0f, 0.0f);
    return grid;
}

TilesStrip tiles_strip(std::size_t count, float width, float offset)
{
    TilesStrip strip;
    float const w = std::isfinite(width) ? std::max(width, 0.0f) : 0.0f;
    offset = std::isfinite(offset) ? std::max(offset, 0.0f) : 0.0f;
    // No gap follows the last tile; without the max an empty strip would come out at -6.
    strip.content = std::max(static_cast<float>(count) * TILE_STEP - 6.0f, 0.0f);
    strip.overflow = std::max(strip.content - w, 0.0f);
    auto const n = static_cast<std::int64_t>(count);
    // A tile is passed over only when it lies wholly outside [offset, offset + w].
    strip.first = static_cast<std::size_t>(clamped_int(std::floor((offset - TILE_WIDTH) / TILE_STEP) + 1.0, 0, n));
    // One past the last tile to draw. An offset beyond the content is not pulled back: both ends
    // then stop at the count and the range is empty.
    strip.end = static_cast<std::size_t>(clamped_int(std::ceil((offset + w) / TILE_STEP), 0, n));
    strip.end = std::max(strip.end, strip.first);
    return strip;
}

BarsChart bars_chart(std::span<double const> values, bool any_label, std::optional<double> max, float width, float top)
{
    BarsChart chart;
    float const w = std::isfinite(width) ? std::max(width, 0.0f) : 0.0f;
    chart.label_strip = any_label ? 16.0f : 0.0f;
    chart.height = 96.0f + chart.label_strip;
    chart.top = top + 20.0f;
    // The label strip cancels out, so bars have 72 points, from top + 20 to top + 92, with labels
    // or without.
    chart.baseline = top + chart.height - chart.label_strip - 4.0f;
    double scale = 0.0;
    if (max && std::isfinite(*max))
        scale = *max;
    else
        for (double v : values)
            if (std::isfinite(v))
                scale = std::max(scale, v);
    // Kept above 0 because bar_height divides by it, and within what a float can hold.
    chart.scale = scale > 1e-9 ? static_cast<float>(std::min(scale, 3.0e38)) : 1e-9f;
    chart.slot = values.empty() ? w : w / static_cast<float>(values.size());
    chart.bar_width = std::clamp(chart.slot * 0.64f, 1.0f, 18.0f);
    return chart;
}

float bar_height(BarsChart const& chart, double value)
{
    if (!std::isfinite(value) || value <= 0.0)
        return 0.0f;
    float const h = chart.baseline - chart.top;
    float const share = static_cast<float>(std::clamp(value / chart.scale, 0.0, 1.0));
    // Any value above 0 shows at least 2 points, however small its share. One above the scale
    // stops at the full height.
    return std::max(h * share, 2.0f);
}

std::size_t hovered_bar(BarsChart const& chart, float left, float x, std::size_t count)
{
    if (count == 0 || !(chart.slot > 0.0f))
        return 0;
    // With a slot of 50 and left at 20, x = 135 gives 115 / 50 = 2.3, so bar 2. Positions past
    // either end fall to the nearest bar, and 0 is also the answer when there are no bars.
    double const at = std::floor((static_cast<double>(x) - left) / chart.slot);
    return static_cast<std::size_t>(clamped_int(at, 0, static_cast<std::int64_t>(count) - 1));
}

float range_place(double value, double min, double max)
{
    double span = max - min;
    // An empty or reversed range becomes a step: with both ends at 5, a value of 5 gives 0 and 6
    // gives 1.
    if (!(span > 1e-9))
        span = 1e-9;
    double const place = (value - min) / span;
    if (std::isnan(place))
        return 0.0f;
    return static_cast<float>(std::clamp(place, 0.0, 1.0));
}

namespace {

    // Fixed notation always: the shortest form of 1e21 would otherwise be
    // written with an exponent.
    std::string number_chars(double value, std::optional<int> decimals)
    {
        if (!std::isfinite(value))
            return decimals ? "0.0" : "0";
        // Fixed notation writes out all the zeros: the largest doubles take 309 digits and the
        // smallest well over 300 decimals.
        char buffer[400];
        auto const done = decimals
            ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, *decimals)
            : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        std::string text(buffer, done.ptr);
        // A negative value that rounds to nothing reads as nothing.
        if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos)
            text.erase(0, 1);
        return text;
    }

    char32_t first_code_point(std::string_view text)
    {
        if (text.empty())
            return 0;
        auto const lead = static_cast<unsigned char>(text[0]);
        // The high bits of a UTF-8 lead byte tell its length; 0 marks a byte that cannot start a
        // character.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || text.size() < static_cast<std::size_t>(length))
            return 0xFFFD;
        // Drops the length bits: for C2 B5 the mask is 0x1F, leaving 2, and the next byte's six
        // bits make it 0xB5.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int i = 1; i < length; ++i)
            code = (code << 6) | (static_cast<unsigned char>(text[static_cast<std::size_t>(i)]) & 0x3F);
        return code;
    }

} // namespace

std::string plain_number(double value)
{
    return number_chars(value, std::nullopt);
}

std::string range_text(double value, std::string_view unit)
{
    double whole = 0.0;
    double const fraction = std::abs(std::modf(value, &whole));
    // The small limit keeps rounding noise from adding a decimal: 12.34 with "%" reads "12.3%",
    // and 68 reads "68%".
    bool const decimal = std::abs(value) < 100.0 && fraction >= 1e-9;
    std::string text = number_chars(value, decimal ? std::optional(1) : std::nullopt);
    text += unit;
    return text;
}

std::string bars_text(double value, std::string_view unit)
{
    double whole = 0.0;
    bool const decimal = !std::isfinite(value) || std::modf(value, &whole) != 0.0;
    std::string text = number_chars(value, decimal ? std::optional(1) : std::nullopt);
    // A unit that starts with a letter or digit would run into the number: "12.5 ms", but "30%".
    if (!unit.empty() && wendle_shared::unicode::is_alphanumeric(first_code_point(unit)))
        text += ' ';
    text += unit;
    return text;
}

} // namespace wendle_ui::plugin_view
