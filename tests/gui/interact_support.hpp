#pragma once
// Scripted input for whole headless frames.

#include <functional>
#include <vector>

#include "gui/headless.hpp"
#include "gui/interact.hpp"

namespace gui_test {

using gui::Pos2;
using gui::input::Event;
using gui::input::PointerButton;
using gui::input::RawInput;

inline Event moved(Pos2 p)
{
    return gui::input::PointerMovedEvent { p };
}
inline Event pressed(Pos2 p, PointerButton b = PointerButton::Primary)
{
    return gui::input::PointerButtonEvent { p, b, true, {} };
}
inline Event released(Pos2 p, PointerButton b = PointerButton::Primary)
{
    return gui::input::PointerButtonEvent { p, b, false, {} };
}
inline Event key(gui::Key k, bool shift = false)
{
    gui::Modifiers m;
    m.shift = shift;
    return gui::input::KeyEvent { k, true, false, m };
}
inline std::vector<Event> click_at(Pos2 p)
{
    return { moved(p), pressed(p), released(p) };
}

/// A headless screen whose frames run one UI function with scripted events
/// and, optionally, a set clock.
class Frames {
public:
    explicit Frames(gui::Vec2 size = { 400, 300 })
        : m_headless(size)
    {
    }
    gui::Context& ctx() { return m_headless.ctx(); }

    gui::FullOutput const& run(std::vector<Event> events, std::function<void(gui::Context&)> const& ui,
        std::optional<double> time = std::nullopt)
    {
        RawInput raw;
        raw.events = std::move(events);
        raw.time = time;
        raw.viewport.screen_reader = screen_reader;
        return m_headless.run(std::move(raw), ui);
    }
    /// Every frame says a screen reader reads the window.
    bool screen_reader = false;
    gui::headless::Headless& headless() { return m_headless; }

private:
    gui::headless::Headless m_headless;
};

} // namespace gui_test
