/*
 * Runs widget code in frames without a window and sorts the result into lists a test can index.
 * Screen keeps one frame runner, theme, font set and kit across calls, so a test can lay a body
 * out in one run and send events or read results in the next. paint() wraps run() with an icon
 * watcher and then splits the output by shape type, while node() reads the accessibility tree,
 * which needs a Screen made with access on.
 */
#pragma once
// A headless screen with the kit, and readers of what a frame painted and
// told assistive technology, for the pickers' tests.

#include <functional>
#include <optional>
#include <vector>

#include "gui/interact_support.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace pick_test {

using gui::Color32;
using gui::Context;
using gui::Id;
using gui::Pos2;
using gui::Rect;
using gui::Ui;
using gui::Vec2;

inline Rect box(float x, float y, float w, float h)
{
    return Rect::from_min_size({ x, y }, { w, h });
}

class Screen {
public:
    explicit Screen(bool access = false, Vec2 size = { 600, 400 })
        : frames(size)
    {
        gui::set_accessibility(frames.ctx(), access);
    }
    gui_test::Frames frames;
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    // Must stay below theme and fonts: members are initialised in declaration order, and the kit
    // is built from both.
    wendle_ui::widgets::Kit kit { theme, fonts };

    gui::FullOutput const& run(std::function<void(Ui&)> const& body, std::vector<gui::input::Event> events = {},
        std::optional<double> time = std::nullopt)
    {
        return frames.run(
            std::move(events),
            [&](Context& ctx) {
                // The layer, id and rectangle are the same in each run, so ids derived from this
                // Ui match from frame to frame.
                Ui ui(ctx, gui::LayerId::background(), gui::id::make("screen"), ctx.screen_rect());
                body(ui);
            },
            time);
    }
    Context& ctx() { return frames.ctx(); }
};

template<typename T> std::vector<T> shapes_of(gui::FullOutput const& out)
{
    std::vector<T> found;
    // Keeps the output's order, which the tests rely on when they index the results.
    for (auto const& s : out.shapes)
        if (auto const* v = std::get_if<T>(&s.shape.value))
            found.push_back(*v);
    return found;
}

inline gui::accessibility::Node const& node(gui::FullOutput const& out, Id id)
{
    // Static, so the reference returned for a missing node or tree stays valid.
    static gui::accessibility::Node const none;
    if (!out.accessibility)
        return none;
    auto const* n = out.accessibility->find({ id.value });
    return n ? *n : none;
}

/// The shapes and icons of one frame.
struct Painted {
    std::vector<wendle_ui::widgets::testing::IconCall> icons;
    std::vector<gui::shape::RectShape> rects;
    std::vector<gui::shape::CircleShape> circles;
    std::vector<gui::shape::TextShape> texts;
    std::vector<gui::shape::LineSegmentShape> segments;
    std::vector<gui::shape::PathShape> paths;
};

inline Painted paint(Screen& s, std::function<void(Ui&)> const& body, std::vector<gui::input::Event> events = {})
{
    Painted p;
    // Installed before the run because icons are reported while the body draws, not read from the
    // output.
    wendle_ui::widgets::testing::WatchIcons watch([&](auto const& call) { p.icons.push_back(call); });
    auto const& out = s.run(body, std::move(events));
    p.rects = shapes_of<gui::shape::RectShape>(out);
    p.circles = shapes_of<gui::shape::CircleShape>(out);
    p.texts = shapes_of<gui::shape::TextShape>(out);
    p.segments = shapes_of<gui::shape::LineSegmentShape>(out);
    p.paths = shapes_of<gui::shape::PathShape>(out);
    return p;
}

/// The text a painted galley shows.
inline std::string text_of(gui::shape::TextShape const& t)
{
    // The layout job keeps the whole string, even when the galley is elided.
    return t.galley->job.text;
}

} // namespace pick_test
