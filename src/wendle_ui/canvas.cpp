/*
 * Paints small vector drawings, laid out on a 16 by 16 unit square, into a rectangle of the
 * screen. `paint_at` fits the square into the rectangle, asks each part's motion for its pose at
 * the given time and hands both to `paint_part`. There a `Mapping` joins placement and pose, and
 * every point goes through it before reaching the painter. A part is painted whole, or, while its
 * stroke is still being traced, as the leading piece of its outline.
 */
#include "wendle_ui/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

#include "wendle_ui/anim/path.hpp"

namespace wendle_ui::canvas {

namespace shape = wendle_plugin::drawing::shape;

namespace {

    constexpr float TAU = 2.0f * std::numbers::pi_v<float>;
    // Segments of a whole circle; an arc gets its share, 2 to 64.
    constexpr int CIRCLE_SEGMENTS = 32;

    // The sign of the sweep doesn't matter: a quarter turn either way gets 32 / 4 = 8 segments.
    int arc_segments(float sweep)
    {
        float share = std::ceil(std::abs(sweep) / TAU * static_cast<float>(CIRCLE_SEGMENTS));
        // Negated so that NaN also ends up at 2. The cap below comes before the cast, which could
        // not hold an infinite share.
        if (!(share >= 2.0f))
            return 2;
        return static_cast<int>(std::min(share, 64.0f));
    }

    // With `close` the first point is repeated at the end, so that the closing edge is part of the
    // line; an empty list stays empty.
    std::vector<Pos2> mapped(std::vector<Point> const& points, Mapping const& map, bool close)
    {
        std::vector<Pos2> out;
        out.reserve(points.size() + (close ? 1 : 0));
        for (Point p : points)
            out.push_back(map(p));
        if (close && !points.empty())
            out.push_back(out.front());
        return out;
    }

    // The corners run around the edge from `min`, so joining neighbours gives the outline and
    // never a diagonal.
    std::vector<Pos2> corners(shape::Rect const& rect, Mapping const& map, bool close)
    {
        std::vector<Pos2> out;
        out.reserve(5);
        out.push_back(map(rect.min));
        out.push_back(map({ rect.max.x, rect.min.y }));
        out.push_back(map(rect.max));
        out.push_back(map({ rect.min.x, rect.max.y }));
        if (close)
            out.push_back(out.front());
        return out;
    }

    std::vector<Pos2> arc_points(shape::Arc const& arc, Mapping const& map)
    {
        // Turning the pose moves the arc's start but not its extent, so the turn is added to the
        // start angle only. The centre already turns through the map.
        return round(
            map(arc.center), map.length(arc.radius), arc.start + map.pose().turn, arc.sweep, arc_segments(arc.sweep));
    }

    // A width of 0 or less, or NaN, means no stroke. The width is used as it stands and doesn't
    // grow with the placement or the pose.
    gui::Stroke stroke_of(Part const& part, Color32 color)
    {
        return part.width > 0.0f ? gui::Stroke { part.width, color } : gui::Stroke::none();
    }

    // Tells which shapes can be traced. Polygons are always filled; circles and rectangles depend
    // on their `fill`, and lines, paths and arcs are strokes.
    bool is_stroked(Shape const& shape)
    {
        if (std::holds_alternative<shape::Polygon>(shape))
            return false;
        if (auto const* circle = std::get_if<shape::Circle>(&shape))
            return !circle->fill;
        if (auto const* rect = std::get_if<shape::Rect>(&shape))
            return !rect->fill;
        return true;
    }

    void paint_rect(gui::Painter& painter, shape::Rect const& rect, Mapping const& map, Part const& part, Color32 color)
    {
        // Only an unturned rectangle stays parallel to the axes, which the painter's rounded
        // rectangle needs.
        if (map.pose().turn == 0.0f) {
            Pos2 a = map(rect.min);
            Pos2 b = map(rect.max);
            // Sorted per axis, because a negative `grow` would swap the two corners.
            Rect area = Rect::from_min_max(
                { std::min(a.x, b.x), std::min(a.y, b.y) }, { std::max(a.x, b.x), std::max(a.y, b.y) });
            // std::clamp lets NaN through, hence the separate test after it.
            float radius = std::clamp(std::round(map.length(rect.corner)), 0.0f, 255.0f);
            if (std::isnan(radius))
                radius = 0.0f;
            if (rect.fill)
                painter.rect_filled(area, gui::CornerRadius::same(radius), color);
            else
                painter.rect_stroke(
                    area, gui::CornerRadius::same(radius), stroke_of(part, color), gui::StrokeKind::Middle);
            return;
        }
        // Turned, the rectangle is its four corners; the corner radius is dropped.
        std::vector<Pos2> points = corners(rect, map, false);
        if (rect.fill)
            painter.add(gui::Shape::convex_polygon(std::move(points), color, gui::Stroke::none()));
        else
            painter.add(gui::Shape::closed_line(std::move(points), stroke_of(part, color)));
    }

