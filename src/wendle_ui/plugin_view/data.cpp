// The figures of a plugin view: stats, metric cards, a sideways strip of
// tiles, a small bar chart, ranges, sparklines, progress bars and pills.
// None of them reports anything to the plugin.

#include <algorithm>
#include <cmath>

#include "gui/interact.hpp"
#include "gui/mesh.hpp"
#include "gui/scroll.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_ui/plugin_view/geometry.hpp"
#include "wendle_ui/plugin_view/parts.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"

namespace wendle_ui::plugin_view {

namespace {

    // Lays text out for the painting functions below, which need its size before they can place
    // it. The wrap width is held to at least 1 because callers subtract margins from widths that
    // may be tiny: a card 15 wide asks for 15 - 20 = -5 and gets 1.
    GalleyRef laid(Here const& here, std::string_view text, float size, float weight, float wrap, gui::Color32 ink)
    {
        return styled_paragraph(here.ui, here.kit.fonts, text, size, weight, std::max(wrap, 1.0f), ink);
    }

    // Only the horizontal axis is centred; `top` is the upper edge of the text. A galley 30 wide
    // with `cx` at 100 starts at 85.
    void paint_centred_at(gui::Painter& painter, GalleyRef const& text, float cx, float top, gui::Color32 ink)
    {
        painter.galley({ cx - text->size().x / 2.0f, top }, text, ink);
    }

} // namespace

void draw_stats(Here const& here, vn::Stats const& stats)
{
    // The pairs only borrow the text held in `stats`, which outlives the call to the kit. Items
    // past STATS_SHOWN are left out.
    std::vector<std::pair<std::string_view, std::string_view>> shown;
    for (std::size_t i = 0; i < std::min(stats.items.size(), STATS_SHOWN); ++i)
        shown.emplace_back(stats.items[i].first, stats.items[i].second);
    here.kit.stats(here.ui, shown);
}

void draw_metrics(Here const& here, vn::Metrics const& metrics)
{
    theme::Theme const& t = here.kit.theme;
    float const width = here.ui.available_width();
    MetricsGrid const grid = metrics_grid(width, metrics.items.size());
    // The whole grid is claimed at once, so the cards below are painted into it and claim nothing
    // themselves. An empty list still passes through here and takes whatever height the grid gives
    // for no items.
    gui::Rect const block = here.ui.allocate_space({ width, grid.height });
    if (metrics.items.empty())
        return;
    gui::Painter painter = here.ui.painter();
    for (std::size_t i = 0; i < metrics.items.size(); ++i) {
        auto const& metric = metrics.items[i];
        gui::Rect const card = grid.card(block.min, i);
        // Skipping a card that can't be seen saves laying out its texts. The other cards stay
        // where they are, since each position comes from the index alone.
        if (!painter.is_visible(card))
            continue;
        painter.rect_filled(card, gui::CornerRadius::same(9.0f), t.hover);
        // Where the label starts: 10 from the card's left edge, or 28 after an icon, which is 14
        // wide with a gap of 4.
        float x = card.min.x + 10.0f;
        if (auto icon = here.icon_if(metric.icon)) {
            widgets::paint_icon(t, painter, *icon,
                gui::Rect::from_min_size({ card.min.x + 10.0f, card.min.y + 10.0f }, { 14.0f, 14.0f }),
                here.tint(metric.color).value_or(t.text_muted));
            x += 18.0f;
        }
        // The label gets the room up to 8 short of the card's right edge, but at least 10. With an
        // icon, a card 120 wide leaves 120 - 28 - 8 = 84.
        GalleyRef const label = laid(here, wendle_shared::unicode::to_upper(metric.label), 10.0f, 650.0f,
            std::max(card.max.x - x - 8.0f, 10.0f), t.text_faint);
        painter.galley({ x, card.min.y + 16.5f - label->size().y / 2.0f }, label, t.text_faint);
        GalleyRef const value = laid(here, metric.value, 17.0f, 650.0f, card.width() - 20.0f, t.heading);
        painter.galley({ card.min.x + 10.0f, card.min.y + 29.0f }, value, t.heading);
        if (metric.detail) {
            // The detail is placed by its lower edge, 10 above the card's bottom, so it has to be
            // laid out first; when it wraps it grows upwards.
            GalleyRef const detail = laid(here, *metric.detail, 11.0f, 500.0f, card.width() - 20.0f, t.text_muted);
            painter.galley({ card.min.x + 10.0f, card.max.y - 10.0f - detail->size().y }, detail, t.text_muted);
        }
    }
}

namespace {

