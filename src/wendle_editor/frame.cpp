/*
 * Copies a frame's input out of the gui context, with small helpers to store a page number, word a
 * formula error and place the input method.
 */
#include "wendle_editor/frame.hpp"

#include <algorithm>
#include <cstdint>
#include <variant>

#include "gui/context.hpp"
#include "gui/interact.hpp"

namespace wendle_editor {

void InputSnapshot::take(gui::context::Context const& ctx)
{
    gui::input_state::InputState const& in = ctx.input();
    time = in.time;
    events.assign(in.events().begin(), in.events().end());
    modifiers = in.modifiers;
    scroll_delta = in.smooth_scroll_delta;
    // True for a press within this frame, even if the button is up again by its end;
    // `primary_down` tells the state now.
    primary_pressed = std::any_of(events.begin(), events.end(), [](gui::Event const& e) {
        auto const* b = std::get_if<gui::input::PointerButtonEvent>(&e);
        return b && b->pressed && b->button == gui::PointerButton::Primary;
    });
    primary_down = in.button_down(gui::PointerButton::Primary);
    pointer = in.pointer.latest_pos;
    // During a drag this stays where the press began; without a button down or a known origin it
    // is the latest position.
    interact_pointer = in.any_button_down() && in.pointer.press_origin ? in.pointer.press_origin : pointer;
}

void store_page(gui::context::Context& ctx, gui::Id page_id, std::size_t page)
{
    // Stored as 64 bits whatever the width of size_t.
    gui::memory_of(ctx).insert_temp<std::uint64_t>(page_id, std::uint64_t { page });
}

std::string formula_tip(std::string_view error)
{
    std::string tip = "Can't draw this formula\n";
    tip += error;
    return tip;
}

gui::output::ImeOutput ime_area(gui::TSTransform const& to_screen, gui::Rect editor, gui::Rect caret)
{
    return gui::output::ImeOutput { to_screen.apply(editor), to_screen.apply(caret) };
}

} // namespace wendle_editor
