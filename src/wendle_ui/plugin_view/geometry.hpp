#pragma once
// Where the parts of a plugin view go and how their numbers read, as pure
// functions of sizes and values, so that every rule of the drawing code can
// be checked without a frame. Scripts send any number at all: everything here
// turns a number that isn't finite, or is out of range, into a sensible one
// before it reaches a size or a count.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/math.hpp"

namespace wendle_ui::plugin_view {

/// `value` if finite, else `otherwise`.
float finite_or(double value, float otherwise);
/// `value` rounded toward zero into [low, high]; NaN gives `low`. The one way
/// a script's number becomes a count or an index: never a bare cast.
std::int64_t clamped_int(double value, std::int64_t low, std::int64_t high);
/// `points` to the nearest 1/32 point, halves away from zero; 0 when not finite.
float snap_32(float points);
/// `y` on the pixel grid of `pixels_per_point`: the middle of a physical
/// pixel row, for 1-pixel lines that stay sharp.
float snap_line(float y, float pixels_per_point);

// --- Columns.

/// One cell of a columns row, from the row's left edge.
struct Cell {
    float x = 0.0f;
    float width = 0.0f;
    bool operator==(Cell const&) const = default;
};

/// The rows of `count` items laid out over `available` points: each row its
/// cells, in item order. Weights past the list are 1; a row whose weights
/// sum to nothing shares its room equally.
std::vector<std::vector<Cell>> column_rows(
    std::size_t count, std::span<float const> weights, float gap, float min, std::optional<float> max, float available);
/// The width the rows of a columns node take: `available`, or `max` below it.
float columns_width(std::optional<float> max, float available);

// --- Controls.

inline constexpr float BUTTON_ROW = 38.0f;
inline constexpr float BUTTON_HEIGHT = 32.0f;
inline constexpr float CHECK_ROW = 30.0f;
inline constexpr float FOLD_ROW = 38.0f;
inline constexpr float PICK_ROW = 30.0f;
inline constexpr float PILL_ROW = 26.0f;
inline constexpr float RANGE_ROW = 30.0f;

/// A button in `row` for a label `label_width` wide.
gui::Rect button_rect(gui::Rect const& row, float label_width, bool icon);
/// The switch of a switch row.
gui::Rect switch_rect(gui::Rect const& row);
/// The box of a check line.
gui::Rect check_box(gui::Rect const& row);
/// Where a check line's text wraps: up to `actions_left` (the left edge of
/// its line actions, none without actions).
float check_wrap(gui::Rect const& row, std::optional<float> actions_left);

// --- Line actions.

/// The buttons of `visible` actions at the right end of `line`, rightmost
/// first.
std::vector<gui::Rect> action_buttons(gui::Rect const& line, std::size_t visible);
/// The backing behind `visible` action buttons; empty for none.
gui::Rect action_backing(gui::Rect const& line, std::size_t visible);
/// Where the free part of `line` ends when `visible` actions show.
float actions_left(gui::Rect const& line, std::size_t visible);

// --- Data.

/// At most this many stats show.
inline constexpr std::size_t STATS_SHOWN = 6;

struct MetricsGrid {
    std::size_t columns = 1;
    std::size_t rows = 0;
    /// Of each card.
    float card_width = 0.0f;
    /// Of the whole grid.
    float height = 0.0f;
    /// Card `i` at the grid's top-left `origin`.
    gui::Rect card(gui::Pos2 origin, std::size_t i) const;
};
MetricsGrid metrics_grid(float width, std::size_t count);

struct TilesStrip {
    float content = 0.0f;
    float overflow = 0.0f;
    /// The first tile and one past the last that meet the visible part.
    std::size_t first = 0;
    std::size_t end = 0;
};
inline constexpr float TILE_WIDTH = 60.0f;
inline constexpr float TILE_HEIGHT = 88.0f;
inline constexpr float TILE_STEP = 66.0f;
inline constexpr float FADE_WIDTH = 24.0f;
/// `count` tiles in a strip `width` wide scrolled `offset` to the left.
TilesStrip tiles_strip(std::size_t count, float width, float offset);

struct BarsChart {
    float label_strip = 0.0f;
    float height = 0.0f;
    float top = 0.0f;
    float baseline = 0.0f;
    float slot = 0.0f;
    float bar_width = 0.0f;
    float scale = 1e-9f;
};
/// The chart of `values` in a block `width` wide whose top is at `top`.
BarsChart bars_chart(std::span<double const> values, bool any_label, std::optional<double> max, float width, float top);
/// The height of a bar of `value`: none when it paints nothing.
float bar_height(BarsChart const& chart, double value);
/// The bar under the pointer at `x` in a chart starting at `left`.
std::size_t hovered_bar(BarsChart const& chart, float left, float x, std::size_t count);

/// A value's place, 0 to 1, on the scale `min`..`max`.
float range_place(double value, double min, double max);

/// The text of a range's value: one decimal below 100 when it has a fraction,
/// else the shortest plain form, the unit straight after.
std::string range_text(double value, std::string_view unit);
/// The text of a bar's value: one decimal when it has a fraction, else the
/// shortest plain form, a space before a unit that starts with a letter or digit.
std::string bars_text(double value, std::string_view unit);
/// `value` in its shortest plain decimal form, never with an exponent.
std::string plain_number(double value);

} // namespace wendle_ui::plugin_view
