// Segmented controls and a context menu's choice rows: small items side by
// side, one of them current, each a radio button to assistive technology.

#include <algorithm>
#include <cmath>

#include "gui/interact.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/marks.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::widgets {

namespace {

    using gui::Color32;
    using gui::CornerRadius;
    using gui::Pos2;
    using gui::Rect;
    using gui::Stroke;
    using gui::Vec2;
    using Role = gui::accessibility::Role;

    // Cut from the line at an end that has a head. It is less than HEAD_LENGTH, so the stroke ends
    // 1.65 inside the head's base: no gap shows between them, and the square end of the stroke
    // does not poke out past the tip.
    constexpr float ARROW_CUT = 3.85f;
    constexpr float LABEL_SIZE = 13.0f;
    /// The smallest the labels are set before one is cut.
    constexpr float SMALLEST_LABEL = 10.0f;
    constexpr float HEAD_LENGTH = 5.5f;
    constexpr float HEAD_HALF_WIDTH = 5.5f * 0.45f;

    void point_if_hovered(gui::Context& ctx, gui::Response const& r)
    {
        if (r.hovered)
            ctx.set_cursor_icon(gui::CursorIcon::PointingHand);
    }

    // `back` must be a unit vector pointing from the tip into the line, since it is scaled
    // straight to the head's size. `across` is `back` turned a quarter: a tip at (0, 0) with
    // `back` (1, 0) gives corners at (5.5, 2.475) and (5.5, -2.475).
    std::array<Pos2, 3> head(Pos2 tip, Vec2 back)
    {
        Pos2 base = tip + back * HEAD_LENGTH;
        Vec2 across { -back.y * HEAD_HALF_WIDTH, back.x * HEAD_HALF_WIDTH };
        return { tip, base + across, base - across };
    }

    // Kind 1 is a filled dot in the mark's own colour; other kinds get an empty ring with a slash.
    // The selection ring's radius of 11.5 clears the hovered dot's 9 and stays within the 13 that
    // the 26 wide button leaves from its centre.
    void paint_dot_mark(
        gui::Painter& p, theme::Theme const& t, MarkedChoice const& item, Rect const& rect, bool hovered)
    {
        Pos2 c = rect.center();
        if (item.mark.kind == 1) {
            p.circle_filled(c, hovered ? 9.0f : 8.0f, item.mark.dot_color());
        } else {
            Stroke ink { 1.2f, hovered ? t.text_muted : t.text_faint };
            p.circle_stroke(c, 7.5f, ink);
            p.line_segment(c + Vec2(-5, 5), c + Vec2(5, -5), ink);
        }
        if (item.selected)
            p.circle_stroke(c, 11.5f, Stroke { 1.5f, t.accent });
    }

    void paint_sample_mark(
        gui::Painter& p, theme::Theme const& t, MarkedChoice const& item, Rect const& rect, bool hovered)
    {
        // Hover wins over selection for the fill, but selection wins for the ink below, so a
        // selected sample keeps its accent line while the pointer is over it.
        if (hovered)
            p.rect_filled(rect, CornerRadius::same(6), t.active);
        else if (item.selected)
            p.rect_filled(rect, CornerRadius::same(6), t.hover);
        Color32 ink = item.selected ? t.accent : hovered ? t.heading : t.text_muted;
        paint_line_sample(p, line_sample(item.mark, rect), ink);
    }

} // namespace

void shorten(std::vector<Pos2>& line, float length, bool at_start)
{
    if (at_start)
        std::reverse(line.begin(), line.end());
    float left = length;
    while (line.size() >= 2 && left > 0.0f) {
        Pos2 end = line.back();
        Pos2 before = line[line.size() - 2];
        float seg = (end - before).length();
        // A zero-length segment is dropped here because `left` is above zero, so the division
        // below has a divisor of at least `left`.
        if (seg < left) {
            left -= seg;
            line.pop_back();
            continue;
        }
        line.back() = end + (before - end) * (left / seg);
        left = 0.0f;
    }
    if (at_start)
        std::reverse(line.begin(), line.end());
}

