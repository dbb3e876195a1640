#include "wendle_editor/drawing/view.hpp"

#include <algorithm>

#include "gui/ui.hpp"
#include "wendle_ui/text.hpp"

namespace wendle_editor::drawing {

DrawingView::DrawingView(wendle_core::excalidraw::Drawing drawing, std::string name, Style style, gui::Id id)
    : m_drawing(std::move(drawing))
    , m_name(std::move(name))
    , m_style(style)
    , m_id(id)
{
}

void DrawingView::show(
    gui::ui::Ui& ui, gui::Rect const& rect, wendle_ui::fonts::FontSet const& fonts, gui::Color32 text) const
{
    wendle_ui::GalleyRef const galley
        = wendle_ui::styled_paragraph(ui, fonts, m_name, 16.0f, 500.0f, std::max(rect.width() - 80.0f, 40.0f), text);
    ui.painter().galley(rect.center() - galley->size() * 0.5f, galley, text);
}

} // namespace wendle_editor::drawing
