/*
 * Converts between board units and screen points and turns a pair of card rectangles into the list
 * of points a connection follows. A route is made by filling in missing sides, taking the middle
 * of each side as an end, and appending two points, a rounded right-angled line or a sampled curve
 * to the caller's vector. The helpers that append never clear that vector, so it has to be emptied
 * before they run. Stub lengths, corner radii and curve limits are multiplied by the zoom, which
 * keeps a route's proportions the same in either space. Measuring, halving and trimming work on
 * the finished points and know nothing of how they were made.
 */
#include "wendle_editor/board/geom.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace wendle_editor::board::geom {

namespace {

    float point_gap(Pos2 a, Pos2 b)
    {
        Vec2 const d = a - b;
        return std::sqrt(d.x * d.x + d.y * d.y);
    }

    // v at unit length; v itself when it has none, so a corner on top of its
    // neighbour stays where it is.
    Vec2 unit_or_same(Vec2 v)
    {
        float const length = std::sqrt(v.x * v.x + v.y * v.y);
        return length > 0.0f ? v / length : v;
    }

    bool on_top_or_bottom(Side side)
    {
        return side == Side::Top || side == Side::Bottom;
    }

    // Samples a cubic Bézier whose control points stand straight out from both sides. With ends
    // 200 apart on facing sides at zoom 1, k is 80, the control polygon measures 80 + 40 + 80 =
    // 200, and 200 / 8 gives 25 segments, so 26 points.
    void curve_route(Pos2 s, Vec2 n_from, Pos2 e, Vec2 n_to, float zoom, std::vector<Pos2>& out)
    {
        float const k = std::clamp(0.4f * point_gap(s, e), 24.0f * zoom, 160.0f * zoom);
        Pos2 const c1 = s + n_from * k;
        Pos2 const c2 = e + n_to * k;
        float const length = point_gap(s, c1) + point_gap(c1, c2) + point_gap(c2, e);
        // Clamped before the cut to an integer: a length that is not a number
        // or is vast would make no sensible count.
        float const wanted = std::clamp(length / 8.0f, 8.0f, 64.0f);
        // The clamp passes a NaN through unchanged, and casting that to an integer would be
        // undefined, so it falls back to 8 segments. An infinite length has already become 64.
        int const n = std::isfinite(wanted) ? static_cast<int>(wanted) : 8;
        out.reserve(static_cast<std::size_t>(n) + 1);
        for (int i = 0; i <= n; ++i) {
            float const t = static_cast<float>(i) / static_cast<float>(n);
            float const u = 1.0f - t;
            float const a = u * u * u;
            float const b = 3.0f * u * u * t;
            float const c = 3.0f * u * t * t;
            float const d = t * t * t;
            out.push_back({ a * s.x + b * c1.x + c * c2.x + d * e.x, a * s.y + b * c1.y + c * c2.y + d * e.y });
        }
    }

    // Leaves and enters by a straight stub of 20 (times zoom), joins the stubs with horizontal and
    // vertical runs, drops needless points and then rounds the bends that remain.
    void square_route(Pos2 s, Side from_side, Pos2 e, Side to_side, float zoom, std::vector<Pos2>& out)
    {
        Pos2 const f = s + normal(from_side) * (20.0f * zoom);
        Pos2 const g = e + normal(to_side) * (20.0f * zoom);
        std::array<Pos2, 6> raw {};
        std::size_t count = 0;
        raw[count++] = s;
        raw[count++] = f;
        if (!on_top_or_bottom(to_side)) {
            if (!on_top_or_bottom(from_side)) {
                // Both stubs run sideways, so the upright run goes halfway between them: stubs
                // ending at x 120 and 280 put it at 200.
                float const m = (f.x + g.x) / 2.0f;
                raw[count++] = { m, f.y };
                raw[count++] = { m, g.y };
            } else {
                // One stub is upright and the other sideways, so a single corner where their lines
                // cross is enough.
                raw[count++] = { f.x, g.y };
            }
        } else if (!on_top_or_bottom(from_side)) {
            raw[count++] = { g.x, f.y };
        } else {
            float const m = (f.y + g.y) / 2.0f;
            raw[count++] = { f.x, m };
            raw[count++] = { g.x, m };
        }
        raw[count++] = g;
        raw[count++] = e;

        std::array<Pos2, 6> kept {};
        std::size_t k = 0;
        for (std::size_t i = 0; i < count; ++i) {
            Pos2 const p = raw[i];
            // Near-duplicates go first, because a segment of almost no length has no usable
            // direction for the test below or for rounding.
            if (k > 0 && point_gap(p, kept[k - 1]) < 0.5f)
                continue;
            if (k >= 2) {
                // A cross product near zero with a positive dot product means the last kept point
                // lies on a straight run, so the new point replaces it: (0,0), (20,0), (100,0)
                // becomes (0,0), (100,0).
                Vec2 const u = p - kept[k - 1];
                Vec2 const v = kept[k - 1] - kept[k - 2];
                // Only straight on in the same direction: a U-turn keeps its bend.
                if (std::abs(u.y * v.x - u.x * v.y) < 0.01f && u.dot(v) > 0.0f)
                    --k;
            }
            kept[k++] = p;
        }

        // Every inner point becomes five samples and the two ends stay single, so 4 kept points
        // need 2 + 2 * 5 = 12.
        out.reserve(k <= 2 ? k : 2 + (k - 2) * 5);
        out.push_back(kept[0]);
        for (std::size_t i = 1; i + 1 < k; ++i) {
            Pos2 const p = kept[i - 1];
            Pos2 const c = kept[i];
            Pos2 const n = kept[i + 1];
            // Half of each neighbouring segment is the limit, so two bends that share a short
            // segment meet in its middle at most and never overlap: a segment 12 long allows each
            // a radius of 6.
            float const r = std::min({ 10.0f * zoom, point_gap(p, c) / 2.0f, point_gap(c, n) / 2.0f });
            Pos2 const a = c + unit_or_same(p - c) * r;
            Pos2 const b = c + unit_or_same(n - c) * r;
            // A quadratic Bézier from a to b with the corner as its control point; t 0 and 1 give
            // the exact points where the straight runs stop.
            for (float const t : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f }) {
                float const u = 1.0f - t;
                out.push_back(a * (u * u) + c * (2.0f * u * t) + b * (t * t));
            }
        }
        if (k >= 2)
            out.push_back(kept[k - 1]);
    }

} // namespace

