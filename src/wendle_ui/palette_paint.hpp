#pragma once
// The palette window's pieces shared between the panel (palette.cpp) and its
// rows (palette_rows.cpp).

#include <cstddef>
#include <optional>
#include <span>

#include "gui/ui.hpp"
#include "wendle_ui/palette.hpp"

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_ui::palette {

/// The mode's colour: `accent`, `syntax_function`, `tag` or `syntax_keyword`.
gui::Color32 accent_of(theme::Theme const& theme, Mode mode);
icons::Icon icon_of(Mode mode);
/// 44 for a text hit, 28 for every other row.
float row_height(Item const& row);
/// The widget id of the row at `index` of the whole list.
gui::Id row_id(std::size_t index);

/// The rows [first, end) of a list, as the panel shows them.
struct ListView {
    std::span<Item const> rows;
    std::size_t first = 0;
    std::size_t end = 0;
    Picker const* picker = nullptr;
    gui::Color32 accent;
};

/// The highlight and the rows at the region's cursor; the pointer moving over
/// a row takes the highlight. Gives the row clicked, if any.
std::optional<std::size_t> draw_rows(gui::ui::Ui& ui, widgets::Kit const& kit, Palette& palette, ListView const& view);

} // namespace wendle_ui::palette