    // Paints a band that goes from `edge` on one side to transparent on the other. Only the
    // corners carry a colour; the mesh blends between them.
    void paint_fade(gui::Painter& painter, gui::Rect const& rect, gui::Color32 edge, bool left_edge)
    {
        gui::mesh::Mesh mesh;
        gui::Color32 const clear = gui::Color32::TRANSPARENT;
        gui::Color32 const l = left_edge ? edge : clear;
        gui::Color32 const r = left_edge ? clear : edge;
        mesh.colored_vertex(rect.left_top(), l);
        mesh.colored_vertex(rect.right_top(), r);
        mesh.colored_vertex(rect.right_bottom(), r);
        mesh.colored_vertex(rect.left_bottom(), l);
        // The corners are numbered clockwise from the top left, so these two triangles share the
        // diagonal from 0 to 2 and together cover the rectangle.
        mesh.add_triangle(0, 1, 2);
        mesh.add_triangle(0, 2, 3);
        painter.mesh(std::move(mesh));
    }

    // Each part has a fixed height within the tile, and texts wrap at 54. A tile without an icon
    // keeps the gap, so the values of neighbouring tiles stay level.
    void paint_tile(Here const& here, gui::Painter& painter, wendle_plugin::view::Tile const& tile, gui::Rect const& at)
    {
        theme::Theme const& t = here.kit.theme;
        painter.rect_filled(at, gui::CornerRadius::same(9.0f), t.hover);
        float const cx = at.center().x;
        paint_centred_at(
            painter, laid(here, tile.label, 11.0f, 500.0f, 54.0f, t.text_muted), cx, at.min.y + 8.0f, t.text_muted);
        if (auto icon = here.icon_if(tile.icon))
            widgets::paint_icon(t, painter, *icon,
                gui::Rect::from_center_size({ cx, at.min.y + 38.0f }, { 20.0f, 20.0f }),
                here.tint(tile.color).value_or(t.text));
        paint_centred_at(
            painter, laid(here, tile.value, 14.0f, 650.0f, 54.0f, t.heading), cx, at.min.y + 53.0f, t.heading);
        if (tile.detail) {
            // Placed by its lower edge, 80 below the tile's top: a detail 13 high starts at 67.
            GalleyRef const detail = laid(here, *tile.detail, 10.5f, 500.0f, 54.0f, t.text_faint);
            paint_centred_at(painter, detail, cx, at.min.y + 80.0f - detail->size().y, t.text_faint);
        }
    }

} // namespace

void draw_tiles(Here const& here, vn::Tiles const& tiles)
{
    gui::ui::Ui& ui = here.ui;
    gui::Context& ctx = ui.ctx();
    // Taken before anything can branch, so the strip uses exactly one counted id in each draw and
    // the ids of the nodes after it hold still.
    gui::Id const id = here.out.id();
    float const width = ui.available_width();
    gui::Rect const strip = gui::Rect::from_min_size(ui.cursor(), { width, TILE_HEIGHT });
    gui::Memory& memory = gui::memory_of(ctx);
    gui::Id const remembered = gui::id::child(id, "scroll-id");
    gui::Id const area = gui::id::child(id, "tiles");
    // The scroll area's own id is known only once it has been shown, so the one from an earlier
    // frame is looked up here. Without one the offset counts as 0 and the wheel is not handled.
    std::optional<std::uint64_t> const stored = memory.get_copy<std::uint64_t>(remembered);
    TilesStrip const whole = tiles_strip(tiles.items.size(), width, 0.0f);
    float offset = stored ? gui::scroll::ScrollArea::offset_of(ctx, gui::Id { *stored }).x : 0.0f;

    if (whole.overflow > 0.0f && stored) {
        std::optional<gui::Pos2> const pointer = ctx.input().pointer.latest_pos;
        gui::Vec2 const wheel = ctx.input().smooth_scroll_delta;
        bool const over = pointer && strip.contains(*pointer);
        // An upright wheel over a strip that can still move turns it sideways.
        bool const sideways = over && wheel.x == 0.0f
            && ((wheel.y < 0.0f && offset < whole.overflow - 0.5f) || (wheel.y > 0.0f && offset > 0.5f));
        if (sideways) {
            // A wheel turned down has a negative `y`, so subtracting it moves the strip on: offset
            // 30 with a wheel of -12 becomes 42, held within 0 and the overflow. This comes before
            // the area is shown, which reads its offset back below.
            offset = std::clamp(offset - wheel.y, 0.0f, whole.overflow);
            gui::scroll::ScrollArea::scroll_to(ctx, gui::Id { *stored }, { offset, 0.0f });
        }
    }

    gui::ui::Ui holder = ui.child(strip);
    auto const shown = gui::scroll::ScrollArea(area).horizontal(true).vertical(false).show_viewport(
        holder, [&](gui::ui::Ui& inner, gui::Rect const& visible) {
            // The full content width is claimed although only the tiles in view are painted; the
            // area needs it to know how far it can scroll.
            gui::Rect const content = inner.allocate_space({ whole.content, TILE_HEIGHT });
            TilesStrip const seen = tiles_strip(tiles.items.size(), visible.width(), visible.min.x);
            gui::Painter painter = inner.painter();
            for (std::size_t i = seen.first; i < seen.end; ++i) {
                gui::Rect const at = gui::Rect::from_min_size(
                    { content.min.x + static_cast<float>(i) * TILE_STEP, content.min.y }, { TILE_WIDTH, TILE_HEIGHT });
                paint_tile(here, painter, tiles.items[i], at);
            }
        });
    // Written only when the id is new or has changed, ready for the wheel handling of the next
    // frame.
    if (!stored || *stored != shown.id.value)
        memory.insert_temp<std::uint64_t>(remembered, shown.id.value);
    // The area ran in a child region, so the cursor of `ui` is moved past the strip by hand; the
    // next node would otherwise be drawn over the tiles.
    ui.advance_cursor_after_rect(strip);

    if (whole.overflow > 0.0f) {
        gui::Painter painter = ui.painter();
        gui::Color32 const edge = here.kit.well_fill(ui);
        // The offset the area really ended up with, not the one worked out above. A fade shows
        // only on a side with more to scroll to, and half a unit of slack keeps rounding from
        // showing one at the very end.
        float const now = shown.offset.x;
        if (now > 0.5f)
            paint_fade(painter, gui::Rect::from_min_size(strip.min, { FADE_WIDTH, TILE_HEIGHT }), edge, true);
        if (now < whole.overflow - 0.5f)
            paint_fade(
                painter, gui::Rect::from_min_max({ strip.max.x - FADE_WIDTH, strip.min.y }, strip.max), edge, false);
    }
}

void draw_bars(Here const& here, vn::Bars const& bars)
{
    gui::ui::Ui& ui = here.ui;
    theme::Theme const& t = here.kit.theme;
    // A list holding nothing but empty labels counts as no labels, both for the chart's
    // measurements and for the painting below.
    bool const any_label = std::ranges::any_of(bars.labels, [](std::string const& l) { return !l.empty(); });
    float const width = ui.available_width();
    BarsChart const chart = bars_chart(bars.values, any_label, bars.max, width, ui.cursor().y);
    auto [block, response] = ui.allocate_exact_size({ width, chart.height }, gui::Sense::hover());
    gui::Painter painter = ui.painter();
    float const ppp = ui.ctx().pixels_per_point();
    float const h = chart.baseline - chart.top;
    gui::Color32 const faint_line = theme::scaled(t.border, 0.45f);
    // Halfway up the plot: with the top at 20 and the baseline at 100, `h` is 80 and this line
    // lies at 60.
    painter.hline(block.min.x, block.max.x, snap_line(chart.baseline - h / 2.0f, ppp), { 1.0f, faint_line });
    painter.hline(block.min.x, block.max.x, snap_line(chart.top, ppp), { 1.0f, faint_line });
    painter.hline(block.min.x, block.max.x, snap_line(chart.baseline, ppp), { 1.0f, t.border });

    std::size_t const n = bars.values.size();
    std::optional<std::size_t> hovered;
    // Both checks are needed: there must be a bar to pick, and a known pointer position to pick it
    // by.
    if (n > 0 && response.contains_pointer && ui.ctx().input().pointer.latest_pos)
        hovered = hovered_bar(chart, block.min.x, ui.ctx().input().pointer.latest_pos->x, n);
    gui::Color32 const ink = here.tint(bars.color).value_or(t.accent);
    for (std::size_t i = 0; i < n; ++i) {
        // A bar without height isn't painted, but its slot can still be hovered and its value read
        // out.
        float const bar = bar_height(chart, bars.values[i]);
        if (bar <= 0.0f)
            continue;
        // Bars stand in the middle of their slots: with slots 20 wide, the bar at index 2 is
        // centred 50 from the left edge.
        float const cx = block.min.x + (static_cast<float>(i) + 0.5f) * chart.slot;
        gui::Rect const rect = gui::Rect::from_min_max(
            { cx - chart.bar_width / 2.0f, chart.baseline - bar }, { cx + chart.bar_width / 2.0f, chart.baseline });
        painter.rect_filled(rect, gui::CornerRadius { 2.0f, 2.0f, 0.0f, 0.0f },
            hovered && *hovered != i ? theme::scaled(ink, 0.4f) : ink);
    }

    if (any_label) {
        // Starting at minus infinity lets the first label that isn't empty through, wherever it
        // begins.
        float previous_end = -std::numeric_limits<float>::infinity();
        float const top = block.max.y - chart.label_strip;
        for (std::size_t i = 0; i < n && i < bars.labels.size(); ++i) {
            if (bars.labels[i].empty())
                continue;
            GalleyRef const label = laid(here, bars.labels[i], 10.5f, 500.0f, 80.0f, t.text_faint);
            float const cx = block.min.x + (static_cast<float>(i) + 0.5f) * chart.slot;
            // Kept inside the block; one wider than the block starts at its left edge.
            float const x = std::max(std::min(cx - label->size().x / 2.0f, block.max.x - label->size().x), block.min.x);
            // Labels closer than 10 to the last painted one are dropped. After a label ending at
            // 60, one starting at 66 is skipped; `previous_end` stays 60, so one starting at 72 is
            // painted.
            if (x < previous_end + 10.0f)
                continue;
            painter.galley({ x, top }, label, t.text_faint);
            previous_end = x + label->size().x;
        }
    }

    std::string readout;
    if (hovered) {
        readout = bars_text(bars.values[*hovered], bars.unit);
        if (*hovered < bars.labels.size() && !bars.labels[*hovered].empty())
            readout += ", " + bars.labels[*hovered];
        painter.galley(block.min, laid(here, readout, 12.0f, 600.0f, width, t.text), t.text);
    } else {
        // Starting from 0 makes a chart that is empty or wholly negative read as up to 0. A NaN is
        // passed over, because it compares false and `std::max` then keeps its first argument.
        double largest = 0.0;
        for (double v : bars.values)
            largest = std::max(largest, v);
        readout = "up to " + bars_text(largest, bars.unit);
        GalleyRef const text = laid(here, readout, 11.0f, 500.0f, width, t.text_faint);
        painter.galley({ block.max.x - text->size().x, block.min.y }, text, t.text_faint);
    }
    // A screen reader hears the chart as its readout.
    widgets::describe(response, gui::accessibility::Role::Image, std::nullopt, readout);
}

void draw_range(Here const& here, vn::Range const& range)
{
    theme::Theme const& t = here.kit.theme;
    gui::Rect const row = here.row(RANGE_ROW);
    gui::Painter painter = here.ui.painter();
    float const m = row.center().y;
    // The label takes 24% of the row within limits: 72 of a row 300 wide, 40 of one 100 wide and
    // 110 of one 600 wide.
    float const column = std::clamp(row.width() * 0.24f, 40.0f, 110.0f);
    GalleyRef const label = laid(here, range.label, 12.5f, 550.0f, column - 4.0f, t.text);
    painter.galley({ row.min.x, m - label->size().y / 2.0f }, label, t.text);
    float x = row.min.x + column;
    if (range.hint) {
        GalleyRef const hint = laid(here, *range.hint, 11.0f, 500.0f, 38.0f, t.text_faint);
        painter.galley({ x, m - hint->size().y / 2.0f }, hint, t.text_faint);
        x += 40.0f;
    }
    if (auto icon = here.icon_if(range.icon)) {
        widgets::paint_icon(
            t, painter, *icon, gui::Rect::from_center_size({ x + 9.0f, m }, { 18.0f, 18.0f }), t.text_muted);
        x += 26.0f;
    }
    // From here `x` is the left edge of a column 40 wide in which the low figure is set flush
    // right, so it ends at the same place whatever its length.
    GalleyRef const low = laid(here, range_text(range.low, range.unit), 12.5f, 500.0f, 40.0f, t.text_muted);
    painter.galley({ x + 40.0f - low->size().x, m - low->size().y / 2.0f }, low, t.text_muted);
    x += 40.0f;
    GalleyRef const high = laid(here, range_text(range.high, range.unit), 12.5f, 600.0f, 40.0f, t.text);
    painter.galley({ row.max.x - high->size().x, m - high->size().y / 2.0f }, high, t.text);

    float const track_left = x + 8.0f;
    // Stops 46 short of the row's end: 40 for the high figure and a gap of 6. In a narrow row the
    // second term wins and keeps the track 30 long.
    float const track_right = std::max(row.max.x - 46.0f, x + 38.0f);
    float const track = track_right - track_left;
    painter.rect_filled(gui::Rect::from_min_max({ track_left, m - 2.5f }, { track_right, m + 2.5f }),
        gui::CornerRadius::same(3.0f), t.hover);
    float const from = track_left + track * range_place(range.low, range.min, range.max);
    float to = track_left + track * range_place(range.high, range.min, range.max);
    // Keeps the filled part at least 5 wide, so a range whose two ends coincide still shows, and
    // one whose ends are swapped never gives a rectangle of negative width.
    to = std::max(to, from + 5.0f);
    painter.rect_filled(gui::Rect::from_min_max({ from, m - 2.5f }, { to, m + 2.5f }), gui::CornerRadius::same(3.0f),
        here.tint(range.color).value_or(t.accent));
    // Painted after the fill so that it lies on top; the outline in the background colour sets it
    // apart from the track.
    if (range.mark) {
        gui::Pos2 const at { track_left + track * range_place(*range.mark, range.min, range.max), m };
        painter.circle(at, 4.5f, t.heading, { 2.0f, t.bg });
    }
}

void draw_pill(Here const& here, vn::Pill const& pill)
{
    // Claims PILL_ROW of height first, then hands the kit the row's left edge and vertical middle
    // to place the pill by.
    gui::Rect const row = here.row(PILL_ROW);
    here.kit.pill(here.ui, pill.text, std::nullopt, row.min.x, row.center().y, pill_tone(pill.tone));
}

} // namespace wendle_ui::plugin_view
