#pragma once
// A headless screen for the kit's controls: a theme, a font set and a kit,
// one root region per frame, and readers of what a frame painted.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/interact_support.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace kit_test {

inline gui::Rect box(float x, float y, float w, float h)
{
    return gui::Rect::from_min_size({ x, y }, { w, h });
}

class Screen {
public:
    explicit Screen(bool access = false, wendle_ui::theme::Theme look = wendle_ui::theme::Theme::dark(),
        gui::Vec2 size = { 600, 400 })
        : frames(size)
        , theme(std::move(look))
    {
        gui::set_accessibility(frames.ctx(), access);
    }
    gui_test::Frames frames;
    wendle_ui::theme::Theme theme;
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };

    gui::FullOutput const& run(std::function<void(gui::Ui&)> const& body, std::vector<gui::input::Event> events = {},
        std::optional<double> time = std::nullopt)
    {
        return frames.run(
            std::move(events),
            [&](gui::Context& ctx) {
                gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("screen"), ctx.screen_rect());
                body(ui);
            },
            time);
    }
    gui::Context& ctx() { return frames.ctx(); }
};

template<typename T> std::vector<T> shapes_of(gui::FullOutput const& out)
{
    std::vector<T> found;
    for (auto const& s : out.shapes)
        if (auto const* v = std::get_if<T>(&s.shape.value))
            found.push_back(*v);
    return found;
}

/// The texts a frame painted, in order.
inline std::vector<gui::shape::TextShape> texts_of(gui::FullOutput const& out)
{
    return shapes_of<gui::shape::TextShape>(out);
}

/// The rectangle a painted text covers.
inline gui::Rect text_rect(gui::shape::TextShape const& text)
{
    return text.galley->rect.translate(text.pos);
}

/// The painted text whose laid-out text starts with `prefix`.
inline std::optional<gui::shape::TextShape> text_starting(gui::FullOutput const& out, std::string const& prefix)
{
    for (auto const& t : texts_of(out))
        if (t.galley->job.text.rfind(prefix, 0) == 0)
            return t;
    return std::nullopt;
}

inline gui::accessibility::Node const& node(gui::FullOutput const& out, gui::Id id)
{
    static gui::accessibility::Node const none;
    if (!out.accessibility)
        return none;
    auto const* n = out.accessibility->find({ id.value });
    return n ? *n : none;
}

} // namespace kit_test
