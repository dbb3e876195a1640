#pragma once

// A drawing as a tab shows it. Until drawings are painted the tab shows the
// file's name in the middle of its pane, so a drawing still opens, lists,
// moves and comes back with the workspace like any other tab.

#include <cstdint>
#include <memory>
#include <string>

#include "gui/color.hpp"
#include "gui/id.hpp"
#include "gui/math.hpp"
#include "wendle_core/excalidraw/drawing.hpp"

namespace gui::ui {
class Ui;
} // namespace gui::ui
namespace wendle_ui::fonts {
class FontSet;
} // namespace wendle_ui::fonts

namespace wendle_editor::drawing {

/// How new strokes look.
struct Style {
    float stroke_width = 2.0f;
    /// None: the theme's text colour.
    std::optional<gui::Color32> stroke;
    bool operator==(Style const&) const = default;
};

class DrawingView {
public:
    DrawingView(wendle_core::excalidraw::Drawing drawing, std::string name, Style style, gui::Id id);

    wendle_core::excalidraw::Drawing const& drawing() const { return m_drawing; }
    std::string const& name() const { return m_name; }
    Style const& style() const { return m_style; }
    gui::Id id() const { return m_id; }
    /// Shows `drawing` in place of the one shown, as when its file was
    /// written by another program.
    void replace(wendle_core::excalidraw::Drawing drawing) { m_drawing = std::move(drawing); }

    /// Rises with every change to the drawing, so its tab knows when to
    /// write it; a view that draws raises it.
    std::uint64_t revision = 0;

    /// Draws the view into `rect`.
    void show(gui::ui::Ui& ui, gui::Rect const& rect, wendle_ui::fonts::FontSet const& fonts, gui::Color32 text) const;

private:
    wendle_core::excalidraw::Drawing m_drawing;
    std::string m_name;
    Style m_style;
    gui::Id m_id;
};

} // namespace wendle_editor::drawing
