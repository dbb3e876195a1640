#include "gui/scroll.hpp"

namespace gui::scroll {

namespace {

    struct ScrollMemory {
        Vec2 content_size;
    };

    Id offset_id(Id id)
    {
        return id::child(id, "offset");
    }

    Vec2 clamp_offset(Vec2 offset, Vec2 content, Rect viewport, bool vertical, bool horizontal)
    {
        Vec2 max { std::max(0.0f, content.x - viewport.width()), std::max(0.0f, content.y - viewport.height()) };
        auto fix = [](float v, float hi) { return std::isfinite(v) ? std::clamp(v, 0.0f, hi) : 0.0f; };
        return { horizontal ? fix(offset.x, max.x) : 0.0f, vertical ? fix(offset.y, max.y) : 0.0f };
    }

    Rect bar_track(Rect viewport)
    {
        return { { viewport.max.x - BAR_WIDTH, viewport.min.y }, viewport.max };
    }

    Rect bar_handle(Rect viewport, float offset, float content)
    {
        Rect track = bar_track(viewport);
        float h = track.height() * std::clamp(viewport.height() / content, 0.0f, 1.0f);
        h = std::max(h, std::min(track.height(), 16.0f));
        float travel = track.height() - h;
        float scrollable = content - viewport.height();
        float top = scrollable > 0.0f ? track.min.y + travel * (offset / scrollable) : track.min.y;
        return { { track.min.x, top }, { track.max.x, top + h } };
    }

} // namespace

void ScrollArea::scroll_to(Context& ctx, Id id, Vec2 offset)
{
    memory_of(ctx).insert_persisted<Vec2>(offset_id(id), offset);
}

Vec2 ScrollArea::offset_of(Context& ctx, Id id)
{
    return memory_of(ctx).get_persisted_or_insert<Vec2>(offset_id(id));
}

Vec2 ScrollArea::begin(Context& ctx, Rect viewport)
{
    auto& s = state(ctx);
    s.register_scroll_area(m_id, viewport);
    Vec2& offset = s.memory().get_persisted_or_insert<Vec2>(offset_id(m_id));
    ScrollMemory const* mem = s.memory().get<ScrollMemory>(m_id);
    Vec2 content = mem ? mem->content_size : Vec2 {};
    if (s.wheel_target() == m_id) {
        Vec2 wheel = ctx.input().smooth_scroll_delta;
        // Only a vertical area scrolls vertically with a horizontal wheel pressed with shift, and so on:
        // keep it simple, each axis takes its own movement.
        if (m_vertical)
            offset.y -= wheel.y;
        if (m_horizontal)
            offset.x -= wheel.x;
    }
    // Before the content has reported its size (a restored offset in the first
    // frame) the offset stands; the end of the frame clamps it.
    if (mem)
        offset = clamp_offset(offset, content, viewport, m_vertical, m_horizontal);
    if (auto* node = s.node_or_create(m_id)) {
        node->role = accessibility::Role::ScrollView;
        node->bounds = viewport;
    }
    s.push_access_parent(m_id);
    return offset;
}

ScrollOutput ScrollArea::end(Context& ctx, Painter const& parent, Rect viewport, Vec2 used)
{
    auto& s = state(ctx);
    s.pop_access_parent();
    s.memory().get_temp_or_insert<ScrollMemory>(m_id).content_size = used;
    Vec2& offset = s.memory().get_persisted_or_insert<Vec2>(offset_id(m_id));
    offset = clamp_offset(offset, used, viewport, m_vertical, m_horizontal);

    if (m_vertical && used.y > viewport.height()) {
        // The bar is laid out after the content, so it sits above it for the pointer.
        Id bar_id = id::child(m_id, "vbar");
        Response bar = interact(ctx, bar_track(viewport), bar_id, Sense { false, true, false });
        if (bar.dragged()) {
            float scrollable = used.y - viewport.height();
            float travel = viewport.height() - bar_handle(viewport, 0.0f, used.y).height();
            if (travel > 0.0f)
                offset.y += bar.drag_delta.y * scrollable / travel;
            offset = clamp_offset(offset, used, viewport, m_vertical, m_horizontal);
        }
        Painter p = parent.with_clip_rect(viewport);
        std::uint8_t alpha = bar.hovered || bar.dragged() ? 160 : 90;
        p.rect_filled(bar_handle(viewport, offset.y, used.y).shrink(1.0f), CornerRadius::same(BAR_WIDTH / 2),
            color::Color32::from_rgba_unmultiplied(0, 0, 0, alpha));
    }
    return { m_id, viewport, offset, used };
}

} // namespace gui::scroll
