#pragma once
// Scroll areas: a viewport onto content larger than it. The offset is kept
// in the context's memory (and saved with it), the content is clipped to the
// viewport (inside any clip around it), and the wheel scrolls the innermost
// scroll area under the pointer.

#include <limits>
#include <type_traits>

#include "gui/interact.hpp"
#include "gui/painter.hpp"
#include "gui/ui.hpp"

namespace gui::scroll {

struct ScrollOutput {
    Id id;
    /// Where the content shows, in the layer's space.
    Rect viewport;
    /// How far the content is scrolled (0 at its top-left).
    Vec2 offset;
    /// The size the content reported.
    Vec2 content_size;
};

/// Width of the scroll bar in the default style, in points.
inline constexpr float BAR_WIDTH = 6.0f;

class ScrollArea {
public:
    explicit ScrollArea(Id id)
        : m_id(id)
    {
    }
    ScrollArea& vertical(bool on)
    {
        m_vertical = on;
        return *this;
    }
    ScrollArea& horizontal(bool on)
    {
        m_horizontal = on;
        return *this;
    }
    /// The tallest the viewport gets inside a region (points).
    ScrollArea& max_height(float height)
    {
        m_max_height = height;
        return *this;
    }
    /// The least height of the viewport inside a region once its content
    /// scrolls, even where the region has less room (points).
    ScrollArea& min_scrolled_height(float height)
    {
        m_min_scrolled_height = height;
        return *this;
    }
    /// Whether the viewport inside a region shrinks to the content's width and
    /// height, or takes all the room it may (by default it fills the width and
    /// shrinks to the height).
    ScrollArea& auto_shrink(bool width, bool height)
    {
        m_shrink_width = width;
        m_shrink_height = height;
        return *this;
    }

    /// Lets the content paint past the viewport across an axis that does not
    /// scroll, as far as the region's own clip reaches, so hover fills and
    /// highlights may run into a column's margins (off by default).
    ScrollArea& clip_across_to_region(bool on)
    {
        m_clip_across = on;
        return *this;
    }

    /// Runs `content(Painter&, Pos2 origin)` with the content's top-left at
    /// `origin` (scrolled), clipped to `viewport`; it returns the size it used.
    template<typename F> ScrollOutput show(Context& ctx, Painter const& parent, Rect viewport, F&& content)
    {
        Vec2 offset = begin(ctx, viewport);
        Painter painter = parent.with_clip_rect(viewport);
        Vec2 used;
        {
            ClipScope clip(ctx, viewport);
            IdScope ids(ctx, m_id);
            used = content(painter, viewport.min - offset);
        }
        return end(ctx, parent, viewport, used);
    }

    /// Runs `content(Ui&)` in a region scrolled inside `ui`, at its cursor: as
    /// wide as the room left and at most `max_height` high, shrunk to the
    /// content as set, with bars in the region's bar style. The viewport is
    /// counted as used by `ui`.
    template<typename F> ScrollOutput show(ui::Ui& ui, F&& content)
    {
        return show_viewport(ui, [&](ui::Ui& inner, Rect) { content(inner); });
    }

    /// The same, also telling `content(Ui&, Rect view)` which part of the
    /// content shows this frame, in the content's own coordinates (0 at its
    /// top-left), so long content can lay out only what is in view.
    template<typename F> ScrollOutput show_viewport(ui::Ui& ui, F&& content)
    {
        Placement place = place_in(ui);
        Vec2 offset = begin(ui.ctx(), place.estimate);
        ui::Ui inner = ui.child(Rect::from_min_size(place.clip.min - offset, place.content_max));
        inner.set_clip_rect(content_clip(ui.clip_rect(), place.clip));
        inner.set_access_parent(m_id);
        content(inner, Rect::from_min_size(offset, place.estimate.size()));
        Vec2 used = inner.min_rect().max - inner.max_rect().min;
        Rect viewport = finish_placement(ui, place, used);
        return end(ui.ctx(), ui.painter(), viewport, used, ui.scroll_bar_style());
    }

    /// Sets the offset of the scroll area `id` (clamped when next shown).
    static void scroll_to(Context& ctx, Id id, Vec2 offset);
    static Vec2 offset_of(Context& ctx, Id id);

private:
    struct Placement {
        /// Every pixel the viewport may cover this frame.
        Rect clip;
        /// Where it is expected to be, from the content's last size.
        Rect estimate;
        /// The content region's size: unbounded along the scrolled axes.
        Vec2 content_max;
    };

    Placement place_in(ui::Ui const& ui) const;
    Rect content_clip(Rect region_clip, Rect viewport) const;
    Rect finish_placement(ui::Ui& ui, Placement const& place, Vec2 used) const;
    Vec2 begin(Context& ctx, Rect viewport);
    ScrollOutput end(Context& ctx, Painter const& parent, Rect viewport, Vec2 used,
        ui::ScrollBarStyle const& bars = ui::ScrollBarStyle {});

    Id m_id;
    float m_max_height = std::numeric_limits<float>::infinity();
    float m_min_scrolled_height = 0.0f;
    bool m_vertical = true;
    bool m_horizontal = false;
    bool m_shrink_width = false;
    bool m_shrink_height = true;
    bool m_clip_across = false;
};

} // namespace gui::scroll

namespace gui {
using scroll::ScrollArea;
using scroll::ScrollOutput;
} // namespace gui
