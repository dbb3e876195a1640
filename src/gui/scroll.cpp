/*
 * Keeps a scroll offset and the last content size for an area in the context's memory, and turns
 * wheel, keyboard and bar movement into that offset. A frame runs begin, then the content, then
 * end; inside a region, place_in first guesses the viewport from the last content size and
 * finish_placement settles it from the size just used. begin pushes scroll and accessibility
 * entries that end pops, so the two must pair. begin only knows the previous content size, so end
 * clamps the offset again with the new one.
 */
#include "gui/scroll.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gui::scroll {

namespace {

    // Written by end and read by the next begin and place_in. Its absence marks an area whose
    // content has not been measured yet.
    struct ScrollMemory {
        Vec2 content_size;
    };

    Id offset_id(Id id)
    {
        return id::child(id, "offset");
    }

    // Limits an axis to 0 up to content minus viewport: content 500 high in a 200 high viewport
    // allows 0 to 300, and content that fits allows only 0. An axis that does not scroll is forced
    // to 0. A NaN or infinite offset also becomes 0, since std::clamp would let NaN through.
    Vec2 clamp_offset(Vec2 offset, Vec2 content, Rect viewport, bool vertical, bool horizontal)
    {
        Vec2 max { std::max(0.0f, content.x - viewport.width()), std::max(0.0f, content.y - viewport.height()) };
        auto fix = [](float v, float hi) { return std::isfinite(v) ? std::clamp(v, 0.0f, hi) : 0.0f; };
        return { horizontal ? fix(offset.x, max.x) : 0.0f, vertical ? fix(offset.y, max.y) : 0.0f };
    }

    // Room a solid bar takes beside the content.
    float bar_room(ui::ScrollBarStyle const& bars)
    {
        return bars.floating ? 0.0f : bars.bar_width + bars.bar_inner_margin + bars.bar_outer_margin;
    }

    // The content's extent along an axis in a viewport of `room`: all of it
    // when shrinking, else the room, and the content where the room has no end.
    float fit(float content, float room, bool shrink)
    {
        if (!std::isfinite(room))
            return content;
        return shrink ? std::min(content, room) : room;
    }

    float axis(Vec2 v, int a)
    {
        return a == 0 ? v.x : v.y;
    }
    // Builds a rectangle from extents along and across the scroll axis, so one piece of bar code
    // serves both; axis 1 is vertical, 0 horizontal.
    Rect on_axis(int a, float along_min, float along_max, float across_min, float across_max)
    {
        return a == 1 ? Rect { { across_min, along_min }, { across_max, along_max } }
                      : Rect { { along_min, across_min }, { along_max, across_max } };
    }

    // The track of the bar that scrolls along axis `a`: at the right (for the
    // vertical bar) or bottom edge, `width` across.
    Rect bar_track(Rect viewport, int a, float width, ui::ScrollBarStyle const& bars)
    {
        int across = 1 - a;
        float edge = axis(viewport.max, across) - bars.bar_outer_margin;
        return on_axis(a, axis(viewport.min, a), axis(viewport.max, a), edge - width, edge);
    }

    // The handle takes the share of the track that the viewport takes of the content. With a 200
    // track, viewport 200, content 800 and offset 300, it is 50 long, has 150 of travel and starts
    // 75 into the track. Travel is measured after the minimum length is applied, so the largest
    // offset still puts the handle's end at the track's end.
    Rect bar_handle(Rect track, int a, float viewport, float offset, float content, float min_length)
    {
        float length = axis(track.size(), a);
        float h = length * std::clamp(viewport / content, 0.0f, 1.0f);
        h = std::max(h, std::min(length, min_length));
        float travel = length - h;
        float scrollable = content - viewport;
        float start = axis(track.min, a) + (scrollable > 0.0f ? travel * (offset / scrollable) : 0.0f);
        int across = 1 - a;
        return on_axis(a, start, start + h, axis(track.min, across), axis(track.max, across));
    }

} // namespace

void ScrollArea::scroll_to(Context& ctx, Id id, Vec2 offset)
{
    memory_of(ctx).insert_persisted<Vec2>(offset_id(id), offset);
}

Vec2 ScrollArea::offset_of(Context& ctx, Id id)
{
    // Asking for an id with no stored offset inserts a default one.
    return memory_of(ctx).get_persisted_or_insert<Vec2>(offset_id(id));
}

