// Boards and drawing tools; status, media and marks.

#include "wendle_ui/icons/drawings.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include "gui/context.hpp"
#include "gui/mesh.hpp"

namespace wendle_ui::icons {

namespace {

    // Radians in one degree, since std::cos and std::sin take radians.
    constexpr float DEGREE = std::numbers::pi_v<float> / 180.0f;

    // The star's ten corners, from the top point clockwise, outer and inner in turn.
    std::array<Vec2, 10> star_points()
    {
        std::array<Vec2, 10> points;
        for (int i = 0; i < 10; ++i) {
            // With y growing downwards, -90 degrees is straight up and rising angles turn
            // clockwise: i = 0 gives (0, -6.4), i = 1 at -54 degrees about (1.44, -1.98).
            float a = (-90.0f + 36.0f * static_cast<float>(i)) * DEGREE;
            // The inner radius is 0.382 of the outer, the pentagram's ratio, which keeps the sides
            // of the points in line with each other. Change both together.
            float r = i % 2 == 0 ? 6.4f : 2.4448f;
            points[static_cast<std::size_t>(i)] = { r * std::cos(a), r * std::sin(a) };
        }
        return points;
    }

} // namespace

void pointer(Painter& painter, Rect const& rect, Color32 color)
{
    // Points are grid units from the icon's centre, x to the right and y down; the pen turns them
    // into screen positions.
    Pen pen = Pen::scaled(painter, rect, color);
    pen.outline({ { -3.5f, -6.5f }, { -3.5f, 4.5f }, { -0.9f, 2.0f }, { 0.9f, 6.2f }, { 2.6f, 5.4f }, { 0.8f, 1.3f },
        { 4.0f, 1.3f } });
}

void pan(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    // The arms stop at 3.4, where the bases of the arrowheads lie, so shaft and head meet without
    // a gap.
    pen.line({ -3.4f, 0.0f }, { 3.4f, 0.0f }, 1.2f);
    pen.line({ 0.0f, -3.4f }, { 0.0f, 3.4f }, 1.2f);
    pen.filled_polygon({ { 6.3f, 0.0f }, { 3.4f, -1.8f }, { 3.4f, 1.8f } });
    pen.filled_polygon({ { -6.3f, 0.0f }, { -3.4f, 1.8f }, { -3.4f, -1.8f } });
    pen.filled_polygon({ { 0.0f, 6.3f }, { 1.8f, 3.4f }, { -1.8f, 3.4f } });
    pen.filled_polygon({ { 0.0f, -6.3f }, { -1.8f, -3.4f }, { 1.8f, -3.4f } });
}

void shapes(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    // The three figures keep clear of each other: the box ends at -1, the ring's centre line
    // starts at x 0.85, and the triangle's top is at y 0.8.
    pen.box({ -6.5f, -6.5f }, { -1.0f, -1.0f }, CornerRadius::same(pen.round_radius(1.0f)));
    pen.ring({ 3.75f, -3.75f }, 2.9f);
    pen.outline({ { 0.0f, 0.8f }, { 5.8f, 6.5f }, { -5.8f, 6.5f } });
}

void shape_rect(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    pen.box({ -5.5f, -5.5f }, { 5.5f, 5.5f }, CornerRadius::same(pen.round_radius(2.0f)));
}

void shape_diamond(Painter& painter, Rect const& rect, Color32 color)
{
    Pen::scaled(painter, rect, color).outline({ { 0.0f, -6.5f }, { 6.5f, 0.0f }, { 0.0f, 6.5f }, { -6.5f, 0.0f } });
}

void shape_ellipse(Painter& painter, Rect const& rect, Color32 color)
{
    Pen::scaled(painter, rect, color).ring({ 0.0f, 0.0f }, 6.0f);
}

void pen(Painter& painter, Rect const& rect, Color32 color)
{
    Pen nib = Pen::scaled(painter, rect, color);
    nib.outline({ { 4.0f, -6.5f }, { 6.5f, -4.0f }, { -2.5f, 5.0f }, { -5.5f, 5.5f }, { -5.0f, 2.5f } });
    // Both ends lie on the long sides of the body, where x + y is -2.5 and 2.5, so a change to the
    // outline has to move them too.
    nib.line({ 2.0f, -4.5f }, { 4.5f, -2.0f }, 1.2f);
}

void eraser(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    pen.outline({ { 1.5f, -6.0f }, { 6.5f, -1.0f }, { 0.5f, 5.0f }, { -4.5f, 5.0f }, { -6.5f, 3.0f } });
    // Runs parallel to the slanted upper end, marking off the part that rubs.
    pen.line({ -2.0f, -2.5f }, { 3.0f, 2.5f }, 1.2f);
    pen.line({ -1.0f, 6.5f }, { 6.0f, 6.5f }, 1.2f);
}

void connector(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    Vec2 const from { -5.5f, 5.5f };
    Vec2 const tip { 5.5f, -5.5f };
    Vec2 difference = tip - from;
    float length = difference.length();
    // Here the length is about 15.6 and the direction (0.71, -0.71); the check only matters if the
    // two ends are ever made to coincide.
    Vec2 direction = length > 0.0f ? difference / length : difference;
    // The shaft stops 3 units short of the tip while the head reaches back 5, so they overlap by 2
    // and the blunt line end stays hidden inside the head.
    pen.line(from, tip - direction * 3.0f);
    Vec2 base = tip - direction * 5.0f;
    // The direction turned by a right angle: 2.3 to either side makes a head 4.6 wide, with
    // corners near (0.34, -3.59) and (3.59, -0.34).
    Vec2 across = Vec2 { direction.y, -direction.x } * 2.3f;
    Vec2 const head[] = { tip, base + across, base - across };
    gui::Stroke none = gui::Stroke::none();
    painter.add(gui::Shape::convex_polygon({ pen.at(head[0]), pen.at(head[1]), pen.at(head[2]) }, color, none));
}

void group(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    // Four corner brackets with arms of 2.6, mirrored about both axes.
    pen.polyline({ { -6.5f, -2.9f }, { -6.5f, -5.5f }, { -3.9f, -5.5f } });
    pen.polyline({ { 6.5f, -2.9f }, { 6.5f, -5.5f }, { 3.9f, -5.5f } });
    pen.polyline({ { 6.5f, 2.9f }, { 6.5f, 5.5f }, { 3.9f, 5.5f } });
    pen.polyline({ { -6.5f, 2.9f }, { -6.5f, 5.5f }, { -3.9f, 5.5f } });
    // The two boxes are each other's mirror image through the centre and overlap in a small patch
    // around it.
    pen.box({ -3.4f, -3.2f }, { 1.2f, 0.2f }, CornerRadius::same(1.0f), 1.2f);
    pen.box({ -1.2f, -0.2f }, { 3.4f, 3.2f }, CornerRadius::same(1.0f), 1.2f);
}

void info(Painter& painter, Rect const& rect, Color32 color)
{
    Snap snap(painter.ctx().pixels_per_point(), 1.3f);
    // Snapped before the pen is made, so the ring, stem and dot all share one centre. The pen's
    // unit of 1 also lets the stem below use plain offsets from it.
    Pos2 c = snap(rect.center());
    Pen pen(painter, c, 1.0f, color);
    pen.ring({ 0.0f, 0.0f }, 6.5f, 1.2f);
    float stem = snap.width();
    painter.rect_filled(
        Rect::from_min_max({ c.x - stem / 2.0f, c.y - 0.9f }, { c.x + stem / 2.0f, c.y + 4.0f }), {}, color);
    // The dot is half as wide again as the stem but never under 0.9 in radius: a stem of 1.3 gives
    // 0.975, a stem of 1 gives 0.9.
    float r = std::max(0.9f, 0.75f * stem);
    // Placed by its radius so that its top stays at -4, matching the stem's foot at +4, however
    // large the dot gets.
    pen.disc({ 0.0f, -(4.0f - r) }, r);
}

void alert(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    pen.outline({ { 0.0f, -6.0f }, { 6.6f, 5.2f }, { -6.6f, 5.2f } });
    pen.line({ 0.0f, -2.6f }, { 0.0f, 1.2f });
    pen.disc({ 0.0f, 3.2f }, 0.85f);
}

void help(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    pen.ring({ 0.0f, 0.0f }, 6.5f);
    std::vector<Pos2> hook = pen.fresh();
    hook.reserve(12);
    // Starts at the left, goes over the top and ends 45 degrees past the right side; the last
    // point then leads back to the middle above the dot.
    pen.arc(hook, { 0.0f, -1.8f }, 2.3f, 180.0f, 405.0f, 11);
    hook.push_back(pen.at({ 0.0f, 1.2f }));
    pen.polyline(std::move(hook));
    pen.disc({ 0.0f, 3.6f }, 0.85f);
}

void bell(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    std::vector<Pos2> body = pen.fresh();
    body.reserve(23);
    body.push_back(pen.at({ -4.2f, 3.2f }));
    // The dome starts at y -1.2, so the points at 3.2 before and after it become the straight
    // sides. The bottom stays open because the rim line closes it.
    pen.arc(body, { 0.0f, -1.2f }, 4.2f, 180.0f, 360.0f, 21);
    body.push_back(pen.at({ 4.2f, 3.2f }));
    pen.polyline(std::move(body));
    pen.line({ -5.8f, 3.2f }, { 5.8f, 3.2f });
    std::vector<Pos2> clapper = pen.fresh();
    clapper.reserve(11);
    // From 0 to 180 degrees is the lower half, as y grows downwards, so the clapper hangs from the
    // rim.
    pen.arc(clapper, { 0.0f, 3.2f }, 1.7f, 0.0f, 180.0f, 11);
    pen.polyline(std::move(clapper));
    // Starts at -5.4, the top of the dome (-1.2 - 4.2).
    pen.line({ 0.0f, -5.4f }, { 0.0f, -6.4f });
}

void bell_off(Painter& painter, Rect const& rect, Color32 color)
{
    bell(painter, rect, color);
    // Uses the same rect as the bell, so the stroke crosses it at the same scale.
    Pen::scaled(painter, rect, color).line({ -6.0f, -6.0f }, { 6.0f, 6.0f });
}

void star(Painter& painter, Rect const& rect, Color32 color, bool filled)
{
    Pen pen = Pen::scaled(painter, rect, color);
    std::array<Vec2, 10> corners = star_points();
    if (filled) {
        // A fan from the centre: the star is not convex, so no polygon fill.
        gui::mesh::Mesh fan;
        // The centre and ten corners, and ten triangles of three indices.
        fan.vertices.reserve(11);
        fan.indices.reserve(30);
        // Has to be the first vertex: the triangles name the centre as 0 and the corners as 1 to
        // 10.
        fan.colored_vertex(pen.center(), color);
        for (Vec2 corner : corners)
            fan.colored_vertex(pen.at(corner), color);
        // Stops at 9 because k + 1 must stay within the eleven vertices; the triangle from corner
        // 10 back to corner 1 is added after the loop.
        for (std::uint32_t k = 1; k < 10; ++k)
            fan.add_triangle(0, k, k + 1);
        fan.add_triangle(0, 10, 1);
        painter.mesh(std::move(fan));
    }
    // Drawn in both cases: alone it is the empty star, and over the fan it covers the edge of the
    // fill.
    std::vector<Pos2> outline = pen.fresh();
    outline.reserve(corners.size());
    for (Vec2 corner : corners)
        outline.push_back(pen.at(corner));
    pen.outline(std::move(outline));
}

void pin(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    pen.line({ -3.2f, -6.0f }, { 3.2f, -6.0f });
    // Begins and ends on the cap line, so the open path needs no closing side.
    pen.polyline(
        { { -1.9f, -6.0f }, { -1.9f, -1.4f }, { -4.4f, 1.4f }, { 4.4f, 1.4f }, { 1.9f, -1.4f }, { 1.9f, -6.0f } });
    pen.line({ 0.0f, 1.4f }, { 0.0f, 6.4f });
}

void bulb(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    std::vector<Pos2> glass = pen.fresh();
    glass.reserve(21);
    // Leaves a gap of 100.8 degrees centred on the bottom. The arc ends on the right, so the
    // neck's right point must come first or the sides would cross.
    pen.arc(glass, { 0.0f, -1.6f }, 4.4f, 140.4f, 399.6f, 19);
    glass.push_back(pen.at({ 2.0f, 4.0f }));
    glass.push_back(pen.at({ -2.0f, 4.0f }));
    pen.outline(std::move(glass));
    pen.line({ -1.4f, 6.0f }, { 1.4f, 6.0f });
}

void play(Painter& painter, Rect const& rect, Color32 color)
{
    // The corners average to x -0.2, so the triangle's weight sits near the centre although it
    // reaches further right than left.
    Pen::scaled(painter, rect, color).filled_polygon({ { -3.2f, -5.2f }, { 5.8f, 0.0f }, { -3.2f, 5.2f } }, 0.8f);
}

void pause(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    CornerRadius radius = CornerRadius::same(pen.round_radius(1.0f));
    // Bars and gap are all 2.6 wide.
    pen.filled_box({ -3.9f, -5.0f }, { -1.3f, 5.0f }, radius);
    pen.filled_box({ 1.3f, -5.0f }, { 3.9f, 5.0f }, radius);
}

void film(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    pen.box({ -6.0f, -5.5f }, { 6.0f, 5.5f }, CornerRadius::same(pen.round_radius(1.6f)));
    pen.line({ -3.0f, -5.5f }, { -3.0f, 5.5f }, 1.2f);
    pen.line({ 3.0f, -5.5f }, { 3.0f, 5.5f }, 1.2f);
    // The holes sit midway between each divider at 3 and the frame's edge at 6.
    for (float x : { -4.5f, 4.5f }) {
        for (float y : { -3.0f, 0.0f, 3.0f })
            pen.disc({ x, y }, 0.6f);
    }
}

void music(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    pen.disc({ -3.6f, 3.8f }, 2.0f);
    pen.disc({ 3.4f, 2.6f }, 2.0f);
    // Each stem stands 1.9 right of its head's centre, just inside the radius of 2, so they touch.
    // The second note is the first moved by 7 and raised by 1.2, which slants the beam.
    pen.line({ -1.7f, 3.8f }, { -1.7f, -4.6f });
    pen.line({ 5.3f, 2.6f }, { 5.3f, -5.8f });
    pen.line({ -1.7f, -4.6f }, { 5.3f, -5.8f }, 2.0f);
}

} // namespace wendle_ui::icons
