#pragma once
// One 28-point row of the sidebar: the file tree's entries and the section
// items share it, so both line up and light up alike.

#include <cstdint>
#include <optional>
#include <string_view>

#include "gui/ui.hpp"
#include "wendle_ui/icons/icon.hpp"

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme
namespace wendle_ui::fonts {
struct FontSet;
} // namespace wendle_ui::fonts

namespace wendle_ui::sidebar {

inline constexpr float ROW_HEIGHT = 28.0f;
/// How far each level of the tree is indented.
inline constexpr float INDENT = 14.0f;
/// What a row keeps for its icon and name however deep it lies: past that,
/// deeper levels are indented no further.
inline constexpr float LABEL_ROOM = 110.0f;

/// How far a row `depth` levels down is indented in a row `width` wide
/// (its background's width).
float indent_of(std::uint32_t depth, float width);
/// Dimmed rows draw their name and icon at this share of their colour.
inline constexpr float DIM = 0.45f;

enum class Chevron : std::uint8_t { None, Closed, Open };
enum class Star : std::uint8_t { None, Off, On };

/// What a row shows; the texts are borrowed for the call.
struct TreeRow {
    /// The row's own colour; the theme's apply without one.
    std::optional<gui::Color32> colour;
    icons::Icon icon = icons::Icon::File;
    std::uint32_t depth = 0;
    /// Absent while the row is being renamed: the field takes its place.
    std::optional<std::string_view> name;
    std::optional<std::string_view> detail;
    /// The active path, or the folder whose folder note is active.
    bool selected = false;
    /// Focused or picked, and not selected.
    bool marked = false;
    bool dimmed = false;
    /// The entry itself is hidden: an eye-off mark at the right.
    bool hidden_mark = false;
    bool folder = false;
    Chevron chevron = Chevron::None;
    Star star = Star::None;
};

struct RowShown {
    /// The row inset by 8 on either side.
    gui::Rect background;
    /// Where the indented content starts.
    float x0 = 0.0f;
    gui::Response response;
};

/// Whether the pointer is over the row at `rect` as the window hands it
/// out: a row owns its top edge and the next row its bottom one, so a
/// pointer on the line between two rows is over one of them, and a layer
/// above the row's own (a dialog, a menu) keeps it from every row.
bool pointer_on_row(gui::ui::Ui& ui, gui::Rect const& rect);

/// Allocates the full available width by 28 points at the cursor (clicks and
/// drags), paints the row and describes it to assistive technology as a
/// tree item under `id`.
RowShown row(gui::ui::Ui& ui, gui::Id id, TreeRow const& shown, theme::Theme const& theme, fonts::FontSet const& fonts);

} // namespace wendle_ui::sidebar
