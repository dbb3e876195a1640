// The settings card's resize grips: four edges and four corners. The card
// stays centred, so a grip sets the extent to twice the pointer's distance
// from the centre and the opposite side moves as well.

#include <algorithm>
#include <array>
#include <cmath>

#include "gui/interact.hpp"
#include "wendle_ui/settings_page.hpp"

namespace wendle_ui::settings_page {

using gui::Rect;
using gui::Vec2;

namespace {

    struct Grip {
        int dx;
        int dy;
    };

    constexpr std::array<Grip, 8> GRIPS { { { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 }, { -1, -1 }, { 1, -1 }, { -1, 1 },
        { 1, 1 } } };

    // Clicks and drags, never the keyboard focus: Tab walks the card's controls.
    constexpr gui::Sense GRIP_SENSE { true, true, false };

    constexpr float EDGE_THICKNESS = 6.0f;
    constexpr float CORNER_THICKNESS = 14.0f;
    constexpr float CORNER_LENGTH = 14.0f;

    // The span of a grip on one axis from the card's low to high edge.
    std::pair<float, float> span_of(int direction, float low, float high, float thickness)
    {
        if (direction < 0)
            return { low, low + thickness };
        if (direction > 0)
            return { high - thickness, high };
        return { low + CORNER_LENGTH, high - CORNER_LENGTH };
    }

    gui::CursorIcon cursor_of(Grip grip)
    {
        if (grip.dx == 0)
            return gui::CursorIcon::ResizeVertical;
        if (grip.dy == 0)
            return gui::CursorIcon::ResizeHorizontal;
        return grip.dx == grip.dy ? gui::CursorIcon::ResizeNwSe : gui::CursorIcon::ResizeNeSw;
    }

} // namespace

Grips resize_grips(gui::ui::Ui& ui, Rect const& card, Vec2 least, Vec2 largest)
{
    Grips out;
    Rect const clip = ui.clip_rect();
    for (Grip const grip : GRIPS) {
        float const thickness = grip.dx != 0 && grip.dy != 0 ? CORNER_THICKNESS : EDGE_THICKNESS;
        auto const [x0, x1] = span_of(grip.dx, card.min.x, card.max.x, thickness);
        auto const [y0, y1] = span_of(grip.dy, card.min.y, card.max.y, thickness);
        Rect const rect = Rect({ x0, y0 }, { x1, y1 }).intersect(clip);
        gui::Id const id = gui::id::child(gui::id::child(gui::id::make("settings-grip"), grip.dx), grip.dy);
        gui::Response const r = ui.interact(rect, id, GRIP_SENSE);
        if (r.hovered || r.dragged())
            ui.ctx().set_cursor_icon(cursor_of(grip));
        if (r.dragged() && r.interact_pointer_pos) {
            gui::Pos2 const centre = card.center();
            gui::Pos2 const at = *r.interact_pointer_pos;
            Vec2 size = card.size();
            if (grip.dx != 0)
                size.x = 2.0f * std::abs(at.x - centre.x);
            if (grip.dy != 0)
                size.y = 2.0f * std::abs(at.y - centre.y);
            out.size = Vec2 { std::clamp(size.x, least.x, largest.x), std::clamp(size.y, least.y, largest.y) };
        }
        if (grip.dx == 0 && grip.dy == -1 && r.double_clicked())
            out.toggle_zoom = true;
        if (r.drag_stopped())
            out.changed = true;
    }
    return out;
}

} // namespace wendle_ui::settings_page
