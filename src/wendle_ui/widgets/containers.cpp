// The kit's layout containers: panel bodies, scrolling columns, lists that
// lay out only the rows in view, grouped cards of lines and two-pane splits.

#include <algorithm>
#include <cmath>

#include "gui/scroll.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/paint.hpp"
#include "wendle_ui/widgets/settings_row.hpp"

namespace wendle_ui::widgets {

using gui::Rect;

namespace {

    // Deep enough for any content a group or a split side holds.
    constexpr float UNBOUNDED = 100000.0f;

    // The vertical scroll area every column opens: it fills the column even
    // when its content is short, and hover fills may run into the column's
    // side margins up to its clip.
    gui::ScrollArea column_scroll(gui::Id id)
    {
        return gui::ScrollArea(id).auto_shrink(false, false).min_scrolled_height(64.0f).clip_across_to_region(true);
    }

    struct RowRange {
        std::size_t first = 0;
        std::size_t end = 0;
    };

    // The rows meeting [top, bottom) plus one below, moved up as a block
    // when that runs past the last row.
    RowRange rows_in_view(double top, double bottom, double pitch, std::size_t count)
    {
        if (count == 0 || !(pitch > 0.0) || !std::isfinite(pitch))
            return {};
        double last = static_cast<double>(count);
        double first = std::clamp(std::floor(top / pitch), 0.0, last);
        double end = std::clamp(std::ceil(bottom / pitch) + 1.0, first, last + 1.0);
        if (end > last) {
            first = std::max(0.0, first - (end - last));
            end = last;
        }
        return { static_cast<std::size_t>(first), static_cast<std::size_t>(end) };
    }

} // namespace

void Kit::panel_body(gui::ui::Ui& ui, Rect const& panel, gui::Id id, FnRef<void(gui::ui::Ui&)> content, float gap) const
{
    Rect column { { panel.min.x + 16.0f, panel.min.y }, { panel.max.x - 16.0f, panel.max.y } };
    Rect clip { { panel.min.x + 8.0f, panel.min.y }, { panel.max.x - 8.0f, panel.max.y } };
    scroll_column(ui, column, clip, id, content, gap);
}

void Kit::scroll_column(gui::ui::Ui& ui, Rect const& column_rect, Rect const& clip, gui::Id id,
    FnRef<void(gui::ui::Ui&)> content, float gap) const
{
    gui::ui::Ui col = column(ui, column_rect, clip, gap);
    column_scroll(id).show(col, [&](gui::ui::Ui& inner) { content(inner); });
}

void Kit::scroll_rows(gui::ui::Ui& ui, Rect const& rect, gui::Id id, std::size_t count, float row_height,
    FnRef<void(gui::ui::Ui&, std::size_t, std::size_t)> rows) const
{
    gui::ui::Ui col = column(ui, rect, rect, 0.0f);
    column_scroll(id).show_viewport(col, [&](gui::ui::Ui& inner, Rect view) {
        float spacing = inner.item_spacing().y;
        double pitch = static_cast<double>(row_height) + spacing;
        RowRange range = rows_in_view(view.min.y, view.max.y, pitch, count);
        double height = std::max(0.0, pitch * static_cast<double>(count) - spacing);
        if (!std::isfinite(height))
            height = 0.0;
        // Placed from the viewport's top rather than the scrolled origin so
        // that a row far down a long list keeps whole-point precision.
        double top = rect.min.y + (static_cast<double>(range.first) * pitch - view.min.y);
        Rect max = inner.max_rect();
        gui::ui::Ui area = inner.child(Rect({ max.min.x, static_cast<float>(top) }, { max.max.x, max.max.y }));
        area.skip_auto_ids(range.first);
        rows(area, range.first, range.end);
        inner.advance_cursor_after_rect(
            Rect::from_min_size(max.min, { inner.available_width(), static_cast<float>(height) }));
    });
}

void Kit::group(gui::ui::Ui& ui, FnRef<void(gui::ui::Ui&)> content) const
{
    float width = ui.available_width();
    gui::Pos2 at = ui.cursor();
    gui::Painter p = ui.painter();
    std::size_t slot = p.add(gui::Shape {});
    gui::ui::Ui lines = ui.child(Rect::from_min_size(at, { width, UNBOUNDED }), gui::ui::Direction::TopDown);
    // Lines sit edge to edge, so the card is exactly as tall as group_height says.
    lines.set_item_spacing({ 0.0f, 0.0f });
    lines.add_space(4.0f);
    content(lines);
    lines.add_space(4.0f);
    float bottom = std::max(lines.cursor().y, lines.min_rect().max.y);
    Rect card({ at.x, at.y }, { at.x + width, bottom });
    gui::shape::RectShape fill;
    fill.rect = card;
    fill.corner_radius = gui::CornerRadius::same(9.0f);
    fill.fill = well_fill(ui);
    fill.stroke = { 1.0f, theme.border };
    p.set(slot, fill);
    ui.allocate_exact_size(card.size(), gui::Sense::hover());
}

float Kit::group_height(gui::ui::Ui const& ui, std::span<GroupLine const> lines, float width) const
{
    if (lines.empty())
        return 8.0f;
    float text_width = std::max(60.0f, width - 56.0f);
    float total = 8.0f;
    for (GroupLine const& line : lines) {
        float label = paragraph(ui, line.text, 13.0f, text_width, theme.text)->size().y;
        float pills = line.pills.empty() ? 0.0f : pill_flow(ui, line.pills, text_width).height + 8.0f;
        total += std::max(40.0f, label + 20.0f + pills);
    }
    return total;
}

bool Kit::group_link(gui::ui::Ui& ui, icons::Icon icon, std::string_view label) const
{
    GroupLine line { icon, theme.text_muted, label, {}, std::nullopt, false, true };
    return group_line(ui, line).clicked();
}

void Kit::split(
    gui::ui::Ui& ui, FnRef<void(gui::ui::Ui&)> left, FnRef<void(gui::ui::Ui&)> right, float gap, float least) const
{
    float width = ui.available_width();
    if (2.0f * least + gap > width) {
        left(ui);
        right(ui);
        return;
    }
    float side = (width - gap) / 2.0f;
    gui::Pos2 at = ui.cursor();
    gui::ui::Ui l = ui.child(Rect::from_min_size(at, { side, UNBOUNDED }), gui::ui::Direction::TopDown);
    gui::ui::Ui r
        = ui.child(Rect::from_min_size({ at.x + gap + side, at.y }, { side, UNBOUNDED }), gui::ui::Direction::TopDown);
    left(l);
    right(r);
    float bottom = std::max({ at.y, l.min_rect().max.y, r.min_rect().max.y });
    ui.allocate_exact_size({ width, bottom - at.y }, gui::Sense::hover());
}

} // namespace wendle_ui::widgets
