#pragma once

// The three bottom layers of a board: the background with its dot grid, the
// groups with their labels, and the connections with their arrowheads,
// dashes and label pills; and the look of a connection's line as the board
// menus show it. Everything is painted in screen points, anew each frame.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/color.hpp"
#include "gui/math.hpp"
#include "wendle_editor/board/geom.hpp"

namespace gui::painter {
class Painter;
} // namespace gui::painter
namespace gui::ui {
class Ui;
} // namespace gui::ui
namespace wendle_core::board {
struct Board;
struct Edge;
} // namespace wendle_core::board
namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme
namespace wendle_ui::fonts {
class FontSet;
} // namespace wendle_ui::fonts

namespace wendle_editor::board {

/// The colour a card's or connection's `color` stands for: "1" to "6" are
/// the presets red, orange, yellow, green, teal and purple; anything else is
/// a colour name or hexadecimal colour text. None when it names no colour.
std::optional<gui::Color32> board_color(std::optional<std::string> const& value);

/// How a connection's line looks, as the connection menu marks it.
struct LineLook {
    std::uint8_t from_arrow = 0;
    std::uint8_t to_arrow = 1;
    /// The path method: 0 curve, 1 direct, 2 square.
    std::uint8_t path = 0;
    /// 0 solid, 1 dashed, 2 dotted.
    std::uint8_t dash = 0;
    bool operator==(LineLook const&) const = default;
};

LineLook line_sample(wendle_core::board::Edge const& edge);

/// The screen distance between grid dots at `zoom`: 20 × zoom, doubled until
/// it is at least 20. A zoom that is not a positive number gives 20.
float grid_step(float zoom);

/// Paints a filled triangle with its point at `tip`, pointing along
/// `direction`, `size` long.
void arrow_head(gui::painter::Painter& painter, gui::Color32 colour, gui::Pos2 tip, gui::Vec2 direction, float size);

/// The view filled with the page colour when that is opaque, and the dot grid.
void paint_background(
    gui::ui::Ui const& ui, gui::Rect const& view, geom::Camera const& camera, wendle_ui::theme::Theme const& theme);

/// Every group of the board with its fill, outline and label, in board order;
/// `edited` is the group whose label is being edited (it shows no label).
void paint_groups(gui::ui::Ui const& ui, gui::Rect const& view, geom::Camera const& camera,
    wendle_core::board::Board const& board, wendle_ui::theme::Theme const& theme,
    wendle_ui::fonts::FontSet const& fonts, std::optional<std::string_view> edited);

/// What a connection is painted with beyond its route.
struct ConnectionPaint {
    wendle_ui::theme::Theme const& theme;
    wendle_ui::fonts::FontSet const& fonts;
    float zoom = 1.0f;
    bool selected = false;
    /// Its label is being edited, so the pill is left out.
    bool label_edited = false;
};

/// One connection along `path` (screen points, untrimmed), with its arrowheads
/// and label. `scratch` is reused between calls.
void paint_connection(gui::ui::Ui const& ui, wendle_core::board::Edge const& edge, geom::EdgePath const& path,
    geom::PathMethod method, ConnectionPaint const& paint, std::vector<gui::Pos2>& scratch);

} // namespace wendle_editor::board