    void paint_whole(gui::Painter& painter, Part const& part, Mapping const& map, Color32 color)
    {
        std::visit(
            [&](auto const& s) {
                using T = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<T, shape::Line>) {
                    // A line keeps its stroke whatever the width: the painter draws nothing for none.
                    painter.line_segment(map(s.from), map(s.to), { part.width, color });
                } else if constexpr (std::is_same_v<T, shape::Path>) {
                    std::vector<Pos2> points = mapped(s.points, map, false);
                    if (s.closed)
                        painter.add(gui::Shape::closed_line(std::move(points), stroke_of(part, color)));
                    else
                        painter.add(gui::Shape::line(std::move(points), stroke_of(part, color)));
                } else if constexpr (std::is_same_v<T, shape::Polygon>) {
                    painter.add(gui::Shape::convex_polygon(mapped(s.points, map, false), color, gui::Stroke::none()));
                } else if constexpr (std::is_same_v<T, shape::Circle>) {
                    if (s.fill)
                        painter.circle_filled(map(s.center), map.length(s.radius), color);
                    else
                        painter.circle_stroke(map(s.center), map.length(s.radius), stroke_of(part, color));
                } else if constexpr (std::is_same_v<T, shape::Rect>) {
                    paint_rect(painter, s, map, part, color);
                } else {
                    // The one kind left is the arc, painted as an open line.
                    painter.add(gui::Shape::line(arc_points(s, map), stroke_of(part, color)));
                }
            },
            part.shape);
    }

} // namespace

// Takes the shorter side as 16 units and centres the square in `rect`. A rectangle of 32 by 48 at
// the origin gives a unit of 2 and a corner at (0, 8).
Placement Placement::in(Rect const& rect)
{
    float unit = std::min(rect.width(), rect.height()) / 16.0f;
    Pos2 c = rect.center();
    return { { c.x - 8.0f * unit, c.y - 8.0f * unit }, unit };
}

// Sine and cosine are computed once here, as the same turn applies to every point of the part.
Mapping::Mapping(Placement const& placement, Pose const& pose)
    : m_placement(placement)
    , m_pose(pose)
    , m_cos(std::cos(pose.turn))
    , m_sin(std::sin(pose.turn))
{
}

// Grows and turns the point about the pose's origin, then shifts it, and only then places it on
// the screen; the shift is thus in canvas units and not affected by `grow`. With origin (8, 8),
// `grow` 2 and neither turn nor shift, (10, 8) becomes (12, 8), and at unit 2 and corner (0, 8) it
// lands on (24, 32 - 8).
Pos2 Mapping::operator()(Point p) const
{
    Point o = m_pose.origin;
    float dx = m_pose.grow * (p.x - o.x);
    float dy = m_pose.grow * (p.y - o.y);
    float qx = o.x + m_cos * dx - m_sin * dy + m_pose.shift.x;
    float qy = o.y + m_sin * dx + m_cos * dy + m_pose.shift.y;
    return { m_placement.corner.x + m_placement.unit * qx, m_placement.corner.y + m_placement.unit * qy };
}

Canvas Canvas::path(std::vector<Point> points, bool closed) &&
{
    // The part takes the canvas's `width` as it is now, so a width set later doesn't reach it.
    parts.push_back({ shape::Path { std::move(points), closed }, std::nullopt, width });
    return std::move(*this);
}

void Canvas::paint_at(gui::Painter& painter, Rect const& rect, Color32 color, double seconds) const
{
    Placement placement = Placement::in(rect);
    // Parts are painted in the order they were added, later ones on top, all at the same
    // `seconds`. One without a motion stays at rest.
    for (Part const& part : parts) {
        Pose pose = part.motion ? part.motion->pose(seconds) : Pose::rest();
        paint_part(painter, placement, part, pose, color);
    }
}

void paint_part(gui::Painter& painter, Placement const& placement, Part const& part, Pose const& pose, Color32 color)
{
    Mapping map(placement, pose);
    // Fully faded parts are still painted, fully transparent.
    Color32 ink = pose.alpha < 1.0f ? color.gamma_multiply(pose.alpha) : color;
    // Tracing works on the outline's points and so only on strokes; a filled shape ignores `trace`
    // and is painted whole below.
    if (pose.trace < 1.0f && is_stroked(part.shape)) {
        std::vector<Pos2> piece = anim::path::trim(outline(part.shape, map), 0.0f, pose.trace);
        painter.add(gui::Shape::line(std::move(piece), stroke_of(part, ink)));
        return;
    }
    paint_whole(painter, part, map, ink);
}

std::vector<Pos2> outline(Shape const& shape, Mapping const& map)
{
    // Closed shapes repeat their first point, so tracing also runs along the last edge. A polygon
    // has no outline, as it is never stroked. A circle begins a quarter turn before angle 0, which
    // is its top on a screen where y grows downwards.
    return std::visit(
        [&](auto const& s) -> std::vector<Pos2> {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, shape::Line>)
                return { map(s.from), map(s.to) };
            else if constexpr (std::is_same_v<T, shape::Path>)
                return mapped(s.points, map, s.closed);
            else if constexpr (std::is_same_v<T, shape::Polygon>)
                return {};
            else if constexpr (std::is_same_v<T, shape::Circle>)
                return round(map(s.center), map.length(s.radius), map.pose().turn - TAU / 4.0f, TAU, CIRCLE_SEGMENTS);
            else if constexpr (std::is_same_v<T, shape::Rect>)
                return corners(s, map, true);
            else
                return arc_points(s, map);
        },
        shape);
}

// Gives n + 1 points, both ends included, so a full circle ends where it began. `n` must be at
// least 1, since it divides the sweep; the callers here pass 2 to 64.
std::vector<Pos2> round(Pos2 center, float radius, float start, float sweep, int n)
{
    std::vector<Pos2> out;
    // Raised to 0 first, because a negative `n` would turn into a huge unsigned size.
    out.reserve(static_cast<std::size_t>(std::max(n, 0)) + 1);
    for (int i = 0; i <= n; ++i) {
        float a = start + sweep * static_cast<float>(i) / static_cast<float>(n);
        out.push_back({ center.x + radius * std::cos(a), center.y + radius * std::sin(a) });
    }
    return out;
}

} // namespace wendle_ui::canvas
