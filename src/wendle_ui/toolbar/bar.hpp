#pragma once
// Drawing the formatting bar: its background, its tools zone by zone, the
// drop-downs, and the popovers of the tile grids and the table-size grid.
// The bar reads no application state and runs nothing: it gives back the
// text the user picked this frame (a command id, "text-color:" and a hex
// colour, or "table.new:" and a size), and the application runs it.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "gui/ui.hpp"
#include "wendle_ui/toolbar/tools.hpp"
#include "wendle_ui/widgets/fn_ref.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_ui::toolbar {

/// Maps a theme colour key to its colour, or none.
using ColorLookup = widgets::FnRef<std::optional<gui::Color32>(std::string_view)>;

/// Draws the bar in `rect` with its tools (in zone and order), folding what
/// does not fit into "More". At `fade` 0.01 or less only the background
/// shows. Gives the text of what was clicked or picked this frame; the later
/// tool's when two gave one.
std::optional<std::string> show(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Rect const& rect, gui::Id bar,
    std::span<ToolItem const> tools, float fade, ColorLookup lookup);
/// The same, looking colour keys up in the kit's theme.
std::optional<std::string> show(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Rect const& rect, gui::Id bar,
    std::span<ToolItem const> tools, float fade);

/// One tool button over `rect`, showing `text` instead of the icon when given,
/// in the pressed look when `active`. It takes clicks only while the tool is
/// enabled and the bar is over 0.9 opaque; true when clicked.
bool button(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Rect const& rect, gui::Id bar, ToolItem const& tool,
    std::optional<std::string_view> text, bool active, float fade, ColorLookup lookup);

/// The id of a tool's widget and the root of its remembered state.
gui::Id tool_id(gui::Id bar, std::string_view id);

/// The body of a tile grid's popover: the tiles of `tool`'s choices (colour
/// tiles with "TEXT COLOR" over them and a custom colour picker after them).
/// Sets `result` to the value of a picked tile or the custom colour's text.
void tile_picker(gui::ui::Ui& ui, widgets::Kit const& kit, ToolItem const& tool, bool colors,
    std::optional<std::string>& result, gui::Id custom);

/// The body of the table-size popover, `width` across: 8 × 8 cells swept by
/// the pointer. Gives "table.new:" with rows, "x" and columns on a click.
std::optional<std::string> table_picker(gui::ui::Ui& ui, widgets::Kit const& kit, float width);

/// A grid's content width for `columns` tiles across.
float grid_width(std::size_t columns);

/// The colour a tile's or swatch's text stands for: a colour name (dimmed to
/// 72 % in a light theme), else hex; none for anything else ("none").
std::optional<gui::Color32> tile_color(theme::Theme const& theme, std::string_view text);

/// What a colour picked in the custom picker gives: "text-color:" and its
/// straight (not premultiplied) channels as lower-case hex.
std::string custom_color_value(gui::Color32 picked);

} // namespace wendle_ui::toolbar
