#pragma once
// A slide's stage painted alone at a chosen time, as the tour gives it
// (552 x 210), and readers of the texts it painted.

#include <string_view>
#include <utility>
#include <vector>

#include "gui/painter.hpp"
#include "wendle_ui/welcome/stage.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace welcome_stage {

inline gui::Rect const STAGE = kit_test::box(40, 30, 552, 210);

struct Stage {
    /// `paint` clipped to the stage shrunk by `inset`.
    explicit Stage(wendle_ui::welcome::StagePainter& paint, float inset = 0.0f,
        wendle_ui::theme::Theme look = wendle_ui::theme::Theme::dark())
        : s(false, std::move(look), { 640, 460 })
        , m_paint(paint)
        , m_inset(inset)
    {
    }
    kit_test::Screen s;
    gui::FullOutput const& at(double t)
    {
        return s.run([&](gui::Ui& ui) {
            gui::Painter const painter = ui.painter().with_clip_rect(STAGE.shrink(m_inset));
            m_paint(ui, painter, s.theme, s.fonts, STAGE, t);
        });
    }

private:
    wendle_ui::welcome::StagePainter& m_paint;
    float m_inset;
};

/// The painted texts whose whole text is `text`, in painting order.
inline std::vector<gui::shape::TextShape> texts(gui::FullOutput const& out, std::string_view text)
{
    std::vector<gui::shape::TextShape> found;
    for (auto const& t : kit_test::texts_of(out))
        if (t.galley->job.text == text)
            found.push_back(t);
    return found;
}

/// How many of them show at all.
inline std::size_t showing(gui::FullOutput const& out, std::string_view text)
{
    std::size_t n = 0;
    for (auto const& t : texts(out, text))
        n += t.opacity_factor > 0.0f ? 1 : 0;
    return n;
}

} // namespace welcome_stage
