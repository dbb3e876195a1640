// Arrows, marks, window controls, and the settings and look icons.

#include "wendle_ui/icons/drawings.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gui/context.hpp"

namespace wendle_ui::icons {

namespace {

    // Multiplying by this turns degrees into the radians that std::cos and std::sin take: 180
    // becomes pi.
    constexpr float MARK_DEGREE = std::numbers::pi_v<float> / 180.0f;

    float pixels_per_point(Painter const& painter)
    {
        return painter.ctx().pixels_per_point();
    }

    // The bar length of `plus` and `minus` in device pixels.
    int bar_length(Rect const& rect, float pixels)
    {
        // A negative side counts as zero, so the length can't go below zero, and a side above 26
        // points adds nothing more. Side 20 at two pixels per point gives 0.48 * 20 * 2 = 19.2,
        // rounded to 19.
        float side = std::max(0.0f, std::min(side_of(rect), 26.0f));
        return static_cast<int>(std::round(0.48f * side * pixels));
    }

    void filled(Painter& painter, float x0, float y0, float x1, float y1, Color32 color)
    {
        painter.rect_filled(Rect::from_min_max({ x0, y0 }, { x1, y1 }), {}, color);
    }

    // Grid points placed and then snapped to the pixel grid.
    std::vector<Pos2> snapped(Pen const& pen, Snap const& snap, std::initializer_list<Vec2> grid)
    {
        // The points leave here already placed, so they go to the polyline overload that takes a
        // vector, not to the one that takes grid coordinates in braces. Snapping has to follow
        // placing, because pixels belong to the screen and not to the drawing's own grid.
        std::vector<Pos2> out = pen.fresh();
        out.reserve(grid.size());
        for (Vec2 g : grid)
            out.push_back(snap(pen.at(g)));
        return out;
    }

    // Both corners are snapped and the stroke is centred on the edge, so position and width come
    // from the same Snap. Pass the one built for this stroke's width.
    void snapped_box(Pen const& pen, Snap const& snap, Vec2 a, Vec2 b, float radius)
    {
        pen.painter().rect_stroke(Rect::from_min_max(snap(pen.at(a)), snap(pen.at(b))), CornerRadius::same(radius),
            { snap.width(), pen.color() }, gui::StrokeKind::Middle);
    }

