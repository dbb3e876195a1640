/*
 * Keeps small pieces of window state in the toolkit's memory under fixed names, and turns gestures
 * on the title bar into window commands. A drag start sends the move command and raises a flag;
 * `release_handed_off` later takes that flag and adds the button release to the raw input.
 */
#include "wendle_ui/window.hpp"

#include "gui/interact.hpp"
#include "gui/output.hpp"

namespace wendle_ui::window {

namespace {

    gui::Id key(char const* name)
    {
        return gui::id::make(name);
    }

} // namespace

bool zoomed(gui::Context& ctx)
{
    // Only a missing entry falls through: a stored false wins over a viewport that reports itself
    // maximized.
    if (auto stored = gui::memory_of(ctx).get_copy<bool>(key("window-zoomed")))
        return *stored;
    return ctx.input().viewport.maximized.value_or(false);
}

std::optional<float> buttons_center(gui::Context& ctx)
{
    return gui::memory_of(ctx).get_copy<float>(key("window-buttons-center"));
}

void set_zoomed(gui::Context& ctx, bool zoomed)
{
    gui::memory_of(ctx).insert_temp<bool>(key("window-zoomed"), zoomed);
}

void set_buttons_center(gui::Context& ctx, float center)
{
    gui::memory_of(ctx).insert_temp<float>(key("window-buttons-center"), center);
}

bool take_handed_off(gui::Context& ctx)
{
    gui::Memory& memory = gui::memory_of(ctx);
    gui::Id const id = key("pointer-handed-off");
    bool const handed = memory.get_copy<bool>(id).value_or(false);
    // Reading clears the flag, so one drag yields at most one release.
    memory.remove<bool>(id);
    return handed;
}

bool release_handed_off(gui::Context& ctx, gui::input::RawInput& raw)
{
    // The flag is spent even when no pointer position is known and nothing gets appended.
    if (!take_handed_off(ctx))
        return false;
    std::optional<gui::Pos2> const pos = ctx.input().pointer.latest_pos;
    if (!pos)
        return false;
    raw.events.push_back(
        gui::input::PointerButtonEvent { *pos, gui::input::PointerButton::Primary, false, raw.modifiers });
    return true;
}

} // namespace wendle_ui::window

namespace wendle_ui {

gui::Response window_drag_area(gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id)
{
    gui::Context& ctx = ui.ctx();
    // Not focusable: the window's empty bar is no stop for the Tab key.
    gui::Response r = ui.interact(rect, id, gui::Sense { true, true, false });
    if (r.drag_started()) {
        ctx.send_viewport_cmd(gui::output::command::StartMove {});
        // Name and type must match what `take_handed_off` reads.
        gui::memory_of(ctx).insert_temp<bool>(gui::id::make("pointer-handed-off"), true);
    }
    if (r.double_clicked())
        ctx.send_viewport_cmd(gui::output::command::Maximized { !window::zoomed(ctx) });
    return r;
}

} // namespace wendle_ui
