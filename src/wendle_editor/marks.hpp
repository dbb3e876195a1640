#pragma once
// Where the marks over the text go: range boxes of selections and matches,
// caret boxes, the caret's blink, and squiggles under misspelt words. These
// compute geometry only; the editor's frame paints them in its order.

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "gui/color.hpp"
#include "gui/math.hpp"
#include "gui/painter.hpp"
#include "wendle_editor/layout/records.hpp"

namespace rope {
class Rope;
} // namespace rope

namespace wendle_editor {

/// The chars a line in view spans: its first and its end before the break.
struct LineBounds {
    std::size_t start = 0;
    std::size_t end = 0;
};

/// Appends the boxes of the char range [`a`, `b`) on one line whose chars
/// run over `bounds` and whose origin is `origin`: one box per row it
/// touches, widened by 6 points where the range goes on past the row.
/// The painter for what is drawn on `line`: a row of a table wider than the
/// text column (`left`, `width` wide) is kept inside the column, so its
/// cells, selections and carets, scrolled sideways, never reach the gutter,
/// the row grip or the minimap.
gui::Painter clipped_for(gui::Painter const& painter, layout::LineLayout const& line, float left, float width);

void range_boxes(layout::LineLayout const& line, LineBounds bounds, std::size_t a, std::size_t b, gui::Pos2 origin,
    std::vector<gui::Rect>& out);

/// The glyph box of char `column` of a line, relative to its origin.
gui::Rect glyph_box(layout::LineLayout const& line, std::size_t column);

/// The caret box at char `column` of a line whose origin is `origin`.
gui::Rect caret_box(layout::LineLayout const& line, std::size_t column, gui::Pos2 origin);

/// The points of a squiggle under [`a`, `b`) (chars of a line), or nothing
/// when the range wraps or is empty on screen.
std::optional<std::vector<gui::Pos2>> squiggle(
    layout::LineLayout const& line, std::size_t a, std::size_t b, gui::Pos2 origin);

/// Whether carets show at `now`, and when they next change.
struct Blink {
    bool shown = true;
    std::optional<double> repaint_after;
};

/// Carets blink for 5 seconds after the last input, on for 0.55 of each
/// second; they stay on while `composing` or with blinking off.
Blink caret_blink(double now, double last_input, bool blinking, bool composing);

/// Whether a name label on `colour` wants white text.
bool light_label_text(gui::Color32 colour);

/// Paints the ranges of a sorted list of disjoint ranges (matches) that fall
/// on the lines in view, the `current` one in `current_colour`. Finds the
/// first one in view by binary search, so a long list costs what the view holds.
void paint_sorted_ranges(gui::Painter& painter, std::span<layout::Visible const> shown,
    std::span<LineBounds const> bounds, float left, float width,
    std::span<std::pair<std::size_t, std::size_t> const> ranges, std::optional<std::size_t> current,
    gui::Color32 colour, gui::Color32 current_colour);

/// Paints one range over the lines in view in `colour`.
void paint_range(gui::Painter& painter, std::span<layout::Visible const> shown, std::span<LineBounds const> bounds,
    float left, float width, std::size_t a, std::size_t b, gui::Color32 colour);

/// The chars each line in view spans, into `out` (kept for its capacity).
void bounds_of(rope::Rope const& text, std::span<layout::Visible const> shown, std::vector<LineBounds>& out);

} // namespace wendle_editor
