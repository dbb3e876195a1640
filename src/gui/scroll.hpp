#pragma once
// Scroll areas: a viewport onto content larger than it. The offset is kept
// in the context's memory (and saved with it), the content is clipped to the
// viewport (inside any clip around it), and the wheel scrolls the innermost
// scroll area under the pointer.

#include <type_traits>

#include "gui/interact.hpp"
#include "gui/painter.hpp"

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

/// Width of the scroll bar, in points.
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

    /// Sets the offset of the scroll area `id` (clamped when next shown).
    static void scroll_to(Context& ctx, Id id, Vec2 offset);
    static Vec2 offset_of(Context& ctx, Id id);

private:
    Vec2 begin(Context& ctx, Rect viewport);
    ScrollOutput end(Context& ctx, Painter const& parent, Rect viewport, Vec2 used);

    Id m_id;
    bool m_vertical = true;
    bool m_horizontal = false;
};

} // namespace gui::scroll

namespace gui {
using scroll::ScrollArea;
using scroll::ScrollOutput;
} // namespace gui
