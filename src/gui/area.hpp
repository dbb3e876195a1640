#pragma once
// Areas: floating layers at a fixed position (popovers, hover cards, modal
// cards, scrims). An area is its own layer in the order asked for; its
// rectangle covers what is beneath it, so a click on it never reaches a
// panel underneath. Its size is remembered from the last frame, so a pivot
// other than the left-top places it right from the second pass on.

#include <type_traits>

#include "gui/interact.hpp"
#include "gui/painter.hpp"

namespace gui::area {

struct AreaResponse {
    Rect rect;
    LayerId layer;
};

class Area {
public:
    explicit Area(Id id)
        : m_id(id)
    {
    }
    Area& order(Order order)
    {
        m_order = order;
        return *this;
    }
    /// Where the pivot point goes, in screen points.
    Area& fixed_pos(Pos2 pos)
    {
        m_pos = pos;
        return *this;
    }
    /// Which point of the area sits at the position.
    Area& pivot(Align2 pivot)
    {
        m_pivot = pivot;
        return *this;
    }
    /// Whether the area takes the pointer (a tooltip does not).
    Area& interactable(bool on)
    {
        m_interactable = on;
        return *this;
    }
    /// Keep the area inside the screen.
    Area& constrain(bool on)
    {
        m_constrain = on;
        return *this;
    }
    /// A fixed size; without one the content reports the size it used.
    Area& size(Vec2 size)
    {
        m_size = size;
        return *this;
    }
    LayerId layer_id() const { return { m_order, m_id }; }

    /// Runs `content(Painter&, Rect area_rect)` in the area's layer. The content
    /// may return the Vec2 it used; that becomes the area's size.
    template<typename F> AreaResponse show(Context& ctx, F&& content)
    {
        Rect rect = begin(ctx);
        Painter painter = ctx.layer_painter(layer_id());
        using R = std::invoke_result_t<F, Painter&, Rect>;
        if constexpr (std::is_same_v<R, Vec2>) {
            Vec2 used = content(painter, rect);
            end(ctx, rect, used);
            return { Rect::from_min_size(rect.min, used), layer_id() };
        } else {
            content(painter, rect);
            end(ctx, rect, std::nullopt);
        }
        return { rect, layer_id() };
    }

private:
    Rect begin(Context& ctx);
    void end(Context& ctx, Rect rect, std::optional<Vec2> used);

    Id m_id;
    Order m_order = Order::Foreground;
    Pos2 m_pos;
    Align2 m_pivot;
    bool m_interactable = true;
    bool m_constrain = true;
    std::optional<Vec2> m_size;
};

} // namespace gui::area

namespace gui {
using area::Area;
using area::AreaResponse;
} // namespace gui
