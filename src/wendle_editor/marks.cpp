/*
 * Turns char positions of the text into boxes, points and blink times, and fills the boxes of
 * ranges with a painter. bounds_of records one LineBounds per line in view; both paint functions
 * need that list to match the lines in view index for index and do nothing when the lengths
 * differ. paint_sorted_ranges picks the ranges in view and hands each to paint_range, which finds
 * the lines it touches, takes their boxes from range_boxes and clips wide table rows. Carets and
 * squiggles build on glyph_box, whose box is relative to the line.
 */
#include "wendle_editor/marks.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "rope/rope.hpp"
#include "wendle_ui/widgets/paint.hpp"

namespace wendle_editor {

using gui::Pos2;
using gui::Rect;
using gui::Vec2;

namespace {

    // Leaves out the line's shift_y, which caret_box and squiggle add on their own.
    Pos2 mark_origin_of(layout::Visible const& v, float left)
    {
        return { left + v.layout.indent, v.y + v.layout.top };
    }

} // namespace

gui::Painter clipped_for(gui::Painter const& painter, layout::LineLayout const& line, float left, float width)
{
    auto const* row = line.widget ? std::get_if<layout::widget::TableRow>(&*line.widget) : nullptr;
    // The negated comparison also leaves a row unclipped when its last edge is not a number.
    if (!row || !row->edges || row->edges->empty() || !(row->edges->back() > width))
        return painter;
    return painter.with_clip_rect(Rect { { left - 1.0f, -1e30f }, { left + width + 1.0f, 1e30f } });
}

void range_boxes(layout::LineLayout const& line, LineBounds bounds, std::size_t a, std::size_t b, Pos2 origin,
    std::vector<Rect>& out)
{
    std::size_t const s = bounds.start;
    std::size_t const e = bounds.end;
    // A range that merely meets the line at one end passes here; the next test decides whether
    // anything of it is left.
    if (b < s || a > e || !line.text)
        return;
    std::size_t const from = std::max(a, s);
    std::size_t const to = std::min(b, e);
    // The line's end lies before its break, so b > e means the break itself is in the range. With
    // bounds 10 to 15, the range 15 to 16 holds no text of the line but still gets a box 6 points
    // wide, which makes a selected line end visible.
    bool const takes_break = b > e;
    if (from >= to && !takes_break)
        return;
    // shown_of turns a column of the line into one of the laid out text. The max below keeps hi
    // from falling under lo.
    std::size_t const lo = line.shown_of(from - s);
    std::size_t const hi = std::max(lo, line.shown_of(to - s));
    auto const& rows = line.text->rows;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        gui::galley::Row const& row = rows[r];
        std::size_t const rb = row.char_begin;
        std::size_t const re = row.char_end;
        bool const last = r + 1 == rows.size();
        // Take rows 0 to 10 and 10 to 18 and a shown range 4 to 12: the first row gets 4 to 10
        // plus the extra 6 points, the second 10 to 12 without them.
        bool const goes_on = last ? takes_break : hi > re;
        std::size_t const p0 = std::max(lo, rb);
        std::size_t const p1 = std::min(hi, re);
        // A row that ends before lo also has goes_on set, because hi lies past it. This test drops
        // it and keeps p0 - rb inside the row's caret positions.
        bool const placed = p0 <= p1;
        if (!(p0 < p1 || (goes_on && placed)))
            continue;
        float const x0 = row.caret_x[p0 - rb];
        float x1 = row.caret_x[p1 - rb];
        if (goes_on)
            x1 += 6.0f;
        Rect const box { { origin.x + x0, origin.y + row.rect.min.y }, { origin.x + x1, origin.y + row.rect.max.y } };
        out.push_back(box);
    }
}

Rect glyph_box(layout::LineLayout const& line, std::size_t column)
{
    // A line without text still gets a box, of no width and one row high, so a caret has somewhere
    // to stand.
    if (!line.text)
        return Rect::from_min_size({}, { 0.0f, line.row_height });
    return line.text->pos_from_cursor(line.shown_of(column));
}

Rect caret_box(layout::LineLayout const& line, std::size_t column, Pos2 origin)
{
    Rect const g = glyph_box(line, column);
    float const h = std::min(g.height(), line.row_height);
    // One point to the left, so the caret, 2 points wide, straddles the boundary between two
    // chars.
    Pos2 const corner { origin.x + g.min.x - 1.0f, origin.y + line.shift_y + g.min.y };
    return Rect::from_min_size(corner, { 2.0f, h });
}

