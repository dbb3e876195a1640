// Scroll bars, grips and add strips beside the tables in view: where they
// are, what a press on them does, and how they are drawn. Everything is read
// from the lines laid out for the frame; no text is measured here.

#include <algorithm>

#include "gui/context.hpp"
#include "gui/painter.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/paint.hpp"

namespace wendle_editor {

using gui::Pos2;
using gui::Rect;
using table::Grip;

namespace {

    // The table row a laid-out line shows, or null. The edges are checked to be present and not
    // empty, which is what lets callers take `front()` and `back()`.
    layout::widget::TableRow const* table_row_of(layout::Visible const& v)
    {
        auto const* row = v.layout.widget ? std::get_if<layout::widget::TableRow>(&*v.layout.widget) : nullptr;
        return row && row->edges && !row->edges->empty() ? row : nullptr;
    }

    /// A row's box: its column edges are relative to the text origin, which
    /// already carries the table's sideways scroll.
    Rect row_box(layout::Visible const& v, layout::widget::TableRow const& row, float left)
    {
        float const x = left + v.layout.indent;
        float const top = v.y + v.layout.top;
        return { { x + row.edges->front(), top }, { x + row.edges->back(), top + row.row_height } };
    }

    /// The row index of a table line: 0 the header, then the body rows.
    std::uint64_t row_index(std::size_t first, std::size_t line)
    {
        // The reverse of the row-to-line step used in editing. The separator line would also give
        // 0, so it must not be passed in.
        return line == first ? 0 : line - first - 1;
    }

    /// The line a table's last shown row is on: its separator is never shown,
    /// so a table without body rows ends at its header.
    std::size_t last_row_line(LineRange table)
    {
        return table.last == table.first + 1 ? table.first : table.last;
    }

