#pragma once
// A layout region: a rectangle that widgets are placed into one after the
// other, top-down or left-to-right, with the spacing between them. It carries
// what the widgets inside it share: its layer, clip rectangle, painter,
// enabled flag, id, accessibility parent and the look of the scroll bars of
// scroll areas run inside it. Child regions start from a rectangle and take
// all of that from their parent.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "gui/painter.hpp"

namespace gui::ui {

using math::Pos2;
using math::Rect;
using math::Vec2;

/// Which way items follow each other.
enum class Direction : std::uint8_t { TopDown, LeftToRight };

/// Where a top-down item sits across the region's width (a left-to-right item
/// across its row's height).
enum class CrossAlign : std::uint8_t { Min, Center, Max };

/// How the scroll areas inside a region draw their bars. The default is a
/// solid bar that takes room beside the content; `floating_bars` is drawn over
/// the content and stays out of sight until the pointer is over the area.
struct ScrollBarStyle {
    /// Bars are drawn over the content instead of taking room beside it.
    bool floating = false;
    /// Across the bar, in points: while the pointer is near it, or always for solid bars.
    float bar_width = 6.0f;
    /// Across a floating bar while the pointer is elsewhere.
    float floating_width = 2.0f;
    float handle_min_length = 16.0f;
    /// Between the bar and the content's edge.
    float bar_inner_margin = 0.0f;
    /// Between the bar and the viewport's edge.
    float bar_outer_margin = 0.0f;
    /// The handle in the text colour (else black) and the track in the well colour.
    bool foreground_color = false;
    /// Opacities of the track and handle at rest, while the pointer is over the
    /// area, and while the bar is hovered or dragged.
    float dormant_background_opacity = 0.0f;
    float active_background_opacity = 0.0f;
    float interact_background_opacity = 0.0f;
    float dormant_handle_opacity = 90.0f / 255.0f;
    float active_handle_opacity = 90.0f / 255.0f;
    float interact_handle_opacity = 160.0f / 255.0f;

    /// Thin bars over the content, out of sight at rest.
    static ScrollBarStyle floating_bars();
    bool operator==(ScrollBarStyle const&) const = default;
};

/// How much a disabled region's painting is faded.
inline constexpr float DISABLED_OPACITY = 0.45f;

class Ui {
public:
    /// A root region over `max_rect` in `layer`, clipped to `max_rect`.
    Ui(Context& ctx, LayerId layer, Id id, Rect max_rect);

    Context& ctx() const { return *m_ctx; }
    Id id() const { return m_id; }
    /// An id made from the region's id and `salt`: the same each frame.
    Id make_id(std::string_view salt) const { return id::child(m_id, salt); }
    Id make_id(std::uint64_t salt) const { return id::child(m_id, salt); }
    /// The next id in order of creation, for widgets that have no name of their
    /// own (stable while the region creates the same widgets in the same order).
    Id next_auto_id() { return id::child(m_id, 0x6175746f00000000ull + m_auto_ids++); }
    /// Moves the automatic ids and those of child regions `count` places on,
    /// as if that many had been made: a list that draws only the rows in view
    /// skips the rows above, so each row keeps its ids whichever rows show.
    void skip_auto_ids(std::uint64_t count)
    {
        m_auto_ids += count;
        m_children += count;
    }

    LayerId layer_id() const { return m_painter.layer_id(); }
    /// A copy of the region's painter (painters are small values).
    Painter painter() const { return m_painter; }
    /// The region's painter narrowed to `rect`.
    Painter painter_at(Rect rect) const { return m_painter.with_clip_rect(rect); }
    Rect clip_rect() const { return m_clip; }
    /// Replaces the clip rectangle of the region's painter and widgets.
    void set_clip_rect(Rect clip);