// Builds the geometry and leaves the colour to paint_line_sample. The line rises from lower left
// to upper right: in a 44 by 26 button at the origin it runs from (8, 18.5) to (36, 7.5), y
// growing downwards.
LineSample line_sample(ChoiceMark mark, Rect const& button)
{
    float mid = button.center().y;
    Pos2 low { button.min.x + 8.0f, mid + 5.5f };
    Pos2 high { button.max.x - 8.0f, mid - 5.5f };
    LineSample out;
    // Bytes above 2 count as 2, so the cast stays within 0 to 2 whatever the mark holds.
    out.dash = static_cast<LineDash>(std::min<std::uint8_t>(mark.bytes[3], 2));
    // The direction of the line at both ends, used to turn the heads. The elbow and the curve
    // leave `low` and reach `high` level, so this default suits them; the straight line sets its
    // own slope.
    Vec2 along { 1.0f, 0.0f };
    switch (static_cast<LinePath>(mark.bytes[2])) {
    case LinePath::Straight:
        out.line = { low, high };
        along = (high - low).normalized();
        break;
    case LinePath::Elbow: {
        float mx = (low.x + high.x) / 2.0f;
        out.line = { low, { mx, low.y }, { mx, high.y }, high };
        break;
    }
    case LinePath::Curved:
    // A path byte that matches no case is drawn as the curve.
    default: {
        float w = high.x - low.x;
        gui::shape::CubicBezierShape curve;
        // The control points lie level with their own ends, which makes the S shape. Each reaches
        // 0.55 of the width, so they pass one another by a tenth of it.
        curve.points = { low, Pos2 { low.x + 0.55f * w, low.y }, Pos2 { high.x - 0.55f * w, high.y }, high };
        // Flattened to points, so that shortening and the dotted walk can treat the curve like the
        // other paths.
        curve.flatten(0.1f, out.line);
        break;
    }
    }
    // The tips sit at the uncut ends `low` and `high`; just the line is shortened. At the end the
    // head gets `-along`, because `back` has to point into the line.
    if (mark.start_arrow()) {
        shorten(out.line, ARROW_CUT, true);
        out.heads.push_back(head(low, along));
    }
    if (mark.end_arrow()) {
        shorten(out.line, ARROW_CUT, false);
        out.heads.push_back(head(high, -along));
    }
    return out;
}

void paint_line_sample(gui::Painter& painter, LineSample const& sample, Color32 color)
{
    Stroke ink { 1.5f, color };
    switch (sample.dash) {
    case LineDash::Solid:
        painter.line(sample.line, ink);
        break;
    case LineDash::Dashed:
        painter.dashed_line(sample.line, ink, 4.0f, 3.0f);
        break;
    case LineDash::Dotted: {
        // A dot every 3.5 points of the path's length, from its start.
        float next = 0.0f, walked = 0.0f;
        // `next` is the path distance of the coming dot and `walked` the length before this
        // segment. Both carry over corners: after a first segment of 5 with dots at 0 and 3.5, the
        // next dot falls at 7, which is 2 into the second segment. The test on `seg` keeps
        // repeated points from dividing by zero.
        for (std::size_t i = 1; i < sample.line.size(); ++i) {
            Pos2 a = sample.line[i - 1], b = sample.line[i];
            float seg = (b - a).length();
            for (; next <= walked + seg && seg > 0.0f; next += 3.5f)
                painter.circle_filled(a + (b - a) * ((next - walked) / seg), 0.9f, color);
            walked += seg;
        }
        break;
    }
    }
    for (auto const& h : sample.heads)
        painter.add(gui::Shape::convex_polygon({ h.begin(), h.end() }, color, Stroke { 0.8f, color }));
}

std::optional<std::size_t> Kit::segmented(
    gui::ui::Ui& ui, Rect const& rect, gui::Id id, std::span<std::string_view const> options, std::size_t current) const
{
    std::vector<Choice> choices(options.size());
    for (std::size_t i = 0; i < options.size(); ++i)
        choices[i].label = options[i];
    return segmented_with(ui, rect, id, choices, current);
}

