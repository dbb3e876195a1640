/*
 * Places widgets along a cursor and registers them with the context. An allocation picks a
 * rectangle, grows the used area, moves the cursor, and then, for a widget, draws the next
 * automatic id and calls interact. Child regions copy the parent's settings but run their own
 * cursor and id counters. The parent's cursor doesn't follow what a child uses, so the caller has
 * to claim that room in the parent.
 */
#include "gui/ui.hpp"

#include <algorithm>
#include <cmath>

namespace gui::ui {

// Sets every field, so a change to the struct's defaults doesn't reach this style.
ScrollBarStyle ScrollBarStyle::floating_bars()
{
    ScrollBarStyle s;
    s.floating = true;
    s.bar_width = 10.0f;
    s.floating_width = 2.0f;
    s.handle_min_length = 12.0f;
    s.bar_inner_margin = 4.0f;
    s.bar_outer_margin = 0.0f;
    s.foreground_color = true;
    s.dormant_background_opacity = 0.0f;
    s.active_background_opacity = 0.4f;
    s.interact_background_opacity = 0.7f;
    s.dormant_handle_opacity = 0.0f;
    s.active_handle_opacity = 0.6f;
    s.interact_handle_opacity = 1.0f;
    return s;
}

Ui::Ui(Context& ctx, LayerId layer, Id id, Rect max_rect)
    : m_ctx(&ctx)
    , m_id(id)
    , m_painter(ctx, layer, max_rect)
    , m_clip(max_rect)
    , m_max_rect(max_rect)
    , m_min_rect(Rect::from_min_size(max_rect.min, {}))
    , m_cursor(max_rect.min)
    , m_spacing(ctx.style().item_spacing)
{
}

// The copied painter brings along the parent's fading and clip as they are now; later changes to
// the parent don't reach this region.
Ui::Ui(Ui const& parent, Id id, Rect max_rect)
    : m_ctx(parent.m_ctx)
    , m_id(id)
    , m_painter(parent.m_painter)
    , m_clip(parent.m_clip)
    , m_max_rect(max_rect)
    , m_min_rect(Rect::from_min_size(max_rect.min, {}))
    , m_cursor(max_rect.min)
    , m_spacing(parent.m_spacing)
    , m_direction(parent.m_direction)
    , m_cross_align(parent.m_cross_align)
    , m_access_parent(parent.m_access_parent)
    , m_scroll_bars(parent.m_scroll_bars)
    , m_enabled(parent.m_enabled)
    , m_sizing_pass(parent.m_sizing_pass)
    , m_visible(parent.m_visible)
{
}

// The painter clips what is drawn and m_clip what interact registers. Both must change together,
// or widgets would respond where they aren't seen.
void Ui::set_clip_rect(Rect clip)
{
    m_clip = clip;
    m_painter.set_clip_rect(clip);
}

void Ui::set_sizing_pass()
{
    m_sizing_pass = true;
    m_painter.set_opacity(0.0f);
}

void Ui::set_invisible()
{
    m_visible = false;
    m_painter.set_opacity(0.0f);
}

void Ui::set_width(float width)
{
    // An infinite or NaN width leaves the region as it is, and a negative one makes it zero wide.
    if (std::isfinite(width))
        m_max_rect.max.x = m_max_rect.min.x + std::max(0.0f, width);
}

Vec2 Ui::available_size() const
{
    // Top-down items each have the full width, wherever the cursor's x is. Left to right, the
    // cursor has already used some: at x = 50 in a region from 0 to 200, 150 is left.
    if (m_direction == Direction::TopDown)
        return { std::max(0.0f, m_max_rect.max.x - m_max_rect.min.x), std::max(0.0f, m_max_rect.max.y - m_cursor.y) };
    return { std::max(0.0f, m_max_rect.max.x - m_cursor.x), std::max(0.0f, m_max_rect.max.y - m_cursor.y) };
}

void Ui::use(Rect rect)
{
    // The first rectangle replaces the empty one at the top-left. A union would stretch the used
    // area to that corner even when the first item is centred away from it.
    m_min_rect = m_used_any ? m_min_rect.union_with(rect) : rect;
    m_used_any = true;
}

Rect Ui::allocate_space(Vec2 size)
{
    size = { std::max(0.0f, size.x), std::max(0.0f, size.y) };
    Pos2 at = m_cursor;
    if (m_direction == Direction::TopDown) {
        // In a region 200 wide, an item 50 wide starts at 75 when centred and at 150 for Max. A
        // centred item wider than the region starts at the left edge, because the free room is
        // held at 0.
        float free = m_max_rect.width() - size.x;
        if (m_cross_align == CrossAlign::Center)
            at.x = m_max_rect.min.x + std::max(0.0f, free) / 2.0f;
        else if (m_cross_align == CrossAlign::Max)
            at.x = m_max_rect.max.x - size.x;
        else
            at.x = m_max_rect.min.x;
    }
    Rect rect = Rect::from_min_size(at, size);
    advance_cursor_after_rect(rect);
    return rect;
}

void Ui::advance_cursor_after_rect(Rect rect)
{
    use(rect);
    if (m_direction == Direction::TopDown) {
        // The cursor never moves back here: with it at 100, a rectangle ending at 60 leaves it
        // there, while one ending at 120 with spacing 4 moves it to 124.
        m_cursor.y = std::max(m_cursor.y, rect.max.y + m_spacing.y);
        return;
    }
    m_cursor.x = std::max(m_cursor.x, rect.max.x + m_spacing.x);
    m_row_height = std::max(m_row_height, rect.max.y - m_cursor.y);
}

std::pair<Rect, Response> Ui::allocate_exact_size(Vec2 size, Sense sense)
{
    Rect rect = allocate_space(size);
    // Each call uses up one id, so leaving out a widget shifts the automatic ids of those after
    // it.
    Id id = next_auto_id();
    return { rect, interact(rect, id, sense) };
}

Response Ui::allocate_rect(Rect rect, Sense sense)
{
    advance_cursor_after_rect(rect);
    Id id = next_auto_id();
    return interact(rect, id, sense);
}

// A negative amount moves the cursor back. The space isn't added to min_rect.
void Ui::add_space(float amount)
{
    if (!std::isfinite(amount))
        return;
    if (m_direction == Direction::TopDown)
        m_cursor.y += amount;
    else
        m_cursor.x += amount;
}

// The context's layer, accessibility parent and clip stacks are shared by all regions, so each
// push needs its pop, in reverse order, before returning.
Response Ui::interact(Rect rect, Id id, Sense sense) const
{
    auto& s = state(*m_ctx);
    bool other_layer = s.current_layer() != layer_id();
    if (other_layer)
        s.push_layer(layer_id());
    if (m_access_parent)
        s.push_access_parent(*m_access_parent);
    s.push_clip(m_clip);
    Response r = s.interact(*m_ctx, rect, id, sense, m_enabled);
    s.pop_clip();
    if (m_access_parent)
        s.pop_access_parent();
    if (other_layer)
        s.pop_layer();
    return r;
}

Ui Ui::child(Rect max_rect, std::optional<Direction> direction)
{
    // The constant differs from the one in next_auto_id, which keeps the nth child and the nth
    // automatic widget from getting the same salt.
    Ui ui(*this, id::child(m_id, 0x6368696c64000000ull + m_children++), max_rect);
    if (direction)
        ui.m_direction = *direction;
    return ui;
}

Ui Ui::child_in_layer(LayerId layer, Rect max_rect, Rect clip)
{
    Ui ui = child(max_rect);
    // layer_id() reads the painter, so swapping it moves the widgets to the new layer too. The
    // clip is set afterwards so that it reaches this new painter.
    ui.m_painter = ui.m_painter.with_layer_id(layer);
    ui.set_clip_rect(clip);
    return ui;
}

} // namespace gui::ui
