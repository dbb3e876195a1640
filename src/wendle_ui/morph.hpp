#pragma once
// A row's text that may not fit: painted cut with "…" in place, and, once the
// pointer has rested on its row, grown into a small raised box that shows the
// whole text above everything else, shrinking back when the pointer leaves.

#include <string_view>

#include "gui/ui.hpp"

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_ui::fonts {
class FontSet;
} // namespace wendle_ui::fonts

namespace wendle_ui::morph {

enum class Align : bool { Left, Right };

/// One cut-able text for one frame; the text is borrowed.
struct Overflow {
    /// Keys the reveal's animation, and (with "hover-since") the rest timer.
    gui::Id id;
    std::string_view text;
    /// The text's left edge, or its right edge when right-aligned.
    float x = 0.0f;
    /// The vertical centre of the line.
    float y = 0.0f;
    float size = 13.5f;
    float weight = 450.0f;
    gui::Color32 color;
    /// Where the text is cut.
    float max_width = 0.0f;
    Align align = Align::Left;

    /// Paints the cut text with the region's painter, and the whole text in a
    /// box on a tooltip layer of its own while `hovering` has lasted 0.3 s (the
    /// caller's row is under the pointer). Allocates nothing, senses nothing.
    void show(gui::ui::Ui& ui, theme::Theme const& theme, fonts::FontSet const& fonts, bool hovering) const;
};

/// Seconds the pointer rests before a cut text opens.
inline constexpr double REST = 0.3;
/// Seconds the box takes to open or close.
inline constexpr float GROW = 0.2f;

} // namespace wendle_ui::morph
