#pragma once
// Painting laid-out note lines: the widget at a line's start, inline code
// boxes, the text, inline formulas, side text, pictures, PDF pages and embed
// cards; and the two hit tests that must agree with what is painted. The
// same painters draw the lines of a note embedded in another one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "gui/color.hpp"
#include "gui/math.hpp"
#include "gui/painter.hpp"
#include "wendle_editor/hits.hpp"
#include "wendle_editor/layout/records.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/lightbox.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_editor {

/// How a callout kind looks: the title written when the callout has none of
/// its own, its icon and its theme colour.
struct CalloutLook {
    std::string_view title;
    wendle_ui::icons::Icon icon;
    gui::Color32 wendle_ui::theme::Theme::*colour;
};

/// The look of callout `kind` (0 to 12); kinds past the last look like notes.
CalloutLook const& callout_look(std::uint8_t kind);

/// `colour` with its four premultiplied channels times `k`, rounded and clamped.
gui::Color32 scaled(gui::Color32 colour, float k);

/// `a` × (1 − t) + `b` × t channel by channel, rounded and clamped.
gui::Color32 mixed(gui::Color32 a, gui::Color32 b, float t);

/// Paints one line whose origin is (`x`, `y`). `fold` is the state of a fold
/// starting on the line: false open, true folded, none for no chevron.
void paint_line(gui::Painter& painter, layout::LineLayout const& line, wendle_ui::theme::Theme const& theme,
    std::optional<bool> fold, float x, float y);

/// Paints a picture or video card at the origin (`x`, `y`): `label` and
/// `fill` colour the placeholder shown while there is no texture.
void paint_picture(
    gui::Painter& painter, layout::ImageBlock const& image, gui::Color32 label, gui::Color32 fill, float x, float y);

/// Paints the line's embed card, if it has one.
void paint_embed(
    gui::Painter& painter, layout::LineLayout const& line, wendle_ui::theme::Theme const& theme, float x, float y);

/// The centre of a line's gutter fold arrow, relative to its text origin
/// shifted down by `shift_y`: left of a bullet or checkbox, else left of the text.
gui::Vec2 fold_arrow_centre(layout::LineLayout const& line);
/// The enlarge button's square on a picture card `r`; none on a card under
/// 40 points in either direction.
std::optional<gui::Rect> enlarge_button(gui::Rect const& r);

/// The rectangle of a line's picture when its origin is (`x`, `y`).
gui::Rect picture_rect(layout::ImageBlock const& image, float x, float y);

/// Paints the dividers between a columns block's columns, whose rectangle
/// (relative to the block) starts at `corner`.
void paint_column_dividers(
    gui::Painter& painter, layout::ColumnsBlock const& block, wendle_ui::theme::Theme const& theme, gui::Pos2 corner);

/// How far a column's painter reaches past its rectangle: half the gap to
/// the next column less a point, 23 for a single column.
float column_margin(layout::ColumnsBlock const& block);

} // namespace wendle_editor
