#pragma once
// A drawing view run frame by frame on a headless screen with a scripted
// pointer and keyboard: presses, moves, releases, drags, clicks, double
// clicks, keys and typing, each one frame or a few.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "../paint_support.hpp"
#include "gui/headless.hpp"
#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor::drawing::testing {

inline gui::Rect const VIEW = gui::Rect::from_min_size({ 0, 0 }, { 800, 600 });

inline Drawing drawing_of(std::string_view json)
{
    auto parsed = Drawing::parse(json);
    EXPECT_TRUE(parsed) << json;
    return parsed ? std::move(*parsed) : Drawing {};
}

/// An element of `kind` with the id and box given, as a file holds it.
inline Element element(
    wendle_core::excalidraw::Kind::Tag kind, std::string id, float x, float y, float width, float height)
{
    Element made = Element::create(kind, x, y, width, height);
    made.id = std::move(id);
    return made;
}

inline gui::Modifiers ctrl()
{
    gui::Modifiers m;
    m.ctrl = m.command = true;
    return m;
}

inline gui::Modifiers shifted(gui::Modifiers m = {})
{
    m.shift = true;
    return m;
}

struct Pen {
    /// A view of `drawing` whose screen points and drawing units coincide
    /// (no fit, zoom 1, drawing point (0, 0) at the screen's corner), with
    /// the pointer resting in a corner. The view reaches past the screen's
    /// top and left, so its toolbar and style panel lie off screen, out of
    /// the way of the gestures tried.
    explicit Pen(Drawing drawing = {}, bool dark = false)
        : theme(dark ? wendle_ui::theme::Theme::dark() : wendle_ui::theme::Theme::light())
        , view(std::move(drawing), gui::id::make("pen"))
    {
        fonts.has_weight_axis = true;
        view.fitted = true;
        view.pan = gui::Vec2 { 0, 0 } - rect.min;
        frame({ gui::input::PointerMovedEvent { { 790, 590 } } });
    }

    DrawingOutput frame(std::vector<gui::Event> events = {}, std::function<void(gui::Context&)> const& before = {})
    {
        gui::RawInput raw;
        raw.events = std::move(events);
        raw.time = time;
        raw.modifiers = modifiers;
        DrawingOutput out;
        headless.run(std::move(raw), [&](gui::Context& ctx) {
            if (before)
                before(ctx);
            gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, screen);
            out = view.show_with(ui, rect, theme, fonts, {});
            if (after)
                after(ctx);
        });
        changes += out.changed ? 1 : 0;
        return out;
    }
    DrawingOutput move(gui::Pos2 p) { return frame({ gui::input::PointerMovedEvent { p } }); }
    DrawingOutput press(gui::Pos2 p, gui::PointerButton b = gui::PointerButton::Primary)
    {
        return frame({ gui::input::PointerMovedEvent { p }, gui::input::PointerButtonEvent { p, b, true, modifiers } });
    }
    DrawingOutput release(gui::Pos2 p, gui::PointerButton b = gui::PointerButton::Primary)
    {
        return frame(
            { gui::input::PointerMovedEvent { p }, gui::input::PointerButtonEvent { p, b, false, modifiers } });
    }
    /// A press at `from`, a move past the drag threshold, on to `to` (in
    /// `steps` moves), and the release there.
    DrawingOutput drag(gui::Pos2 from, gui::Pos2 to, int steps = 1)
    {
        settle();
        move(from);
        press(from);
        gui::Vec2 const nudge { 20, 20 };
        move(from + nudge);
        for (int i = 1; i <= steps; ++i)
            move(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
        return release(to);
    }
    DrawingOutput click(gui::Pos2 p)
    {
        settle();
        move(p);
        press(p);
        return release(p);
    }
    DrawingOutput double_click(gui::Pos2 p)
    {
        settle();
        move(p);
        press(p);
        release(p);
        press(p);
        return release(p);
    }
    DrawingOutput key(gui::Key k, gui::Modifiers m = {})
    {
        return frame({ gui::input::KeyEvent { k, true, false, m }, gui::input::KeyEvent { k, false, false, m } });
    }
    DrawingOutput keys(std::vector<gui::Key> const& pressed)
    {
        std::vector<gui::Event> events;
        for (gui::Key k : pressed)
            events.push_back(gui::input::KeyEvent { k, true, false, {} });
        return frame(std::move(events));
    }
    DrawingOutput type(std::string text) { return frame({ gui::input::TextEvent { std::move(text) } }); }
    /// One frame in which the view is given the keyboard.
    void focus()
    {
        frame({}, [&](gui::Context& ctx) { view.focus(ctx); });
        frame();
    }
    // Far enough from the last click that the next is no double click.
    void settle() { time += 1.0; }

    std::vector<wendle_editor::testing::Painted> shapes() const
    {
        return wendle_editor::testing::flatten(headless.output().shapes);
    }
    gui::Context& ctx() { return headless.ctx(); }
    std::size_t steps() const { return view.undo.size(); }
    Element const& at(std::size_t index) const { return view.drawing.elements.at(index); }

    /// Runs at the end of every frame's pass, the view's widgets still at hand.
    std::function<void(gui::Context&)> after;
    double time = 0.0;
    gui::Modifiers modifiers;
    gui::Rect rect = gui::Rect::from_min_size({ -400, -200 }, { 1600, 1000 });
    gui::Rect screen = gui::Rect::from_min_size({ 0, 0 }, { 1280, 800 });
    gui::headless::Headless headless { { 1280, 800 } };
    wendle_ui::theme::Theme theme;
    wendle_ui::fonts::FontSet fonts;
    DrawingView view;
    /// Frames that reported a change.
    int changes = 0;
};

} // namespace wendle_editor::drawing::testing
