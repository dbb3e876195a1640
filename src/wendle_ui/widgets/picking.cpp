/*
 * Drains the four keys from the frame's input first, then derives the new highlight from the old
 * index and the row count, keeping no state between calls.
 */
#include "wendle_ui/widgets/picking.hpp"

#include <algorithm>

#include "gui/interact.hpp"

namespace wendle_ui::widgets {

namespace {

    /// Takes every press of `key` without modifiers this frame, repeats included,
    /// and says whether there was one.
    bool take_all(gui::Context& ctx, gui::Key key)
    {
        bool any = false;
        while (gui::consume_key(ctx, gui::Modifiers {}, key))
            any = true;
        return any;
    }

} // namespace

Picking picking(gui::Context& ctx, std::size_t current, std::size_t count)
{
    bool const up = take_all(ctx, gui::Key::ArrowUp);
    bool const down = take_all(ctx, gui::Key::ArrowDown);
    bool const enter = take_all(ctx, gui::Key::Enter);
    bool const escape = take_all(ctx, gui::Key::Escape);

    // Zero rows needs its own case because count - 1 would wrap round on an unsigned value; the
    // index is then 0, while picked still follows Enter alone.
    std::size_t const last = count == 0 ? 0 : count - 1;
    std::size_t const base = std::min(current, last);

    Picking p;
    if (down) {
        // With 5 rows, 3 goes to 4 with moved set; 4 stays at 4 without it.
        p.index = std::min(base + 1, last);
        p.moved = current < last;
    } else if (up) {
        p.index = base == 0 ? 0 : base - 1;
        p.moved = base > 0;
    } else {
        p.index = base;
    }
    p.navigated = up || down;
    p.picked = enter;
    p.cancelled = escape;
    return p;
}

} // namespace wendle_ui::widgets
