#pragma once
// The floating list both editor menus draw beside the caret: the same frame,
// placement, hover selection, scrolling and closing, with rows of their own.

#include <cstddef>
#include <string_view>

#include "gui/id.hpp"
#include "gui/math.hpp"
#include "gui/response.hpp"
#include "wendle_editor/slash_menu.hpp"
#include "wendle_ui/widgets/fn_ref.hpp"

namespace wendle_editor::menu {

struct ListLook {
    float row = 0.0f;
    /// The whole menu, frame included.
    float width = 0.0f;
    /// Rows shown before the list scrolls.
    std::size_t rows_shown = 0;
    /// What an empty list says.
    std::string_view empty;
};

/// The menu's height for `rows` rows: an empty list keeps room for one.
float height(ListLook const& look, std::size_t rows);

/// Paints row `index` into the rectangle of its response, selected or not.
using PaintRow = wendle_ui::widgets::FnRef<void(gui::ui::Ui&, gui::Response const&, std::size_t, bool)>;

/// Draws a list of `count` rows as the floating area `area` and keeps the
/// area's rectangle in the context's memory under `area`.
slash::MenuOutcome show_list(gui::ui::Ui& ui, gui::Id area, gui::Rect caret, ListLook const& look, std::size_t count,
    slash::MenuState& state, wendle_ui::theme::Theme const& theme, wendle_ui::widgets::Kit const& kit, PaintRow paint);

} // namespace wendle_editor::menu