Vec2 ScrollArea::begin(Context& ctx, Rect viewport)
{
    auto& s = state(ctx);
    s.register_scroll_area(m_id, viewport);
    s.push_scroll(m_id, viewport, m_vertical, m_horizontal);
    // A reference into memory, so the wheel and the clamp below change the stored offset itself.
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

// Finds the room at the cursor and predicts the viewport from the last content size. The minimum
// height can exceed the room left but not the maximum: with 30 available, a minimum of 64 and a
// maximum of 200, the room is 64 high.
ScrollArea::Placement ScrollArea::place_in(ui::Ui const& ui) const
{
    Vec2 room = ui.available_size();
    Pos2 at = ui.direction() == ui::Direction::TopDown ? Pos2 { ui.max_rect().min.x, ui.cursor().y } : ui.cursor();
    room.y = std::min(room.y, m_max_height);
    // Content shorter than this still shrinks the viewport to itself below.
    if (std::isfinite(m_min_scrolled_height))
        room.y = std::max(room.y, std::min(m_min_scrolled_height, m_max_height));
    ScrollMemory const* mem = memory_of(ui.ctx()).get<ScrollMemory>(m_id);
    Vec2 last = mem ? mem->content_size : Vec2 {};
    Placement place;
    place.clip = Rect::from_min_size(at, room);
    Vec2 estimate { std::isfinite(room.x) ? room.x : last.x, std::isfinite(room.y) ? room.y : last.y };
    // Once measured, content 120 high in a room of 300 is expected to take 120 when shrinking, and
    // content 900 high takes 300.
    if (mem)
        estimate = { fit(last.x, room.x, m_shrink_width), fit(last.y, room.y, m_shrink_height) };
    place.estimate = Rect::from_min_size(at, estimate);
    // Room for a bar is set aside only if the last content overflowed, so a solid bar that newly
    // appears narrows the content one frame later.
    float beside = m_vertical && last.y > estimate.y ? bar_room(ui.scroll_bar_style()) : 0.0f;
    float below = m_horizontal && last.x > estimate.x ? bar_room(ui.scroll_bar_style()) : 0.0f;
    constexpr float inf = std::numeric_limits<float>::infinity();
    // A scrolled axis has no limit, so the content can report its full size; the other axis stops
    // where the bar begins.
    place.content_max
        = { m_horizontal ? inf : std::max(0.0f, room.x - beside), m_vertical ? inf : std::max(0.0f, room.y - below) };
    return place;
}

Rect ScrollArea::content_clip(Rect region_clip, Rect viewport) const
{
    Rect clip = region_clip.intersect(viewport);
    if (!m_clip_across)
        return clip;
    // A vertical area is still cut at its top and bottom, but its sides take the region's clip.
    if (!m_horizontal) {
        clip.min.x = region_clip.min.x;
        clip.max.x = region_clip.max.x;
    }
    if (!m_vertical) {
        clip.min.y = region_clip.min.y;
        clip.max.y = region_clip.max.y;
    }
    return clip;
}

// Height is settled first, because it decides whether a vertical bar needs room in the width; a
// horizontal overflow then adds bar room to the height. With both axes shrinking, content 100 by
// 500 in a room of 300 by 200 with a bar room of 10 gives 110 by 200.
Rect ScrollArea::finish_placement(ui::Ui& ui, Placement const& place, Vec2 used) const
{
    Vec2 room = place.clip.size();
    float beside = bar_room(ui.scroll_bar_style());
    float h = fit(used.y, room.y, m_shrink_height);
    float w = fit(used.x + (m_vertical && used.y > h ? beside : 0.0f), room.x, m_shrink_width);
    if (m_horizontal && used.x > w)
        h = fit(used.y + beside, room.y, m_shrink_height);
    Rect viewport = Rect::from_min_size(place.clip.min, { w, h });
    ui.advance_cursor_after_rect(viewport);
    return viewport;
}

ScrollOutput ScrollArea::end(
    Context& ctx, Painter const& parent, Rect viewport, Vec2 used, ui::ScrollBarStyle const& bars)
{
    auto& s = state(ctx);
    s.pop_access_parent();
    s.memory().get_temp_or_insert<ScrollMemory>(m_id).content_size = used;
    Vec2& offset = s.memory().get_persisted_or_insert<Vec2>(offset_id(m_id));
    // The content may have shrunk since begin: an offset of 300 falls to 200 when content 400 high
    // is left in a 200 high viewport.
    offset = clamp_offset(offset, used, viewport, m_vertical, m_horizontal);
    // The control the keyboard just reached scrolls into sight, and page
    // keys no control took scroll the area the focus is in.
    if (ui_state::UiState::Scrolled const moved = s.pop_scroll(ctx, viewport, offset, used);
        moved.delta.x != 0.0f || moved.delta.y != 0.0f) {
        Vec2 const was = offset;
        offset = clamp_offset(offset + moved.delta, used, viewport, m_vertical, m_horizontal);
        // The content already ran at the old offset, so a real move needs another frame. A move
        // the clamp cancels at either end asks for none.
        if (offset.x != was.x || offset.y != was.y) {
            ctx.request_repaint();
            if (moved.reveals)
                s.revealing();
        }
    }

    auto const& pointer = ctx.input().pointer;
    bool active = pointer.latest_pos && viewport.contains(*pointer.latest_pos);
    for (int a = 0; a < 2; ++a) {
        bool scrolls = a == 1 ? m_vertical : m_horizontal;
        float content = axis(used, a);
        float view = axis(viewport.size(), a);
        // Past this test content minus view is positive, which the handle and drag arithmetic
        // divide by or scale with.
        if (!scrolls || !(content > view))
            continue;
        // The bar is laid out after the content, so it sits above it for the pointer.
        Id bar_id = id::child(m_id, a == 1 ? "vbar" : "hbar");
        // The pointer area uses the full bar width even while a floating bar is drawn thin, so it
        // does not change with the animation.
        Rect reach = bar_track(viewport, a, bars.bar_width + bars.bar_inner_margin, bars);
        Response bar = interact(ctx, reach, bar_id, Sense { false, true, false });
        bool interacting = bar.hovered || bar.dragged();
        float width = bars.bar_width;
        if (bars.floating) {
            float t = animate_bool(ctx, id::child(bar_id, "wide"), interacting, 0.1f);
            width = bars.floating_width + (bars.bar_width - bars.floating_width) * t;
        }
        Rect track = bar_track(viewport, a, width, bars);
        float off = a == 1 ? offset.y : offset.x;
        if (bar.dragged()) {
            // Converts handle movement to content movement: with 150 of travel and 600 to scroll,
            // a drag of 10 moves the offset by 40. A handle that fills its track has no travel,
            // and the division is skipped.
            float travel = axis(track.size(), a)
                - axis(bar_handle(track, a, view, 0.0f, content, bars.handle_min_length).size(), a);
            float delta = a == 1 ? bar.drag_delta.y : bar.drag_delta.x;
            if (travel > 0.0f)
                (a == 1 ? offset.y : offset.x) += delta * (content - view) / travel;
            offset = clamp_offset(offset, used, viewport, m_vertical, m_horizontal);
            // Read again so the handle is drawn at the dragged position in this frame.
            off = a == 1 ? offset.y : offset.x;
        }

        float track_opacity = interacting ? bars.interact_background_opacity
            : active                      ? bars.active_background_opacity
                                          : bars.dormant_background_opacity;
        float handle_opacity = interacting ? bars.interact_handle_opacity
            : active                       ? bars.active_handle_opacity
                                           : bars.dormant_handle_opacity;
        Painter p = parent.with_clip_rect(viewport);
        Rect handle = bar_handle(track, a, view, off, content, bars.handle_min_length);
        if (!bars.foreground_color) {
            // The default bar: a dark handle inset by a point.
            p.rect_filled(handle.shrink(1.0f), CornerRadius::same(width / 2),
                color::Color32::BLACK.gamma_multiply(handle_opacity));
            continue;
        }
        Visuals const& visuals = ctx.style().visuals;
        CornerRadius round = CornerRadius::same(width / 2);
        if (track_opacity > 0.0f)
            p.rect_filled(track, round, visuals.extreme_bg_color.gamma_multiply(track_opacity));
        if (handle_opacity > 0.0f) {
            Color32 fg = (interacting ? visuals.widgets.hovered : visuals.widgets.inactive).fg_stroke.color;
            p.rect_filled(handle, round, fg.gamma_multiply(handle_opacity));
        }
    }
    // The offset returned includes this frame's keyboard and bar movement, so it can differ from
    // the one the content was laid out with.
    return { m_id, viewport, offset, used };
}

} // namespace gui::scroll