// Returns the index picked in this frame, or nothing; the caller keeps the choice and passes it
// back as `current`. A `current` past the end leaves no segment raised.
std::optional<std::size_t> Kit::segmented_with(
    gui::ui::Ui& ui, Rect const& rect, gui::Id id, std::span<Choice const> choices, std::size_t current) const
{
    gui::Painter p = ui.painter();
    p.rect_filled(rect, CornerRadius::same(9), theme.hover);
    // Leaves after the track is painted: the segment width divides by the count, and the arrow
    // handling takes one from it.
    if (choices.empty())
        return std::nullopt;
    float width = (rect.width() - 8.0f) / static_cast<float>(choices.size());
    // One size for every label: a word too long for its segment
    // ("Cartoonist" in a narrow panel) sets them all smaller before any is
    // cut.
    float size = LABEL_SIZE;
    // Measures at weight 600, that of the current label, though the others are drawn at 500. The
    // size therefore does not depend on which segment is current, and the labels do not change
    // size when the choice moves.
    auto const fits = [&](float at) {
        return std::ranges::all_of(choices, [&](Choice const& choice) {
            float const lead = choice.icon ? 20.0f : 0.0f;
            return !styled_label(ui, fonts, choice.label, at, 600.0f, width - 6.0f - lead, theme.text, false)->elided;
        });
    };
    while (size > SMALLEST_LABEL && !fits(size))
        size -= 0.5f;
    std::optional<std::size_t> picked;
    std::optional<std::size_t> focused;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        Choice const& choice = choices[i];
        float left = rect.min.x + 4.0f + static_cast<float>(i) * width;
        Rect seg { { left, rect.min.y + 4.0f }, { left + width, rect.max.y - 4.0f } };
        gui::Response r = ui.interact(seg, gui::id::child(id, i), gui::Sense::click_only());
        bool is_current = i == current;
        describe(r, Role::RadioButton, is_current, choice.label);
        point_if_hovered(ui.ctx(), r);

        Color32 ink = is_current ? theme.heading : r.hovered ? theme.text : theme.text_muted;
        if (is_current)
            p.rect(seg, CornerRadius::same(6), theme.raised, Stroke { 1.0f, theme.border });
        float lead = choice.icon ? 20.0f : 0.0f;
        GalleyRef label = styled_label(
            ui, fonts, choice.label, size, is_current ? 600.0f : 500.0f, width - 6.0f - lead, ink, false);
        // Icon and label are centred as one block. The lead of 20 is the 14 wide icon and a gap of
        // 6, so a label 40 wide starts its block 30 left of the segment's centre.
        float x = seg.center().x - (lead + label->size().x) / 2.0f;
        float cy = seg.center().y;
        if (choice.icon)
            paint_icon(theme, p, *choice.icon, Rect::from_center_size({ x + 7.0f, cy }, { 14, 14 }),
                is_current ? theme.accent : ink);
        if (label->char_count() > 0)
            p.galley({ x + lead, cy - label->size().y / 2.0f }, label, ink);
        if (r.clicked() && !is_current)
            picked = i;
        if (r.has_focus)
            focused = i;
    }
    // The arrows move the choice as a radio group's do, the focus with it.
    if (focused) {
        gui::Context& ctx = ui.ctx();
        // Movement stops at both ends without wrapping. The key is consumed even when the focus
        // has nowhere to go.
        std::size_t to = *focused;
        if (gui::consume_key(ctx, {}, gui::Key::ArrowRight) || gui::consume_key(ctx, {}, gui::Key::ArrowDown))
            to = std::min(to + 1, choices.size() - 1);
        else if (gui::consume_key(ctx, {}, gui::Key::ArrowLeft) || gui::consume_key(ctx, {}, gui::Key::ArrowUp))
            to = to == 0 ? 0 : to - 1;
        if (to != *focused) {
            gui::request_focus(ctx, gui::id::child(id, to));
            // The focus may be on a segment that is not the current one. Moving from there onto
            // the current one shifts the focus and reports no pick.
            if (to != current)
                picked = to;
        }
    }
    return picked;
}

// Returns the row's own response with the index clicked. Unlike segmented_with, it also reports a
// click on an item that is already selected, so the caller decides what that means.
ChoiceRow Kit::choices(
    gui::ui::Ui& ui, std::string_view label, float inset, float label_width, std::span<MarkedChoice const> items) const
{
    auto [row, response] = ui.allocate_exact_size({ ui.available_width(), 34.0f }, gui::Sense::hover());
    gui::Painter p = ui.painter();
    float cy = row.center().y;
    GalleyRef text = styled_label(ui, fonts, label, 13.0f, 450.0f, label_width, theme.text_muted, false);
    if (text->char_count() > 0)
        p.galley({ row.min.x + inset, cy - text->size().y / 2.0f }, text, theme.text_muted);

    ChoiceRow out { response, std::nullopt };
    // The full `label_width` is set aside even for a short label, so the buttons of rows given the
    // same inset and label width line up.
    float x = row.min.x + inset + label_width + 12.0f;
    for (std::size_t i = 0; i < items.size(); ++i) {
        MarkedChoice const& item = items[i];
        float w = item.mark.kind == 2 ? 44.0f : 26.0f;
        Rect button { { x, cy - 13.0f }, { x + w, cy + 13.0f } };
        x += w + 4.0f;
        gui::Response r = ui.interact(button, gui::id::child(response.id, i), gui::Sense::click_only());
        point_if_hovered(ui.ctx(), r);
        describe(r, Role::RadioButton, item.selected, item.label);
        Tip::tip(r, *this, item.label);
        if (item.mark.kind == 2)
            paint_sample_mark(p, theme, item, button, r.hovered);
        else
            paint_dot_mark(p, theme, item, button, r.hovered);
        if (r.clicked())
            out.picked = i;
    }
    return out;
}

} // namespace wendle_ui::widgets