std::optional<std::vector<Pos2>> squiggle(layout::LineLayout const& line, std::size_t a, std::size_t b, Pos2 origin)
{
    Rect const ga = glyph_box(line, a);
    Rect const gb = glyph_box(line, b);
    // Tops more than half a point apart mean the two ends sit on different rows.
    if (std::abs(ga.min.y - gb.min.y) > 0.5f || !(gb.min.x > ga.min.x))
        return std::nullopt;
    float const y0 = ga.min.y + std::min(ga.height(), line.row_height) + origin.y + line.shift_y;
    return wendle_ui::widgets::wavy(origin.x + ga.min.x, origin.x + gb.min.x, y0);
}

Blink caret_blink(double now, double last_input, bool blinking, bool composing)
{
    double const t = now - last_input;
    // The default Blink is shown and asks for no repaint, so an idle editor stops waking up for
    // its caret. A negative t, with the last input later than now, is treated the same way.
    if (!blinking || composing || t > 5.0 || t < 0.0)
        return {};
    double const phase = t - std::floor(t);
    // At 0.2 seconds into a second the caret is on and changes in 0.55 - 0.2 + 0.02 = 0.37
    // seconds. The added 0.02 lands the repaint just after the switch.
    if (phase < 0.55)
        return { true, 0.55 - phase + 0.02 };
    return { false, 1.0 - phase + 0.02 };
}

bool light_label_text(gui::Color32 colour)
{
    // The weights add up to 1000, so the limit is a grey of 150: that gives 150000 and wants light
    // text, while 151 gives 151000 and does not.
    return 299 * colour.r + 587 * colour.g + 114 * colour.b < 150001;
}

void bounds_of(rope::Rope const& text, std::span<layout::Visible const> shown, std::vector<LineBounds>& out)
{
    out.clear();
    std::size_t const lines = text.len_lines();
    for (layout::Visible const& v : shown) {
        // A line past the end of the text gets an empty span there, so the list keeps one entry
        // per line in view.
        if (v.line >= lines) {
            out.push_back({ text.len_chars(), text.len_chars() });
            continue;
        }
        out.push_back({ text.line_start(v.line), text.line_end(v.line) });
    }
}

void paint_range(gui::Painter& painter, std::span<layout::Visible const> shown, std::span<LineBounds const> bounds,
    float left, float width, std::size_t a, std::size_t b, gui::Color32 colour)
{
    if (shown.empty() || bounds.size() != shown.size())
        return;
    // The first line in view that the range can touch: its end is at or after a.
    auto const first = std::lower_bound(
        bounds.begin(), bounds.end(), a, [](LineBounds const& l, std::size_t at) { return l.end < at; });
    thread_local std::vector<Rect> boxes;
    // A line that starts exactly at b is still visited; range_boxes yields nothing for it unless
    // the range covers its break.
    for (auto it = first; it != bounds.end() && it->start <= b; ++it) {
        layout::Visible const& v = shown[static_cast<std::size_t>(it - bounds.begin())];
        boxes.clear();
        range_boxes(v.layout, *it, a, b, mark_origin_of(v, left), boxes);
        if (boxes.empty())
            continue;
        gui::Painter p = clipped_for(painter, v.layout, left, width);
        for (Rect const& box : boxes)
            p.rect_filled(box, gui::CornerRadius::same(3.0f), colour);
    }
}

void paint_sorted_ranges(gui::Painter& painter, std::span<layout::Visible const> shown,
    std::span<LineBounds const> bounds, float left, float width,
    std::span<std::pair<std::size_t, std::size_t> const> ranges, std::optional<std::size_t> current,
    gui::Color32 colour, gui::Color32 current_colour)
{
    if (shown.empty() || bounds.size() != shown.size())
        return;
    std::size_t const view_start = bounds.front().start;
    std::size_t const view_end = bounds.back().end;
    // Searching by end works because sorted, disjoint ranges have rising ends too.
    auto const first = std::lower_bound(ranges.begin(), ranges.end(), view_start,
        [](std::pair<std::size_t, std::size_t> const& r, std::size_t at) { return r.second < at; });
    for (auto it = first; it != ranges.end() && it->first <= view_end; ++it) {
        // Counted from the start of the whole list, not from the first range in view, since
        // `current` is an index into that list.
        std::size_t const index = static_cast<std::size_t>(it - ranges.begin());
        paint_range(
            painter, shown, bounds, left, width, it->first, it->second, current == index ? current_colour : colour);
    }
}

} // namespace wendle_editor
