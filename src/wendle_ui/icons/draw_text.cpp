// Text and formatting.

#include "wendle_ui/icons/drawings.hpp"

#include <algorithm>
#include <string>

#include "gui/context.hpp"

namespace wendle_ui::icons {

namespace {

    // Letters are sized from the side, capped at 20 points like scaled drawings.
    float letter_side(Rect const& rect)
    {
        return std::min(side_of(rect), 20.0f);
    }

} // namespace

void text(Painter& painter, Rect const& rect, Color32 color)
{
    Pos2 c = rect.center();
    // Half a point down, at every size: the pair reads as centred that way.
    letter(painter, "Aa", 0.78f * letter_side(rect), { c.x, c.y + 0.5f }, color);
}

void number(Painter& painter, Rect const& rect, Color32 color)
{
    // Three characters need a smaller size than the pair in `text`: a 20-point box gives 11.2 here
    // against 15.6 there.
    letter(painter, "123", 0.56f * letter_side(rect), rect.center(), color);
}

void italic(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    pen.line({ -0.5f, -5.0f }, { 4.5f, -5.0f });
    pen.line({ -4.5f, 5.0f }, { 0.5f, 5.0f });
    // The slant crosses the full height between the two bars, and its ends at x 2.2 and -2.2 lie
    // close to the middles of the bars, at 2 and -2.
    pen.line({ 2.2f, -5.0f }, { -2.2f, 5.0f });
}

void strikethrough(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    pen.letter("S", 1.02f * letter_side(rect), { 0.0f, 0.0f });
    // The line comes after the letter so that it lies across it. Its height alone is snapped,
    // which keeps the stroke sharp, while its ends come from the pen and follow the drawing's
    // size.
    Snap snap(painter.ctx().pixels_per_point(), 1.4f);
    float y = snap(pen.center().y);
    painter.line_segment({ pen.at({ -5.6f, 0.0f }).x, y }, { pen.at({ 5.6f, 0.0f }).x, y }, { snap.width(), color });
}

void highlight(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    // The band is painted first, in a tint, so the letter stays at full strength on top of it.
    pen.tinted(0.35f).filled_box({ -6.0f, 1.5f }, { 6.0f, 5.5f }, CornerRadius::same(pen.trunc_radius(1.5f)));
    // Here the cap applies after the 0.8, so the letter grows until the side reaches 25 and not
    // 20: side 20 gives 0.72 * 16 = 11.52, and 25 or more gives 14.4.
    float size = 0.72f * std::min(0.8f * side_of(rect), 20.0f);
    pen.letter("A", size, { 0.0f, -2.0f });
}

void code(Painter& painter, Rect const& rect, Color32 color, bool block)
{
    Pen pen = Pen::scaled(painter, rect, color);
    if (!block) {
        pen.polyline({ { -2.16f, -2.8f }, { -5.76f, 0.0f }, { -2.16f, 2.8f } });
        pen.polyline({ { 2.16f, -2.8f }, { 5.76f, 0.0f }, { 2.16f, 2.8f } });
        return;
    }
    // The same brackets at three quarters of their size (2.16 becomes 1.62, 5.76 becomes 4.32),
    // which leaves room for the frame. Scale both sets together.
    pen.polyline({ { -1.62f, -2.1f }, { -4.32f, 0.0f }, { -1.62f, 2.1f } });
    pen.polyline({ { 1.62f, -2.1f }, { 4.32f, 0.0f }, { 1.62f, 2.1f } });
    pen.box({ -6.8f, -5.8f }, { 6.8f, 5.8f }, CornerRadius::same(pen.trunc_radius(2.0f)), 1.2f);
}

void quote(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    // The second mark is the first moved 5.8 to the right. Each tail starts just inside its dot's
    // right edge, at -1.4 against -3.2 + 1.9 = -1.3, so the two shapes join.
    pen.disc({ -3.2f, -1.0f }, 1.9f);
    pen.polyline({ { -1.4f, -1.0f }, { -1.7f, 1.6f }, { -3.8f, 3.4f } });
    pen.disc({ 2.6f, -1.0f }, 1.9f);
    pen.polyline({ { 4.4f, -1.0f }, { 4.1f, 1.6f }, { 2.0f, 3.4f } });
}

void bullet_list(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    for (float y : { -4.6f, 0.0f, 4.6f }) {
        pen.disc({ -4.8f, y }, 1.5f);
        // The gap after the dot is 1.7: it ends at -3.3 and the line begins at -1.6.
        pen.line({ -1.6f, y }, { 5.8f, y });
    }
}

void numbered_list(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    float size = 0.62f * letter_side(rect);
    float const rows[] = { -4.6f, 0.0f, 4.6f };
    for (int i = 0; i < 3; ++i) {
        pen.letter(std::to_string(i + 1), size, { -4.9f, rows[i] });
        // The rows stand at the heights `bullet_list` uses, but the lines start further right, at
        // -0.2, to make room for the digits.
        pen.line({ -0.2f, rows[i] }, { 5.8f, rows[i] });
    }
}

// Nearly the same drawing as `check`, with its own corner radius and tick, so an edit to one does
// not carry over to the other.
void task(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    pen.box({ -5.5f, -5.5f }, { 5.5f, 5.5f }, CornerRadius::same(pen.trunc_radius(2.0f)));
    pen.polyline({ { -2.8f, 0.2f }, { -0.8f, 2.4f }, { 3.0f, -2.6f } });
}

void check(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    pen.box({ -5.5f, -5.5f }, { 5.5f, 5.5f }, CornerRadius::same(pen.round_radius(2.5f)));
    pen.polyline({ { -2.8f, 0.2f }, { -0.6f, 2.4f }, { 3.0f, -2.2f } });
}

void table(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    pen.box({ -6.4f, -5.4f }, { 6.4f, 5.4f }, CornerRadius::same(pen.trunc_radius(2.0f)));
    // The header row sits 0.9 points inside the frame at every size.
    Pos2 top_left = pen.at({ -6.4f, -5.4f }) + Vec2 { 0.9f, 0.9f };
    // The inset is taken off after placing, so it is in points and does not scale. There is none
    // at the bottom, as the fill has to reach the row line at y -1.8.
    Pos2 bottom_right = pen.at({ 6.4f, -1.8f }) - Vec2 { 0.9f, 0.0f };
    // Painted before the row and column lines, so that they stay visible across the tint.
    painter.rect_filled(Rect::from_min_max(top_left, bottom_right), CornerRadius::same(pen.trunc_radius(1.5f)),
        pen.tinted(0.45f).color());
    pen.line({ -6.4f, -1.8f }, { 6.4f, -1.8f }, 1.2f);
    pen.line({ -6.4f, 2.0f }, { 6.4f, 2.0f }, 1.2f);
    pen.line({ 0.0f, -5.4f }, { 0.0f, 5.4f }, 1.2f);
}

void divider(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    // The faint lines follow the main line's pixel parity, so all three sit alike.
    Snap snap(painter.ctx().pixels_per_point(), 1.6f);
    // `half` is in grid units and scales with the icon; `width` goes to the painter as it is, in
    // points. The height is snapped by the Snap shared by all three lines.
    auto across = [&](float y, float half, float width, Color32 ink) {
        float snapped = snap(pen.at({ 0.0f, y }).y);
        painter.line_segment(
            { pen.at({ -half, 0.0f }).x, snapped }, { pen.at({ half, 0.0f }).x, snapped }, { width, ink });
    };
    across(0.0f, 6.2f, snap.width(), color);
    Color32 faint = pen.tinted(0.3f).color();
    across(-4.2f, 3.0f, 1.0f, faint);
    across(4.2f, 3.0f, 1.0f, faint);
}

void align(Painter& painter, Rect const& rect, Color32 color, float fraction)
{
    Pen pen = Pen::scaled(painter, rect, color);
    // Slides the two short lines, 7 long, within the 11 of the long ones: 0 puts them at -5.5 to
    // 1.5, 0.5 at -3.5 to 3.5, and 1 at -1.5 to 5.5. The fraction is not clamped, so a value
    // outside 0 to 1 pushes them past the long lines.
    float shift = 4.0f * fraction;
    pen.line({ -5.5f, -4.5f }, { 5.5f, -4.5f });
    pen.line({ -5.5f + shift, -1.5f }, { 1.5f + shift, -1.5f });
    pen.line({ -5.5f, 1.5f }, { 5.5f, 1.5f });
    pen.line({ -5.5f + shift, 4.5f }, { 1.5f + shift, 4.5f });
}

void replace(Painter& painter, Rect const& rect, Color32 color, bool all)
{
    Pen pen = Pen::scaled(painter, rect, color);
    pen.line({ -1.5f, -5.0f }, { 6.0f, -5.0f });
    pen.polyline({ { -5.5f, -5.0f }, { -5.5f, 3.0f }, { -1.2f, 3.0f } });
    pen.polyline({ { -3.4f, 0.8f }, { -1.2f, 3.0f }, { -3.4f, 5.2f } });
    CornerRadius radius = CornerRadius::same(pen.round_radius(1.5f));
    if (!all) {
        pen.box({ 0.5f, 0.0f }, { 6.0f, 6.0f }, radius);
        return;
    }
    // For `all`, a second sheet shows behind the box. Just its top and right edges are drawn, so
    // nothing has to be painted over.
    pen.polyline({ { 1.8f, -1.5f }, { 7.2f, -1.5f }, { 7.2f, 4.5f } });
    pen.box({ 0.0f, 0.5f }, { 5.5f, 6.5f }, radius);
}

} // namespace wendle_ui::icons