PathMethod path_method(std::optional<std::string_view> attribute)
{
    if (!attribute)
        return PathMethod::Curve;
    if (*attribute == "direct")
        return PathMethod::Direct;
    if (*attribute == "square" || *attribute == "a-star")
        return PathMethod::Square;
    return PathMethod::Curve;
}

PathMethod path_method(wendle_core::board::Edge const& edge)
{
    // The text stays in this local because the view handed on only points into it.
    std::optional<std::string> const attribute = edge.style("pathfindingMethod");
    return attribute ? path_method(std::string_view(*attribute)) : PathMethod::Curve;
}

Camera Camera::fit(Rect const& view, Rect const& content, float largest)
{
    float const sx = std::max(view.width() - 96.0f, 40.0f) / std::max(content.width(), 1.0f);
    float const sy = std::max(view.height() - 96.0f, 40.0f) / std::max(content.height(), 1.0f);
    // Keeps the upper bound at or above 0.1, since std::clamp below requires its bounds in order.
    float const top = std::max(largest, 0.1f);
    // The tighter direction decides. A view of 896 by 696 leaves 800 by 600 inside the margins;
    // content of 1600 by 600 gives 0.5 and 1, so the zoom is 0.5.
    float zoom = std::min(sx, sy);
    zoom = std::isfinite(zoom) ? std::clamp(zoom, 0.1f, top) : std::min(1.0f, top);
    return Camera { content.center(), zoom };
}

Pos2 Camera::to_screen(Rect const& view, Pos2 board) const
{
    return (board - centre) * zoom + view.center();
}

// The exact inverse of to_screen, which needs a zoom other than zero.
Pos2 Camera::to_board(Rect const& view, Pos2 screen) const
{
    return (screen - view.center()) / zoom + centre;
}

Rect Camera::card_rect(Rect const& view, float x, float y, float width, float height) const
{
    Pos2 const min = (Pos2 { x, y } - centre) * zoom + view.center();
    return Rect::from_min_size(min, Vec2 { width, height } * zoom);
}

// y grows downwards, so Top points towards negative y.
Vec2 normal(Side side)
{
    switch (side) {
    case Side::Top:
        return { 0.0f, -1.0f };
    case Side::Right:
        return { 1.0f, 0.0f };
    case Side::Bottom:
        return { 0.0f, 1.0f };
    case Side::Left:
        break;
    }
    return { -1.0f, 0.0f };
}

Pos2 anchor(Rect const& rect, Side side)
{
    Pos2 const c = rect.center();
    switch (side) {
    case Side::Top:
        return { c.x, rect.min.y };
    case Side::Right:
        return { rect.max.x, c.y };
    case Side::Bottom:
        return { c.x, rect.max.y };
    case Side::Left:
        break;
    }
    return { rect.min.x, c.y };
}

Side nearest_side(Rect const& rect, Pos2 point)
{
    // Distances to the endless lines through the edges, in the same order as SIDES below. In a
    // rectangle from (0,0) to (100,60), the point (90,20) gives 20, 10, 40 and 90, so Right wins.
    std::array<float, 4> const away {
        std::abs(point.y - rect.min.y),
        std::abs(point.x - rect.max.x),
        std::abs(point.y - rect.max.y),
        std::abs(point.x - rect.min.x),
    };
    std::size_t best = 0;
    for (std::size_t i = 1; i < away.size(); ++i) {
        // The strict comparison leaves a tie with the earlier side.
        if (away[i] < away[best])
            best = i;
    }
    constexpr std::array<Side, 4> SIDES { Side::Top, Side::Right, Side::Bottom, Side::Left };
    return SIDES[best];
}

