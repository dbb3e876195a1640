#pragma once
// The overlay scrollbar at an editor's right edge and the minimap left of
// it. Both are measured in lines like the scroll position, so neither needs
// the laid-out height of the whole note; the minimap reads line texts only
// for lines that may be pictures, and keeps its rows until the text or the
// picture cache changes.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "gui/color.hpp"
#include "gui/math.hpp"
#include "gui/response.hpp"

namespace wendle_editor {

/// The width of the minimap strip, left of the scrollbar strip.
inline constexpr float MINIMAP_STRIP = 96.0f;
/// How long the minimap stays after a scroll.
inline constexpr double MINIMAP_LINGER = 1.2;

/// One minimap row: whether its line's picture has a known colour, and that colour.
struct MinimapRow {
    bool known = false;
    gui::Color32 colour = {};
    bool operator==(MinimapRow const&) const = default;
};

/// The minimap's scroll and view box, in minimap points.
struct MinimapView {
    float scroll = 0.0f;
    float top = 0.0f;
    float height = 0.0f;
    float total = 0.0f;
    bool operator==(MinimapView const&) const = default;
};

/// What the minimap keeps between frames: its fade, its press, its rows and
/// what they were built from, and its view box.
struct Minimap {
    /// Above 0.05 the minimap strip takes pointer input.
    float shown = 0.0f;
    /// Set while the minimap is pressed: the press's offset below the view box's top.
    std::optional<float> grab;
    /// Each line's row top in the minimap, then the minimap's height.
    std::vector<float> tops;
    std::vector<MinimapRow> rows;
    /// The edit count and picture generation the rows were built from.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> key;
    MinimapView view;
};

/// The strips' widgets of a frame: the scrollbar's, and the minimap's while it takes input.
struct StripResponses {
    std::optional<gui::Response> bar;
    std::optional<gui::Response> map;
};

/// The height of a picture's minimap row: its shown height scaled to the
/// minimap, at least a text row. None for a size that is no usable picture.
std::optional<float> picture_row(gui::Vec2 size, float line_width, float font_size);

/// Whether the minimap is to show: with the setting on, while either strip
/// is pointed at or dragged, or shortly after a scroll.
bool minimap_wanted(bool setting, bool pointed, double now, double last_scroll);

/// The thumb's grab offset for a press at `y`: where on the thumb it was
/// pressed, or its middle when pressed on the track.
float thumb_grab(gui::Rect thumb, float y);

/// The box offset for a minimap press at `y` over a box at `top` (on screen)
/// `height` tall: the press's place in the box, or the box's middle.
float box_grab(float top, float height, float y);

/// The minimap's scroll for a view box at `top`, `height` tall, in a map
/// `total` tall shown in a strip `strip` tall.
float minimap_scroll(float top, float height, float total, float strip);

/// How far down the map (0 to 1) a box dragged to `y` with `grab` stands.
float box_fraction(float y, float grab, float strip_top, float strip, float box, float total);

/// The last row whose top is at or above `y`, for tops sorted ascending.
std::size_t row_at(std::span<float const> tops, float y);

} // namespace wendle_editor
