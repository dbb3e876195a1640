/*
 * Opens and closes a floating layer around its content. begin works out the rectangle from the
 * fixed size or the one remembered, then pushes the layer, the id and the accessibility parent;
 * end pops them and stores the size the content used. The two must be paired, or those stacks stay
 * out of balance.
 */
#include "gui/area.hpp"

namespace gui::area {

using ui_state::LayerInfo;

namespace {

    // What an area remembers between frames.
    struct AreaMemory {
        Vec2 size;
    };

    // Right and bottom are corrected first, then left and top, so a rectangle larger than the
    // screen keeps its left-top corner visible. On a screen 0 to 100, a span 90 to 130 moves to 60
    // to 100, and 0 to 150 stays at 0.
    Rect keep_inside(Rect rect, Rect screen)
    {
        Vec2 shift;
        if (rect.max.x > screen.max.x)
            shift.x = screen.max.x - rect.max.x;
        if (rect.min.x + shift.x < screen.min.x)
            shift.x = screen.min.x - rect.min.x;
        if (rect.max.y > screen.max.y)
            shift.y = screen.max.y - rect.max.y;
        if (rect.min.y + shift.y < screen.min.y)
            shift.y = screen.min.y - rect.min.y;
        return rect.translate(shift);
    }

} // namespace

Rect Area::begin(Context& ctx)
{
    auto& s = state(ctx);
    Vec2 size;
    if (m_size)
        size = *m_size;
    else if (auto* remembered = s.memory().get<AreaMemory>(m_id))
        size = remembered->size;
    // With no size known yet, the area is laid out as empty around its position.
    Rect rect = m_pivot.anchor_size(m_pos, size);
    if (m_constrain)
        rect = keep_inside(rect, ctx.screen_rect());
    LayerInfo& info = s.layer_info(layer_id());
    info.area_rect = rect;
    info.interactable = m_interactable;
    s.push_layer(layer_id());
    s.ids().push(m_id);
    s.push_access_parent(m_id);
    if (auto* node = s.node(m_id)) {
        if (node->role == accessibility::Role::Unknown)
            node->role = accessibility::Role::Group;
        node->bounds = rect;
    }
    return rect;
}

void Area::end(Context& ctx, Rect rect, std::optional<Vec2> used)
{
    auto& s = state(ctx);
    // The reverse of the order begin pushed them in.
    s.pop_access_parent();
    s.ids().pop();
    s.pop_layer();
    if (!used)
        return;
    AreaMemory& mem = s.memory().get_temp_or_insert<AreaMemory>(m_id);
    bool changed = mem.size != *used;
    mem.size = *used;
    s.layer_info(layer_id()).area_rect = Rect::from_min_size(rect.min, *used);
    // A new size moves all but a left-top area that fits, and keeping it inside
    // the screen may move that too: lay it out again at once.
    if (changed && !m_size)
        ctx.request_discard("area size changed");
}

} // namespace gui::area