Place resized(Place const& start, ResizeHandle handle, float dx, float dy)
{
    using enum ResizeHandle;
    float left = start.x;
    float top = start.y;
    float right = start.x + start.width;
    float bottom = start.y + start.height;
    bool const moves_top = handle == Top || handle == TopRight || handle == TopLeft;
    bool const moves_bottom = handle == Bottom || handle == BottomRight || handle == BottomLeft;
    bool const moves_right = handle == Right || handle == TopRight || handle == BottomRight;
    bool const moves_left = handle == Left || handle == TopLeft || handle == BottomLeft;
    // Each moving edge stops against the opposite one, which no handle moves along with it.
    // Dragging the left edge of a card from x 0 to 100 by +70 stops at 40, leaving 60 of width and
    // the right edge at 100. A card that starts out below the minimum grows to it along the axis
    // the handle moves.
    if (moves_top)
        top = std::min(top + dy, bottom - 40.0f);
    if (moves_bottom)
        bottom = std::max(bottom + dy, top + 40.0f);
    if (moves_right)
        right = std::max(right + dx, left + 60.0f);
    if (moves_left)
        left = std::min(left + dx, right - 60.0f);
    return Place { left, top, right - left, bottom - top };
}

Side automatic_side(Rect const& from, Rect const& to)
{
    Vec2 const d = to.center() - from.center();
    // Compares |dx| / width with |dy| / height, multiplied out so a flat card causes no division
    // by zero. For a card 200 by 100 and an offset of (150, 100), 15000 is not above 20000, so the
    // side is Bottom. Equal centres give Top.
    if (std::abs(d.x) * from.height() > std::abs(d.y) * from.width())
        return d.x > 0.0f ? Side::Right : Side::Left;
    return d.y > 0.0f ? Side::Bottom : Side::Top;
}

float path_length(std::span<Pos2 const> points)
{
    float total = 0.0f;
    for (std::size_t i = 1; i < points.size(); ++i)
        total += point_gap(points[i - 1], points[i]);
    return total;
}

// Needs at least one point, since the fallback reads the last. Along (0,0), (10,0), (10,30) with a
// total of 40, the first segment uses up 10 of the 20, and a third of the second gives (10,10).
Pos2 halfway_along(std::span<Pos2 const> points, float total)
{
    float left = total / 2.0f;
    for (std::size_t i = 1; i < points.size(); ++i) {
        float const s = point_gap(points[i - 1], points[i]);
        // The second test avoids dividing by zero when repeated points meet a remaining distance
        // of 0.
        if (s >= left && s > 0.0f)
            return points[i - 1] + (points[i] - points[i - 1]) * (left / s);
        left -= s;
    }
    return points.back();
}

void trim_end(std::vector<Pos2>& points, float amount)
{
    float left = amount;
    while (points.size() > 1 && left > 0.0f) {
        Pos2 const last = points.back();
        Pos2 const before = points[points.size() - 2];
        float const s = point_gap(before, last);
        if (s <= left) {
            left -= s;
            points.pop_back();
            continue;
        }
        // Reached only when s is greater than what is left, so the divisor is above zero. With
        // segments of 10 and then 6, trimming 8 drops the last one and moves the new end back by
        // 2.
        points.back() = last + (before - last) * (left / s);
        return;
    }
}

void trim_start(std::vector<Pos2>& points, float amount)
{
    std::reverse(points.begin(), points.end());
    trim_end(points, amount);
    std::reverse(points.begin(), points.end());
}

EdgePath edge_path(Rect const& from, std::optional<Side> from_side, Rect const& to, std::optional<Side> to_side,
    PathMethod method, float zoom)
{
    EdgePath out;
    edge_path_into(from, from_side, to, to_side, method, zoom, out);
    return out;
}

void edge_path_into(Rect const& from, std::optional<Side> from_side, Rect const& to, std::optional<Side> to_side,
    PathMethod method, float zoom, EdgePath& out)
{
    // Clearing keeps the vector's capacity, so a caller that reuses `out` avoids fresh
    // allocations.
    out.points.clear();
    out.from_side = from_side.value_or(automatic_side(from, to));
    // The rectangles are swapped so the target's own shape decides which of its sides faces the
    // source.
    out.to_side = to_side.value_or(automatic_side(to, from));
    Pos2 const s = anchor(from, out.from_side);
    Pos2 const e = anchor(to, out.to_side);
    switch (method) {
    case PathMethod::Direct:
        out.points.push_back(s);
        out.points.push_back(e);
        return;
    case PathMethod::Square:
        square_route(s, out.from_side, e, out.to_side, zoom, out.points);
        return;
    case PathMethod::Curve:
        break;
    }
    curve_route(s, normal(out.from_side), e, normal(out.to_side), zoom, out.points);
}

} // namespace wendle_editor::board::geom