    // Angle 0 points right and, as y grows downwards, 90 points down: radius 5 at 90 degrees gives
    // about (0, 5).
    Vec2 on_circle(float radius, float degrees)
    {
        return { radius * std::cos(degrees * MARK_DEGREE), radius * std::sin(degrees * MARK_DEGREE) };
    }

} // namespace

void plus(Painter& painter, Rect const& rect, Color32 color)
{
    Snap snap(pixels_per_point(painter), 1.4f);
    float p = snap.pixels_per_point();
    int thick = snap.device_width();
    // Both measures stay whole device pixels until the parity is settled. A length of 10 with a
    // thickness of 1 becomes 11, which leaves an arm of exactly 5 pixels on each side of the
    // crossing.
    int length = bar_length(rect, p);
    // Equal parity keeps both bars' edges on pixel boundaries.
    if ((length - thick) % 2 != 0)
        ++length;
    Pos2 c = rect.center();
    float x = snap.bar(c.x);
    float y = snap.bar(c.y);
    // From here on in points, and halved: 11 pixels at two pixels per point give 2.75.
    float half_length = static_cast<float>(length) / (2.0f * p);
    float half_thick = static_cast<float>(thick) / (2.0f * p);
    filled(painter, x - half_length, y - half_thick, x + half_length, y + half_thick, color);
    // The vertical bar in two parts, so no pixel is painted twice.
    filled(painter, x - half_thick, y - half_length, x + half_thick, y - half_thick, color);
    // With a translucent colour an overlap at the crossing would blend twice and show as a darker
    // square, so this part starts where the horizontal bar ends.
    filled(painter, x - half_thick, y + half_thick, x + half_thick, y + half_length, color);
}

// Uses the same bar length as `plus` but skips its parity step, so the two can differ by one
// device pixel. Just the height is snapped, which keeps the long edges sharp; the short ends fall
// wherever the centre puts them.
void minus(Painter& painter, Rect const& rect, Color32 color)
{
    Snap snap(pixels_per_point(painter), 1.4f);
    float p = snap.pixels_per_point();
    Pos2 c = rect.center();
    float y = snap.bar(c.y);
    float half_length = static_cast<float>(bar_length(rect, p)) / (2.0f * p);
    float half_thick = static_cast<float>(snap.device_width()) / (2.0f * p);
    filled(painter, c.x - half_length, y - half_thick, c.x + half_length, y + half_thick, color);
}

void close(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    // Half the cross's extent follows the side up to a cap: side 20 gives 4, and 26 or more gives
    // 5.2.
    float d = 0.2f * std::min(side_of(rect), 26.0f);
    pen.line({ -d, -d }, { d, d });
    pen.line({ -d, d }, { d, -d });
}

// Drawn around a bare centre with a constant 1.0, so no box size influences it. The middle point
// is the tip: at the bottom when `down` is set, otherwise at the right.
void chevron(Painter& painter, Pos2 center, Color32 color, bool down)
{
    Pen pen(painter, center, 1.0f, color);
    if (down)
        pen.polyline({ { -3.2f, -1.6f }, { 0.0f, 1.6f }, { 3.2f, -1.6f } });
    else
        pen.polyline({ { -1.6f, -3.2f }, { 1.6f, 0.0f }, { -1.6f, 3.2f } });
}

void arrow_up_down(Painter& painter, Rect const& rect, Color32 color, bool up)
{
    Pen pen = Pen::scaled(painter, rect, color);
    // The sign flips the drawing top to bottom: for `up` the tip sits at y -2.5, above its ends at
    // 2.5.
    float s = up ? 1.0f : -1.0f;
    pen.polyline({ { -5.0f, 2.5f * s }, { 0.0f, -2.5f * s }, { 5.0f, 2.5f * s } }, 1.8f);
}

void arrow(Painter& painter, Rect const& rect, Color32 color, bool right)
{
    Pen pen = Pen::fixed(painter, rect, color);
    // The unflipped drawing points left, with its tip at x -2.5, so pointing right is the case
    // that needs the minus sign.
    float s = right ? -1.0f : 1.0f;
    pen.polyline({ { 2.5f * s, -5.0f }, { -2.5f * s, 0.0f }, { 2.5f * s, 5.0f } }, 1.8f);
}

void sidebar(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    pen.box({ -7.5f, -6.0f }, { 7.5f, 6.0f }, CornerRadius::same(3.0f));
    // The divider runs from the frame's top edge to its bottom edge, so its y values must follow
    // the box above. `panel_right` is the mirror image and should change along with it.
    pen.line({ -2.5f, -6.0f }, { -2.5f, 6.0f });
}

void panel_right(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    pen.box({ -7.5f, -6.0f }, { 7.5f, 6.0f }, CornerRadius::same(3.0f));
    pen.line({ 2.5f, -6.0f }, { 2.5f, 6.0f });
}

// The box supplies nothing but its centre: the line is 10 points long at any size. Its height is
// snapped for the stroke width it is drawn with, so both must come from the same Snap.
void minimize(Painter& painter, Rect const& rect, Color32 color)
{
    Snap snap(pixels_per_point(painter), 1.2f);
    Pos2 c = rect.center();
    float y = snap(c.y);
    painter.line_segment({ c.x - 5.0f, y }, { c.x + 5.0f, y }, { snap.width(), color });
}

void maximize(Painter& painter, Rect const& rect, Color32 color)
{
    Snap snap(pixels_per_point(painter), 1.2f);
    snapped_box(Pen::fixed(painter, rect, color), snap, { -5.0f, -5.0f }, { 5.0f, 5.0f }, 2.0f);
}

// The front window is a full box; the back one is the same box moved by (2, -2), from (-3, -5) to
// (5, 3). Only the part of it that shows is drawn, so nothing has to be erased and any background
// works.
void restore(Painter& painter, Rect const& rect, Color32 color)
{
    Snap snap(pixels_per_point(painter), 1.2f);
    Pen pen = Pen::fixed(painter, rect, color);
    snapped_box(pen, snap, { -5.0f, -3.0f }, { 3.0f, 5.0f }, 2.0f);
    // Starts on the front box's top edge at y -3 and ends on its right edge at x 3. Using the
    // box's own Snap keeps these ends on its edges after rounding.
    pen.polyline(
        snapped(pen, snap, { { -3.0f, -3.0f }, { -3.0f, -5.0f }, { 5.0f, -5.0f }, { 5.0f, 3.0f }, { 3.0f, 3.0f } }),
        snap.width());
}

void fit(Painter& painter, Rect const& rect, Color32 color)
{
    Snap snap(pixels_per_point(painter), 1.2f);
    Pen pen = Pen::fixed(painter, rect, color);
    float w = snap.width();
    // Each bracket is one polyline with the corner as its middle point, so the two arms join
    // there. The arms are 6.0 - 2.8 = 3.2 long.
    pen.polyline(snapped(pen, snap, { { -2.8f, -6.0f }, { -6.0f, -6.0f }, { -6.0f, -2.8f } }), w);
    pen.polyline(snapped(pen, snap, { { 2.8f, -6.0f }, { 6.0f, -6.0f }, { 6.0f, -2.8f } }), w);
    pen.polyline(snapped(pen, snap, { { 2.8f, 6.0f }, { 6.0f, 6.0f }, { 6.0f, 2.8f } }), w);
    pen.polyline(snapped(pen, snap, { { -2.8f, 6.0f }, { -6.0f, 6.0f }, { -6.0f, 2.8f } }), w);
}

void fit_out(Painter& painter, Rect const& rect, Color32 color)
{
    Snap snap(pixels_per_point(painter), 1.2f);
    Pen pen = Pen::fixed(painter, rect, color);
    float w = snap.width();
    // Goes past the pen to the painter so that both ends can be snapped. The outer end of each
    // diagonal is also the corner of its arrow head, and the same Snap sends both to the same
    // pixel.
    auto segment = [&](Vec2 a, Vec2 b) { painter.line_segment(snap(pen.at(a)), snap(pen.at(b)), { w, color }); };
    segment({ -1.5f, -1.5f }, { -5.5f, -5.5f });
    pen.polyline(snapped(pen, snap, { { -2.0f, -5.5f }, { -5.5f, -5.5f }, { -5.5f, -2.0f } }), w);
    segment({ 1.5f, 1.5f }, { 5.5f, 5.5f });
    pen.polyline(snapped(pen, snap, { { 2.0f, 5.5f }, { 5.5f, 5.5f }, { 5.5f, 2.0f } }), w);
}

void grip(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    // Three rows of two dots, 4 apart in both directions.
    for (float y : { -4.0f, 0.0f, 4.0f }) {
        pen.disc({ -2.0f, y }, 1.1f);
        pen.disc({ 2.0f, y }, 1.1f);
    }
}

void search(Painter& painter, Pos2 center, Color32 color)
{
    Pen pen(painter, center, 1.0f, color);
    pen.ring({ -1.0f, -1.0f }, 4.2f);
    // The handle starts just outside the ring: (2.2, 2.2) lies 3.2 right and 3.2 below the ring's
    // centre, about 4.53 away against a radius of 4.2. Moving the ring means moving this point
    // too.
    pen.line({ 2.2f, 2.2f }, { 5.0f, 5.0f });
}

void caret(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    pen.line({ 0.0f, -6.0f }, { 0.0f, 6.0f }, 1.3f);
    // The serifs bend towards the middle, reaching y -5.5 and 5.5, so the stem's ends at -6 and 6
    // run half a point past the bends and leave no gap.
    pen.polyline({ { -2.8f, -6.5f }, { 0.0f, -5.5f }, { 2.8f, -6.5f } }, 1.3f);
    pen.polyline({ { -2.8f, 6.5f }, { 0.0f, 5.5f }, { 2.8f, 6.5f } }, 1.3f);
}

void width(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    pen.line({ -7.0f, -5.0f }, { -7.0f, 5.0f }, 1.2f);
    pen.line({ 7.0f, -5.0f }, { 7.0f, 5.0f }, 1.2f);
    pen.line({ -4.5f, 0.0f }, { 4.5f, 0.0f }, 1.2f);
    // The heads' tips at x -4.7 and 4.7 lie 0.2 beyond the shaft's ends, and 2.3 short of the two
    // walls.
    pen.polyline({ { -2.5f, -2.2f }, { -4.7f, 0.0f }, { -2.5f, 2.2f } }, 1.2f);
    pen.polyline({ { 2.5f, -2.2f }, { 4.7f, 0.0f }, { 2.5f, 2.2f } }, 1.2f);
}

void sort(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    // The rows share their left end and shorten by 2 each time: 7, 5, then 3 long. That leaves the
    // right side free for the arrow, whose head meets its shaft at (4, 5).
    pen.line({ -5.5f, -4.0f }, { 1.5f, -4.0f });
    pen.line({ -5.5f, 0.0f }, { -0.5f, 0.0f });
    pen.line({ -5.5f, 4.0f }, { -2.5f, 4.0f });
    pen.line({ 4.0f, -5.0f }, { 4.0f, 5.0f });
    pen.polyline({ { 1.5f, 2.5f }, { 4.0f, 5.0f }, { 6.5f, 2.5f } });
}

void external(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    // The frame is left open at its top right corner, between (-0.5, -4.5) and (4.5, 0.5), because
    // the arrow passes out through that gap.
    pen.polyline({ { -0.5f, -4.5f }, { -4.5f, -4.5f }, { -4.5f, 4.5f }, { 4.5f, 4.5f }, { 4.5f, 0.5f } }, 1.2f);
    pen.line({ -0.5f, 0.5f }, { 5.0f, -5.0f }, 1.2f);
    pen.polyline({ { 1.5f, -5.0f }, { 5.0f, -5.0f }, { 5.0f, -1.5f } }, 1.2f);
}

// The round arrow: an arc nearly all the way round, with an open head whose
// point leads backwards out of the arc's start.
void undo(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    float u = pen.unit();
    std::vector<Pos2> arc = pen.fresh();
    arc.reserve(29);
    pen.arc(arc, { 0.0f, 0.0f }, 5.4f, 190.0f, 480.0f, 29);
    // Copied before the vector is moved into the polyline call below, since its contents can't be
    // relied on afterwards.
    Pos2 start = arc.front();
    pen.polyline(std::move(arc));

    // Must equal the arc's starting angle above, or the head turns away from the line. `along` is
    // the direction in which the arc leaves its start, and `outward` points away from the centre.
    float a = 190.0f * MARK_DEGREE;
    Vec2 along { -std::sin(a), std::cos(a) };
    Vec2 outward { std::cos(a), std::sin(a) };
    // The offsets are added to placed points, so each is multiplied by the unit to scale with the
    // arc. The tip sits 0.6 before the start; the barbs lie 2.7 along and 2.7 to either side,
    // which puts them at 45 degrees. At 190 degrees the arc sets off upwards, so the head points
    // down.
    Pos2 tip = start - along * (0.6f * u);
    Pos2 back = tip + along * (2.7f * u);
    pen.polyline(std::vector<Pos2> { back + outward * (2.7f * u), tip, back - outward * (2.7f * u) });
}

void turn_back(Painter& painter, Rect const& rect, Color32 color, bool forward)
{
    Pen pen = Pen::scaled(painter, rect, color);
    // Negating each x mirrors the drawing: the head's tip is at -5.2 on the left, or at 5.2 when
    // `forward` is set.
    float s = forward ? -1.0f : 1.0f;
    pen.polyline(
        { { -4.5f * s, -2.0f }, { 1.0f * s, -2.0f }, { 4.0f * s, 0.6f }, { 1.5f * s, 3.8f }, { -2.0f * s, 3.8f } });
    pen.polyline({ { -2.0f * s, -4.8f }, { -5.2f * s, -2.0f }, { -2.0f * s, 0.8f } });
}

void gear(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    pen.ring({ 0.0f, 0.0f }, 2.2f, 1.3f);
    pen.ring({ 0.0f, 0.0f }, 5.0f, 1.3f);
    // Six teeth, 60 degrees apart, the first pointing right. They begin at radius 5, on the outer
    // ring's own line, so they stay attached to it.
    for (int i = 0; i < 6; ++i) {
        float a = 60.0f * static_cast<float>(i);
        pen.line(on_circle(5.0f, a), on_circle(7.0f, a), 1.8f);
    }
}

void sliders(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    // Each pair is not a point: its x is the height of the row and its y is where the knob sits
    // along it. The first one draws a line at height -4.5 with its knob at 2.
    for (Vec2 row : { Vec2 { -4.5f, 2.0f }, Vec2 { 0.0f, -2.5f }, Vec2 { 4.5f, 1.0f } }) {
        pen.line({ -6.0f, row.x }, { 6.0f, row.x }, 1.2f);
        pen.disc({ row.y, row.x }, 2.0f);
    }
}

void palette(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    // Gives grid coordinates on an ellipse 6.8 wide and 6 high from its centre. The outline and
    // the notch both use it, so their ends coincide.
    auto rim = [](float degrees) {
        return Vec2 { 6.8f * std::cos(degrees * MARK_DEGREE), 6.0f * std::sin(degrees * MARK_DEGREE) };
    };
    // 28 steps from 40 to 340 degrees make 29 points and leave 60 degrees open at the right. The
    // polyline after it closes that gap by way of (2, -0.5), which forms the notch.
    std::vector<Pos2> outline = pen.fresh();
    outline.reserve(29);
    for (int i = 0; i <= 28; ++i)
        outline.push_back(pen.at(rim(40.0f + 300.0f * static_cast<float>(i) / 28.0f)));
    pen.polyline(std::move(outline), 1.2f);
    pen.polyline({ rim(340.0f), { 2.0f, -0.5f }, rim(40.0f) }, 1.2f);
    pen.disc({ -3.0f, -2.2f }, 1.1f);
    pen.disc({ 0.5f, -3.6f }, 1.1f);
    pen.disc({ -3.4f, 1.6f }, 1.1f);
}

void keyboard(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    pen.box({ -7.5f, -5.0f }, { 7.5f, 5.0f }, CornerRadius::same(3.0f), 1.2f);
    // Two rows of four keys, 2.9 apart, with the line below them as the long key.
    for (float y : { -2.0f, 0.4f }) {
        for (float x : { -4.3f, -1.4f, 1.5f, 4.4f })
            pen.disc({ x, y }, 0.75f);
    }
    pen.line({ -3.0f, 2.6f }, { 3.0f, 2.6f }, 1.1f);
}

void sun(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    pen.ring({ 0.0f, 0.0f }, 2.8f);
    // Eight rays, 45 degrees apart, which start 2 outside the ring so that they stand clear of it.
    for (int i = 0; i < 8; ++i) {
        float a = 45.0f * static_cast<float>(i);
        pen.line(on_circle(4.8f, a), on_circle(6.6f, a));
    }
}

// A crescent: the arc of the outer circle outside the inner one, and the arc
// of the inner circle inside the outer one. The distances are compared in
// points, so a drawing of no size keeps every point.
void moon(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    float u = pen.unit();
    Vec2 const outer_center { -0.4f, 0.4f };
    Vec2 const inner_center { 2.5f, -2.1f };
    Pos2 outer = pen.at(outer_center);
    Pos2 inner = pen.at(inner_center);
    float outer_radius = 5.6f * u;
    float inner_radius = 4.6f * u;
    // The direction from the outer centre to the inner one. Near it, points of both circles fail
    // their test: the outer circle's lie inside the inner circle, the inner circle's outside the
    // outer one. Starting the walk there makes the kept points of each circle one unbroken run;
    // from elsewhere a run could be split, and the polyline would cut across the gap.
    float phi = std::atan2(inner_center.y - outer_center.y, inner_center.x - outer_center.x);

    std::vector<Pos2> outer_arc = pen.fresh();
    std::vector<Pos2> inner_arc = pen.fresh();
    outer_arc.reserve(49);
    inner_arc.reserve(49);
    // 48 steps of 7.5 degrees are a full turn, and the 49th point repeats the first.
    for (int i = 0; i <= 48; ++i) {
        float t = phi + 7.5f * MARK_DEGREE * static_cast<float>(i);
        Vec2 direction { std::cos(t), std::sin(t) };
        Pos2 on_outer = outer + direction * outer_radius;
        if ((on_outer - inner).length() >= inner_radius)
            outer_arc.push_back(on_outer);
        Pos2 on_inner = inner + direction * inner_radius;
        if ((on_inner - outer).length() <= outer_radius)
            inner_arc.push_back(on_inner);
    }
    pen.polyline(std::move(outer_arc));
    pen.polyline(std::move(inner_arc));
}

void eye(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    std::vector<Pos2> almond = pen.fresh();
    almond.reserve(25);
    // 24 steps of 15 degrees make a full turn, so the 25th point falls back on the first and
    // closes the outline.
    for (int i = 0; i <= 24; ++i) {
        float t = 15.0f * MARK_DEGREE * static_cast<float>(i);
        float c = std::cos(t);
        // The last factor flattens the ellipse away from its middle: at 90 degrees the height is
        // the full 4.2, at 45 degrees about 2.44 instead of 2.97. This gives the pointed look at
        // both corners.
        almond.push_back(pen.at({ 7.0f * c, 4.2f * std::sin(t) * (1.0f - 0.25f * std::abs(c)) }));
    }
    pen.polyline(std::move(almond), 1.2f);
    pen.ring({ 0.0f, 0.0f }, 2.2f, 1.2f);
}

// Strikes through whatever `eye` draws, so a change there shows up here too. The stroke comes
// last, to lie on top.
void eye_off(Painter& painter, Rect const& rect, Color32 color)
{
    eye(painter, rect, color);
    Pen::fixed(painter, rect, color).line({ -6.5f, -6.0f }, { 6.5f, 6.0f }, 1.2f);
}

void text_color(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    pen.polyline({ { -4.5f, 3.0f }, { 0.0f, -6.5f }, { 4.5f, 3.0f } });
    // The crossbar ends on the legs: at y -1 each leg is 5.5 * 4.5 / 9.5, about 2.6, from the
    // middle.
    pen.line({ -2.6f, -1.0f }, { 2.6f, -1.0f });
    pen.filled_box({ -6.5f, 5.0f }, { 6.5f, 7.0f }, CornerRadius::same(pen.round_radius(0.6f)));
}

void type_t(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    pen.line({ -5.0f, -5.5f }, { 5.0f, -5.5f });
    // Starts at the crossbar's height, so the two strokes meet.
    pen.line({ 0.0f, -5.5f }, { 0.0f, 6.0f });
}

} // namespace wendle_ui::icons