    bool is_enabled() const { return m_enabled; }
    /// Disables the region's widgets (a disabled region can't be enabled again).
    void set_enabled(bool enabled) { m_enabled = m_enabled && enabled; }
    /// Disables the region's widgets and fades what it paints from now on by
    /// DISABLED_OPACITY, once.
    void disable()
    {
        if (m_enabled)
            m_painter.multiply_opacity(DISABLED_OPACITY);
        m_enabled = false;
    }
    /// Fades what the region and the regions made from it paint from now on
    /// by `factor` (0..1), on top of any fading already in force.
    void multiply_opacity(float factor) { m_painter.multiply_opacity(factor); }
    /// The region is laid out only to measure its content: nothing shows.
    bool is_sizing_pass() const { return m_sizing_pass; }
    void set_sizing_pass();
    /// Whether what the region paints shows: false once it was made invisible
    /// (it still lays out and takes room) and in a sizing pass.
    bool is_visible() const { return m_visible && !m_sizing_pass; }
    /// Hides what the region and its children paint from now on (an invisible
    /// region can't be made visible again).
    void set_invisible();

    /// The accessibility node that widgets of the region register under; none
    /// uses the one that encloses the region.
    std::optional<Id> access_parent() const { return m_access_parent; }
    void set_access_parent(Id parent) { m_access_parent = parent; }

    ScrollBarStyle const& scroll_bar_style() const { return m_scroll_bars; }
    void set_scroll_bar_style(ScrollBarStyle style) { m_scroll_bars = style; }

    Direction direction() const { return m_direction; }
    void set_direction(Direction direction) { m_direction = direction; }
    CrossAlign cross_align() const { return m_cross_align; }
    void set_cross_align(CrossAlign align) { m_cross_align = align; }
    Vec2 item_spacing() const { return m_spacing; }
    void set_item_spacing(Vec2 spacing) { m_spacing = spacing; }

    /// The largest rectangle the region may use.
    Rect max_rect() const { return m_max_rect; }
    /// Narrows or widens the region to `width` points from its left edge.
    void set_width(float width);
    /// The rectangle its items took so far (empty at its top-left before any).
    Rect min_rect() const { return m_min_rect; }
    /// Where the next item goes.
    Pos2 cursor() const { return m_cursor; }
    /// Room left from the cursor to the edges of the largest rectangle.
    Vec2 available_size() const;
    float available_width() const { return available_size().x; }
    float available_height() const { return available_size().y; }

    /// Takes `size` at the cursor (placed across by the cross alignment) and
    /// moves the cursor past it and the item spacing.
    Rect allocate_space(Vec2 size);
    /// The same, with a widget over the space under the next automatic id.
    std::pair<Rect, Response> allocate_exact_size(Vec2 size, Sense sense);
    /// Takes `rect` wherever it is, moves the cursor past it, and makes a
    /// widget over it under the next automatic id.
    Response allocate_rect(Rect rect, Sense sense);
    /// Counts `rect` as used and moves the cursor past it, with no widget.
    void advance_cursor_after_rect(Rect rect);
    /// Empty room along the direction, without item spacing.
    void add_space(float amount);

    /// A widget of the region at `rect`: registered under the region's
    /// accessibility parent, in its layer, clipped to its clip rectangle, and
    /// disabled when the region is.
    Response interact(Rect rect, Id id, Sense sense) const;

    /// A region over `max_rect` (which the parent does not count as used) with
    /// everything else of this one: layer, clip, enabled and sizing flags,
    /// accessibility parent, bar style, spacing and alignment.
    Ui child(Rect max_rect, std::optional<Direction> direction = std::nullopt);
    /// The same in another layer (an area's), clipped to `clip`.
    Ui child_in_layer(LayerId layer, Rect max_rect, Rect clip);

private:
    Ui(Ui const& parent, Id id, Rect max_rect);
    void use(Rect rect);

    Context* m_ctx;
    Id m_id;
    Painter m_painter;
    Rect m_clip;
    Rect m_max_rect;
    Rect m_min_rect;
    Pos2 m_cursor;
    /// Height of the current left-to-right row.
    float m_row_height = 0.0f;
    Vec2 m_spacing;
    Direction m_direction = Direction::TopDown;
    CrossAlign m_cross_align = CrossAlign::Min;
    std::optional<Id> m_access_parent;
    ScrollBarStyle m_scroll_bars;
    std::uint64_t m_auto_ids = 0;
    std::uint64_t m_children = 0;
    bool m_enabled = true;
    bool m_sizing_pass = false;
    bool m_visible = true;
    bool m_used_any = false;
};

} // namespace gui::ui

namespace gui {
using ui::Ui;
} // namespace gui