    // A row in view, kept by its note line so that its row index can be worked out from the
    // table's first line.
    struct ShownRow {
        std::size_t line = 0;
        Rect box;
    };

} // namespace

// The reach is added above and below only; sideways the track's own ends are the limit.
bool table::on_bar(Bar const& bar, Pos2 at)
{
    return bar.track.min.x <= at.x && at.x <= bar.track.max.x && bar.track.min.y - BAR_REACH <= at.y
        && at.y <= bar.track.max.y + BAR_REACH;
}

float table::bar_grab(Bar const& bar, float x)
{
    // On the thumb, the distance from its left edge, so a drag does not make it jump; elsewhere
    // half its width, which centres it. For a thumb from 100 to 140, x 110 gives 10 and x 200
    // gives 20.
    if (bar.thumb.min.x <= x && x <= bar.thumb.max.x)
        return x - bar.thumb.min.x;
    return bar.thumb.width() / 2.0f;
}

std::vector<table::Bar> Editor::table_bars(std::span<layout::Visible const> lines, float left, float width) const
{
    std::vector<table::Bar> bars;
    for (layout::Visible const& v : lines) {
        layout::widget::TableRow const* row = table_row_of(v);
        if (!row)
            continue;
        std::optional<LineRange> const range = table_at(v.line);
        // The bar hangs on the table's last row, so a table has one bar at most, and none while
        // that row is not among `lines`.
        if (!range || last_row_line(*range) != v.line)
            continue;
        float const w = row->edges->back();
        // Returning early for a table that fits also keeps `max` above zero for the division
        // below.
        if (width >= w)
            continue;
        float const max = w - width;
        auto const stored = table_kept.scroll.find(range->first);
        // A table that shrank since keeps its entry; it is clamped here.
        float const scroll = std::clamp(stored == table_kept.scroll.end() ? 0.0f : stored->second, 0.0f, max);
        // The thumb takes the share of the track that the view takes of the table. For a width of
        // 400 and a table of 800 that is 200, if above the minimum; `max` is 400, and a scroll of
        // 200 puts `t` at 100.
        float const thumb = std::max(width * width / w, table::MIN_THUMB);
        float const t = (width - thumb) * scroll / max;
        float const y = row_box(v, *row, left).max.y;
        bars.push_back(table::Bar {
            { { left, y - 5.0f }, { left + width, y - 2.0f } },
            { { left + t, y - 5.0f }, { left + t + thumb, y - 2.0f } },
            range->first,
            max,
        });
    }
    return bars;
}

void Editor::drag_table_bar(
    std::span<layout::Visible const> lines, std::uint64_t table, float grab, float x, float left, float width)
{
    std::vector<table::Bar> const bars = table_bars(lines, left, width);
    auto const bar = std::find_if(bars.begin(), bars.end(), [&](table::Bar const& b) { return b.table == table; });
    // A table that fits now has nothing to scroll.
    if (bar == bars.end())
        return;
    // How far the thumb can travel, held to at least 1 so the division is defined when the thumb
    // fills the track.
    float const track = std::max(width - bar->thumb.width(), 1.0f);
    // `x - grab` is where the thumb's left edge should be. With `left` 0, a width of 400, a thumb
    // of 200 and a grab of 50, x 150 gives 0.5, half of `max_scroll`.
    float const f = std::clamp((x - grab - left) / track, 0.0f, 1.0f);
    float const scroll = bar->max_scroll * f;
    float& stored = table_kept.scroll[static_cast<std::size_t>(table)];
    // The revision goes up only when the scroll really changes, not on each pointer event of a
    // drag held at one place.
    if (stored != scroll) {
        stored = scroll;
        ++table_kept.scroll_rev;
    }
}

std::vector<std::pair<Grip, Rect>> Editor::table_grips(
    std::span<layout::Visible const> lines, std::optional<Pos2> pointer, float left, float width) const
{
    std::vector<std::pair<Grip, Rect>> out;
    std::optional<table::CellPos> caret;
    // The caret counts for grips only with the editor focused and a single selection.
    if (focused && document.selections().size() == 1) {
        if (std::optional<table::CellAt> const at = cell_at(document.selections().front().head))
            caret = at->cell;
    }
    std::vector<ShownRow> group;
    std::size_t i = 0;
    while (i < lines.size()) {
        layout::widget::TableRow const* first_row = table_row_of(lines[i]);
        std::optional<LineRange> const range = first_row ? table_at(lines[i].line) : std::nullopt;
        if (!range) {
            ++i;
            continue;
        }
        // The rows in view of this table; two tables never share a group,
        // however close they stand.
        group.clear();
        std::shared_ptr<std::vector<float> const> const edges = first_row->edges;
        // Moves the outer index past the whole table. It starts on a line known to show a row, so
        // `group` is never empty below and the outer loop always advances, even on `continue`.
        for (; i < lines.size() && range->holds(lines[i].line); ++i) {
            if (layout::widget::TableRow const* row = table_row_of(lines[i]))
                group.push_back({ lines[i].line, row_box(lines[i], *row, left) });
        }
        Rect box = group.front().box;
        for (ShownRow const& r : group)
            box = box.union_with(r.box);
        // Edges are relative to the text origin; taking the first one off the box's left side
        // gives that origin back.
        float const origin = box.min.x - edges->front();
        float const shown_left = std::max(box.min.x, left);
        float const shown_right = std::min(box.max.x, left + width);
        std::size_t const columns = edges->size() - 1;
        // Finds a row among those in view, or null when it is scrolled out and so has no place for
        // a grip.
        auto const shown = [&](std::uint64_t row) -> ShownRow const* {
            for (ShownRow const& r : group) {
                if (row_index(range->first, r.line) == row)
                    return &r;
            }
            return nullptr;
        };
        bool const caret_here = caret && caret->line == range->first;

        std::optional<std::uint64_t> row;
        std::optional<std::size_t> column;
        // The margins take in the controls themselves, so they do not vanish as the pointer moves
        // onto them: a row grip reaches 18 to the left, a column grip 6 above, and the add strips
        // 16 below and to the right.
        bool const near = pointer && shown_left - 26.0f <= pointer->x && pointer->x <= shown_right + 22.0f
            && box.min.y - 16.0f <= pointer->y && pointer->y <= box.max.y + 22.0f;
        if (near) {
            for (ShownRow const& r : group) {
                if (r.box.min.y <= pointer->y && pointer->y <= r.box.max.y) {
                    row = row_index(range->first, r.line);
                    break;
                }
            }
            // With the pointer near but level with no row, as just below the table, the caret's
            // row keeps its grip.
            if (!row && caret_here && shown(caret->row))
                row = caret->row;
            // Half-open ranges, so a pointer exactly on an inner edge belongs to the column on its
            // right.
            for (std::size_t k = 0; k < columns; ++k) {
                if (origin + (*edges)[k] <= pointer->x && pointer->x < origin + (*edges)[k + 1]) {
                    column = k;
                    break;
                }
            }
        } else if (caret_here) {
            if (shown(caret->row))
                row = caret->row;
            if (caret->col < columns)
                column = static_cast<std::size_t>(caret->col);
        } else {
            // Neither pointer nor caret is at this table, so it gets no controls.
            continue;
        }

        if (ShownRow const* r = row ? shown(*row) : nullptr) {
            // Measured from the visible left side, so the grip stays beside the text column when
            // the table is scrolled sideways.
            Pos2 const centre { std::max(r->box.min.x, left) - 12.0f, r->box.center().y };
            out.emplace_back(Grip { Grip::Kind::Row, { range->first, *row, column.value_or(0) } },
                Rect::from_center_size(centre, { 12.0f, 20.0f }));
        }
        if (ShownRow const* header = column ? shown(0) : nullptr) {
            // The middle of the column, on the header's top edge: with edges {0, 50, 120}, column
            // 1 gives `origin + 85`. The grip is left out when that point is scrolled out of
            // sight.
            float const x = origin + ((*edges)[*column] + (*edges)[*column + 1]) / 2.0f;
            if (shown_left <= x && x <= shown_right) {
                out.emplace_back(Grip { Grip::Kind::Column, { range->first, row.value_or(0), *column } },
                    Rect::from_center_size({ x, header->box.min.y }, { 20.0f, 12.0f }));
            }
        }
        if (!row && !(near && column))
            continue;
        std::size_t const last_line = last_row_line(*range);
        auto const last
            = std::find_if(group.begin(), group.end(), [&](ShownRow const& r) { return r.line == last_line; });
        // Appears once the pointer is lower than 24 above the last row's bottom. The grip carries
        // the last row's index, since a press adds a row below that one.
        if (pointer && last != group.end() && pointer->y > last->box.max.y - 24.0f) {
            out.emplace_back(Grip { Grip::Kind::AddRow, { range->first, row_index(range->first, last_line), 0 } },
                Rect { { shown_left, last->box.max.y + 4.0f }, { shown_right, last->box.max.y + 16.0f } });
        }
        // Needs the table's right side within the text column, with 1 of slack; a table running
        // past it would have its strip outside. The grip carries the last column for the same kind
        // of insert.
        if (pointer && box.max.x <= left + width + 1.0f && pointer->x > shown_right - 24.0f) {
            out.emplace_back(Grip { Grip::Kind::AddColumn, { range->first, 0, columns - 1 } },
                Rect { { shown_right + 4.0f, box.min.y }, { shown_right + 16.0f, box.max.y } });
        }
    }
    return out;
}

std::optional<table::Bar> Editor::bar_at(Pos2 at, TextColumn const& column) const
{
    for (table::Bar const& bar : table_bars(visible, column.left, column.width)) {
        if (table::on_bar(bar, at))
            return bar;
    }
    return std::nullopt;
}

std::optional<Grip> Editor::grip_at(Pos2 at, TextColumn const& column) const
{
    // `at` is passed as the pointer, so the grips tested are those that a pointer at this place
    // brings up. Where widened grips overlap, the earlier in the list wins: row, column, add row,
    // add column.
    for (auto const& [grip, rect] : table_grips(visible, at, column.left, column.width)) {
        if (rect.expand(table::GRIP_REACH).contains(at))
            return grip;
    }
    return std::nullopt;
}

bool Editor::press_on_table(Pos2 at, TextColumn const& column, EditorOutput& out)
{
    // Bars are tried before grips, so a press within reach of both scrolls.
    if (std::optional<table::Bar> const bar = bar_at(at, column)) {
        float const grab = table::bar_grab(*bar, at.x);
        // A press beside the thumb brings the thumb's middle under the pointer.
        if (!bar->thumb.contains({ at.x, bar->thumb.center().y }))
            drag_table_bar(visible, bar->table, grab, at.x, column.left, column.width);
        // The table's first line is stored as the drag's anchor; `paint_table_controls` compares
        // it to find the bar being dragged. `grab` still holds after a jump, as the thumb keeps
        // its width.
        drag = DragState { DragUnit::TableBar, grab, static_cast<std::size_t>(bar->table),
            static_cast<std::size_t>(bar->table) };
        return true;
    }
    std::optional<Grip> const grip = grip_at(at, column);
    if (!grip)
        return false;
    switch (grip->kind) {
    case Grip::Kind::Row:
    case Grip::Kind::Column:
        // A table gone since the frame was laid out opens no menu.
        if (std::optional<table::TableRead> const read = read_table(static_cast<std::size_t>(grip->cell.line)))
            out.table_menu = { at, table::menu_of(read->table, grip->cell, grip->kind == Grip::Kind::Column) };
        break;
    case Grip::Kind::AddRow:
        table_op(grip->cell, { table::TableOp::RowBelow });
        break;
    case Grip::Kind::AddColumn:
        table_op(grip->cell, { table::TableOp::ColumnRight });
        break;
    }
    // A press on a grip counts as handled even when no menu could be opened.
    return true;
}

void Editor::paint_table_controls(gui::Painter& painter, TextColumn const& column, wendle_ui::theme::Theme const& theme,
    std::optional<Pos2> pointer, bool read_only) const
{
    // Taken by value because a hot bar is thickened for drawing, from 3 to 6, upwards only. Bars
    // come before the `read_only` return, so they are drawn in a read-only note too.
    for (table::Bar bar : table_bars(visible, column.left, column.width)) {
        bool const dragged = drag && drag->unit == DragUnit::TableBar && drag->anchor_start == bar.table;
        bool const hot = dragged || (pointer && table::on_bar(bar, *pointer));
        if (hot) {
            bar.track.min.y -= 3.0f;
            bar.thumb.min.y -= 3.0f;
        }
        painter.rect_filled(bar.track, gui::CornerRadius::same(3.0f), theme.border);
        painter.rect_filled(bar.thumb, gui::CornerRadius::same(3.0f), hot ? theme.text_muted : theme.text_faint);
    }
    // A note that cannot change offers nothing to press.
    if (read_only)
        return;
    // Uses the same list and reach as `grip_at`, so what lights up under the pointer is what a
    // press there can hit.
    for (auto const& [grip, rect] : table_grips(visible, pointer, column.left, column.width)) {
        bool const hot = pointer && rect.expand(table::GRIP_REACH).contains(*pointer);
        if (grip.kind == Grip::Kind::Row || grip.kind == Grip::Kind::Column) {
            wendle_ui::widgets::paint_grip(painter, theme, rect, hot, grip.kind == Grip::Kind::Column);
            continue;
        }
        painter.rect_filled(rect, gui::CornerRadius::same(4.0f), hot ? theme.hover : theme.code_bg);
        // The plus is a square no larger than the strip is thin, so it fits both the wide strip
        // below and the tall one beside the table.
        float const side = std::min({ rect.width(), rect.height(), 12.0f });
        theme.icon_pack.paint_up_to(painter, wendle_ui::icons::Icon::Plus,
            Rect::from_center_size(rect.center(), { side, side }), hot ? theme.text_muted : theme.text_faint, side,
            side);
    }
}

} // namespace wendle_editor
