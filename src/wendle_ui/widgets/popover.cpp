#include "wendle_ui/widgets/popover.hpp"

#include <variant>

#include "gui/area.hpp"
#include "gui/interact.hpp"
#include "gui/scroll.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_ui::widgets {

namespace {

    using gui::Pos2;
    using gui::Rect;
    using gui::Vec2;

    // Whether a button went down this frame outside the popover and its anchor.
    bool pressed_outside(gui::Context& ctx, Rect const& rect, std::optional<Rect> const& anchor)
    {
        auto const& in = ctx.input();
        bool pressed = false;
        for (auto const& event : in.events()) {
            auto const* b = std::get_if<gui::input::PointerButtonEvent>(&event);
            pressed = pressed || (b && b->pressed);
        }
        std::optional<Pos2> pos = in.pointer.latest_pos;
        if (!pressed || !pos)
            return false;
        return !rect.contains(*pos) && !(anchor && anchor->contains(*pos));
    }

    /// Whether Escape was pressed, taking it: the popover lies over what
    /// opened it (a dialog drawn after it among them), which is not to close
    /// on the same key. A field inside that took it first closes it too.
    bool escape_pressed(gui::Context& ctx)
    {
        auto const& events = ctx.input().events();
        bool pressed = false;
        for (std::size_t i = 0; i < events.size(); ++i) {
            auto const* k = std::get_if<gui::input::KeyEvent>(&events[i]);
            if (!k || !k->pressed || k->key != gui::Key::Escape)
                continue;
            pressed = true;
            gui::consume_event(ctx, i);
        }
        return pressed;
    }

} // namespace

gui::LayerId Popover::layer() const
{
    return { parent ? parent->order : gui::Order::Foreground, id };
}

Popover::Frame Popover::show_frame(gui::Context& ctx, FnRef<void(gui::ui::Ui&)> content) const
{
    gui::LayerId const layer_id = layer();
    auto const m = static_cast<float>(margin);
    gui::Area area(id);
    area.order(layer_id.order).fixed_pos(pos).pivot(pivot).interactable(true).constrain(constrain);
    gui::AreaResponse shown = area.show(ctx, [&](gui::Painter& painter, Rect rect) -> Vec2 {
        gui::Frame frame = theme.popup(1, theme.raised, radius, static_cast<std::int8_t>(margin));
        std::size_t under = painter.add(gui::Shape {});
        Pos2 origin = rect.min + Vec2 { m, m };
        Rect screen = ctx.screen_rect();
        float room = width ? *width : std::max(0.0f, screen.max.x - origin.x - m);
        gui::ui::Ui ui(ctx, layer_id, gui::id::child(id, "content"),
            Rect::from_min_size(origin, { room, std::max(0.0f, screen.height() - 2.0f * m) }));
        ui.set_direction(gui::ui::Direction::TopDown);
        ui.set_cross_align(gui::ui::CrossAlign::Min);
        ui.set_item_spacing({ 0.0f, gap });
        if (max_height) {
            // Without a fixed width the list is as wide as its content, not as
            // the room left to the window's edge.
            gui::ScrollArea(gui::id::child(id, "scroll"))
                .vertical(true)
                .auto_shrink(!width, true)
                .max_height(*max_height)
                .min_scrolled_height(*max_height)
                .show(ui, [&](gui::ui::Ui& inner) { content(inner); });
        } else {
            content(ui);
        }
        Rect used = ui.min_rect();
        Rect inner { origin,
            { width ? origin.x + *width : std::max(origin.x, used.max.x), std::max(origin.y, used.max.y) } };
        painter.set(under, frame.shape_around(inner));
        return frame.rect_around(inner).size();
    });
    // Sublayer and flags come after the area so its own widgets were laid out first.
    if (parent)
        gui::set_sublayer(ctx, *parent, layer_id);
    Frame out;
    out.rect = shown.rect;
    out.clicked_outside = pressed_outside(ctx, shown.rect, anchor);
    out.escaped = escape_pressed(ctx);
    // Its owner closes it on either, after this frame has already drawn it:
    // the frame that shows it gone must come without waiting for more input.
    if (out.clicked_outside || out.escaped)
        ctx.request_repaint();
    return out;
}

} // namespace wendle_ui::widgets
