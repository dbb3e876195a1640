#pragma once
// The slash-command menu: which commands a query lists and in what order,
// and the floating list drawn beside the caret. The menu keeps no list of its
// own; every frame matches the registry again, so a command a plugin removes
// simply stops showing.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "gui/id.hpp"
#include "gui/math.hpp"
#include "wendle_editor/slash.hpp"
#include "wendle_ui/commands.hpp"

namespace gui::ui {
class Ui;
} // namespace gui::ui

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_ui::widgets {
struct Kit;
} // namespace wendle_ui::widgets

namespace wendle_editor::slash {

/// What drawing a menu gave in one frame.
struct MenuOutcome {
    enum class Kind : std::uint8_t { Nothing, Picked, Closed };
    Kind kind = Kind::Nothing;
    /// The picked row.
    std::size_t index = 0;

    static MenuOutcome nothing() { return {}; }
    static MenuOutcome picked(std::size_t row) { return { Kind::Picked, row }; }
    /// A press outside the menu.
    static MenuOutcome closed() { return { Kind::Closed, 0 }; }
    bool operator==(MenuOutcome const&) const = default;
};

inline constexpr float ROW = 44.0f;
inline constexpr float WIDTH = 320.0f;
inline constexpr std::size_t ROWS_SHOWN = 7;
inline constexpr char const* EMPTY_TEXT = "No block matches that";

/// The registry's slash-menu commands that `query` finds, best first: a
/// title starting with it, then a title word starting with it, then a
/// search word starting with it (as written), then a title holding it;
/// registry order within each. An empty query lists them all.
std::vector<wendle_ui::commands::CommandSpec const*> matching(
    std::string_view query, wendle_ui::commands::CommandRegistry const& registry);

/// Where a menu `size` large goes for the caret `caret` inside the window's
/// `content`: 6 points below the caret, above it when it would reach within
/// 8 points of the bottom; its left 8 points left of the caret, kept 8
/// points inside on either side.
gui::Rect placed(gui::Rect caret, gui::Vec2 size, gui::Rect content);

/// Paints one command row; a spec without a slash entry paints nothing.
void row(gui::ui::Ui& ui, gui::Rect rect, wendle_ui::commands::CommandSpec const& spec, bool selected,
    wendle_ui::theme::Theme const& theme, wendle_ui::widgets::Kit const& kit);

/// Draws the menu of `specs` as a floating area `area`, with `state`'s row
/// selected; hovering a row selects it, and a scroll to the selected row
/// asked for by the keys is done and cleared. The area's rectangle is kept in
/// the context's memory under `area`.
MenuOutcome show(gui::ui::Ui& ui, gui::Id area, gui::Rect caret,
    std::span<wendle_ui::commands::CommandSpec const* const> specs, MenuState& state,
    wendle_ui::theme::Theme const& theme, wendle_ui::widgets::Kit const& kit);

} // namespace wendle_editor::slash
