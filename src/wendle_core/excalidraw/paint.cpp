/*
 * Turns one element into drawing primitives (strokes, fills, text and images) appended to the
 * caller's list. `paint` drops an element with non-finite geometry, builds its shape upright, adds
 * any fill before the outline, and last turns what it added about the centre of the bounds. The
 * wobble comes from one `Random` passed through filling and outlining, so the order in which those
 * steps draw numbers is part of the result: adding, removing or moving a draw changes how existing
 * seeds look.
 */
#include "wendle_core/excalidraw/paint.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace wendle_core::excalidraw {

namespace {

    // Everything here is single precision, and this file is built without fused
    // multiply-adds, so a seed gives the same wobble on every machine.
    constexpr float PI = 3.1415927f;
    constexpr float HALF_PI = 1.5707964f;
    constexpr float TWO_PI = 6.2831855f;

    // A fill stops hatching after this many segments per direction, and after
    // this many scan lines: a shape from outside with a huge extent (or one
    // where adding the gap no longer moves the line) would otherwise keep the
    // window busy for good.
    constexpr size_t MAX_HATCH_SEGMENTS = 4000;
    constexpr size_t MAX_SCAN_LINES = 4000;

    bool finite(float value)
    {
        return std::isfinite(value);
    }

    float alpha_of(Element const& element)
    {
        return element.opacity / 100;
    }

    // A rough shape is outlined twice, each pass with fresh draws, so the two lines differ
    // slightly. A smooth one would only repeat itself exactly, so it gets one pass.
    size_t passes(Element const& element)
    {
        return element.roughness > 0 ? 2 : 1;
    }

    /// Chains hand lines over the points, keeping the first point of each
    /// segment only for the first one.
    void chain(std::vector<Point>& path, Point a, Point b, Random& random, float roughness)
    {
        // Later pieces lose their own wobbled start, so the path runs on from the previous piece's
        // end. A rough four-cornered outline therefore has 3 + 3 * 2 = 9 points.
        std::vector<Point> const piece = hand_line(a, b, random, roughness);
        auto from = piece.begin();
        if (!path.empty())
            ++from;
        path.insert(path.end(), from, piece.end());
    }

    std::vector<Point> rectangle_polygon(Box const& box, bool rounded)
    {
        auto const [left, top, right, bottom] = box;
        if (!rounded)
            return { { left, top }, { right, top }, { right, bottom }, { left, bottom } };
        float const w = right - left;
        float const h = bottom - top;
        float r = std::min(w, h);
        if (std::isnan(r))
            r = w;
        // The corner radius is a quarter of the shorter side, at most 32: a 100 by 60 box gets 15,
        // a 200 by 200 box gets 32 rather than 50.
        r = std::min(r * 0.25f, 32.0f);
        struct Arc {
            float x0, y0, start;
        };
        // The arcs follow the order of the plain corners, from the top right round to the top
        // left. Each gives five points over a quarter turn, and the straight sides appear where
        // one arc's last point joins the next arc's first.
        Arc const arcs[] = {
            { right - r, top + r, -HALF_PI },
            { right - r, bottom - r, 0 },
            { left + r, bottom - r, HALF_PI },
            { left + r, top + r, PI },
        };
        std::vector<Point> polygon;
        polygon.reserve(20);
        for (Arc const& arc : arcs) {
            for (int t = 0; t <= 4; ++t) {
                float const angle = static_cast<float>(t) * HALF_PI * 0.25f + arc.start;
                polygon.push_back({ arc.x0 + r * std::cos(angle), arc.y0 + r * std::sin(angle) });
            }
        }
        return polygon;
    }

    // Moves each outline point on its own instead of bowing the segments between them, as the
    // points already lie close together. Takes two draws per point and pass when rough.
    void ellipse_outline(std::span<Point const> polygon, Element const& element, Random& random, std::vector<Prim>& out)
    {
        float const k = element.roughness * 1.4f;
        for (size_t pass = 0; pass < passes(element); ++pass) {
            std::vector<Point> path;
            path.reserve(polygon.size() + 1);
            for (Point point : polygon) {
                // A smooth outline needs no draws: they would move nothing.
                if (element.roughness > 0) {
                    point.x += random.next_signed() * k;
                    point.y += random.next_signed() * k;
                }
                path.push_back(point);
            }
            // Repeats the first point after it was moved, so the ring meets itself exactly;
            // closing with the original point would leave a notch.
            if (!path.empty())
                path.push_back(path.front());
            out.push_back(stroke(std::move(path), element));
        }
    }

    void paint_linear(Element const& element, Random& random, std::vector<Prim>& out)
    {
        if (element.points.size() < 2)
            return;
        std::vector<Point> points;
        points.reserve(element.points.size());
        for (Point const& point : element.points)
            points.push_back({ element.x + point.x, element.y + point.y });

        // Only a line whose last point equals its first exactly is filled; an arrow never is. The
        // fill comes first, both in the list and in the draws it takes.
        if (element.kind.tag() == Kind::Line && points.size() >= 3 && points.front() == points.back())
            fill_area(points, element, random, out);
        for (size_t pass = 0; pass < passes(element); ++pass) {
            std::vector<Point> path;
            path.reserve(points.size() * 3);
            for (size_t i = 1; i < points.size(); ++i)
                chain(path, points[i - 1], points[i], random, element.roughness);
            out.push_back(stroke(std::move(path), element));
        }
        // Heads are aimed along the unwobbled end segments and take no draws, so adding one leaves
        // the shaft's wobble unchanged.
        if (element.end_arrowhead)
            arrowhead(*element.end_arrowhead, points.back(), points[points.size() - 2], element, out);
        if (element.start_arrowhead)
            arrowhead(*element.start_arrowhead, points.front(), points[1], element, out);
    }

    // Splits at '\n' and drops a '\r' before it. "a\r\n\nb\n" gives "a", "" and "b": blank lines
    // inside the text are kept, a final newline adds none, and empty text gives no lines.
    std::vector<std::string> text_lines(std::string_view text)
    {
        std::vector<std::string> lines;
        while (!text.empty()) {
            size_t const end = text.find('\n');
            std::string_view line = text.substr(0, end);
            if (end != std::string_view::npos && line.ends_with('\r'))
                line.remove_suffix(1);
            lines.emplace_back(line);
            if (end == std::string_view::npos)
                break;
            text.remove_prefix(end + 1);
        }
        return lines;
    }

    // The anchor lies on the top edge of the box, at the side the alignment names; an alignment
    // other than "right" or "center" anchors at the left.
    Prim text_prim(Element const& element, Box const& box)
    {
        float const cx = (box[0] + box[2]) / 2;
        float anchor_x = box[0];
        if (element.text_align == "right")
            anchor_x = box[2];
        else if (element.text_align == "center")
            anchor_x = cx;
        return { Prim::Text { text_lines(element.text), element.text_align, element.stroke_color, { anchor_x, box[1] },
            element.font_size, element.font_family, alpha_of(element) } };
    }

    // The file id is read from the element's extra JSON; when it is absent or not a string, the
    // primitive is still made, with an empty id.
    Prim image_prim(Element const& element, Box const& box)
    {
        std::string file_id;
        if (element.extra.is_object()) {
            auto const found = element.extra.find("fileId");
            if (found != element.extra.end() && found->is_string())
                file_id = found->get<std::string>();
        }
        return { Prim::Image { std::move(file_id), box, alpha_of(element) } };
    }

    // Turns points about (cx, cy): with a quarter turn, (cx + 10, cy) moves to (cx, cy + 10). Text
    // moves only by its anchor and an image box stays as it is.
    void rotate(std::span<Prim> prims, float angle, float cx, float cy)
    {
        float const cos_a = std::cos(angle);
        float const sin_a = std::sin(angle);
        auto turn = [&](Point& point) {
            float const dx = point.x - cx;
            float const dy = point.y - cy;
            point = { cx + dx * cos_a - dy * sin_a, cy + dx * sin_a + dy * cos_a };
        };
        for (Prim& prim : prims) {
            if (auto* line = std::get_if<Prim::Stroke>(&prim.value))
                std::ranges::for_each(line->path, turn);
            else if (auto* fill = std::get_if<Prim::Fill>(&prim.value))
                std::ranges::for_each(fill->area, turn);
            else if (auto* text = std::get_if<Prim::Text>(&prim.value))
                turn(text->anchor);
        }
    }

    /// Orders floats totally (negative NaN first, positive NaN last), so sorting
    /// crossings is well defined whatever they hold.
    int32_t total_order_key(float value)
    {
        // For negative floats a larger magnitude means larger bits, the reverse of their numeric
        // order, so the bits below the sign are flipped. That puts -2 before -1, and -0 just
        // before +0.
        auto const bits = std::bit_cast<int32_t>(value);
        return bits < 0 ? bits ^ 0x7fffffff : bits;
    }

    // Turns the polygon by -theta so that the hatch lines become horizontal, cuts it with evenly
    // spaced scan lines, and turns the pieces inside it back by theta.
    void hatch(
        std::span<Point const> polygon, float theta, Element const& element, Random& random, std::vector<Prim>& out)
    {
        // Spacing grows with the stroke: width 2 gives 8, while width 0.5 is held at 4. The lower
        // limit also keeps the scan moving forward for a zero or negative width.
        float const gap = std::max(4 * element.stroke_width, 4.0f);
        float const cos_t = std::cos(theta);
        float const sin_t = std::sin(theta);
        std::vector<Point> turned;
        turned.reserve(polygon.size());
        bool all_finite = true;
        float y0 = 0;
        float y1 = 0;
        for (Point const& p : polygon) {
            Point const q { p.x * cos_t + p.y * sin_t, -p.x * sin_t + p.y * cos_t };
            all_finite = all_finite && finite(q.x) && finite(q.y);
            if (turned.empty() || q.y < y0)
                y0 = q.y;
            if (turned.empty() || q.y > y1)
                y1 = q.y;
            turned.push_back(q);
        }
        // Finite corners can still overflow when turned; such a shape gets no hatching and uses no
        // draws.
        if (!all_finite)
            return;

        std::vector<float> crossings;
        std::vector<std::pair<Point, Point>> segments;
        size_t const k = turned.size();
        size_t scan_lines = 0;
        // Starts half a gap inside the edge: an extent of 0 to 20 with gap 8 is cut at 4 and 12.
        // The limits are tested between scan lines, so a line once begun adds all its segments.
        for (float y = y0 + gap / 2; y < y1 && segments.size() < MAX_HATCH_SEGMENTS && scan_lines < MAX_SCAN_LINES;
             y += gap, ++scan_lines) {
            crossings.clear();
            for (size_t i = 1; i <= k; ++i) {
                Point const a = turned[i == k ? k - 1 : i - 1];
                Point const b = turned[i == k ? 0 : i];
                // Each edge includes its lower end but not its upper one, so a corner the boundary
                // passes through counts once, not twice, and the pairing below stays right.
                // Horizontal edges never match, which also rules out dividing by zero.
                if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y))
                    crossings.push_back(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y));
            }
            std::ranges::sort(crossings, {}, total_order_key);
            // Sorted crossings alternate between entering and leaving the shape, so each pair is a
            // stretch inside it and the hollows of a concave shape stay empty.
            for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
                auto back = [&](float x) { return Point { x * cos_t - y * sin_t, x * sin_t + y * cos_t }; };
                segments.emplace_back(back(crossings[i]), back(crossings[i + 1]));
            }
        }
        float const width = std::max(element.stroke_width * 0.5f, 1.0f);
        // Hatch lines take the background colour and are never dashed, whatever the element's
        // stroke style; they wobble at 0.6 of its roughness.
        for (auto const& [a, b] : segments) {
            out.push_back({ Prim::Stroke { hand_line(a, b, random, element.roughness * 0.6f), element.background_color,
                std::nullopt, width, alpha_of(element) } });
        }
    }

} // namespace

// The multiplication spreads neighbouring seeds apart, and the set low bit means seed 0 starts
// from state 1, not 0.
Random::Random(uint64_t seed)
    : m_state(seed * 0x9E3779B97F4A7C15ull | 1)
{
}

// Steps the state modulo 2^64 and keeps its top 24 bits, which a float holds exactly. Dividing by
// 2^24 gives a value from 0 up to but not including 1.
float Random::next()
{
    m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
    ++m_draws;
    return static_cast<float>(m_state >> 40) / 16777216.0f;
}

// Starts a new generator from the element's seed, so painting the same element again gives the
// same wobble. The other overload continues from whatever state its caller's generator has
// reached.
void paint(Element const& element, std::vector<Prim>& out)
{
    Random random(element.seed);
    paint(element, random, out);
}

void paint(Element const& element, Random& random, std::vector<Prim>& out)
{
    Box const box = element.bounds();
    if (!std::ranges::all_of(box, finite) || !finite(element.angle) || !finite(element.stroke_width)
        || !finite(element.font_size))
        return;
    float const cx = (box[0] + box[2]) / 2;
    float const cy = (box[1] + box[3]) / 2;
    // The list may already hold other elements' primitives; this mark keeps the final rotation off
    // them.
    size_t const first = out.size();

    switch (element.kind.tag()) {
    case Kind::Rectangle:
    // Kinds without a drawing of their own are shown as a box filling their bounds.
    case Kind::Other:
    case Kind::Diamond: {
        std::vector<Point> const polygon = element.kind.tag() == Kind::Diamond
            ? std::vector<Point> { { cx, box[1] }, { box[2], cy }, { cx, box[3] }, { box[0], cy } }
            : rectangle_polygon(box, element.rounded);
        fill_area(polygon, element, random, out);
        hand_outline(polygon, element, random, out);
        break;
    }
    case Kind::Ellipse: {
        float const w = box[2] - box[0];
        float const h = box[3] - box[1];
        // Larger ellipses get more points: 200 by 100 gives 50, while 60 by 30 would give 15 and
        // is raised to 24.
        auto const count = static_cast<size_t>(std::clamp((w + h) / 6, 24.0f, 96.0f));
        std::vector<Point> const polygon = ellipse_points(cx, cy, w / 2, h / 2, count);
        fill_area(polygon, element, random, out);
        ellipse_outline(polygon, element, random, out);
        break;
    }
    case Kind::Arrow:
    case Kind::Line:
        paint_linear(element, random, out);
        break;
    case Kind::Freedraw: {
        if (element.points.empty())
            break;
        std::vector<Point> path;
        path.reserve(element.points.size());
        for (Point const& point : element.points)
            path.push_back({ element.x + point.x, element.y + point.y });
        // Freehand points are used as recorded: no wobble, no draws, and no dashes because
        // `stroke` is bypassed. Width 2 is drawn at 3.2.
        out.push_back({ Prim::Stroke {
            std::move(path), element.stroke_color, std::nullopt, element.stroke_width * 1.6f, alpha_of(element) } });
        break;
    }
    case Kind::Text:
        out.push_back(text_prim(element, box));
        break;
    case Kind::Image:
        out.push_back(image_prim(element, box));
        break;
    }

    if (element.angle != 0)
        rotate(std::span(out).subspan(first), element.angle, cx, cy);
}

// Gives the straight segment, without any draws, when roughness is zero or less. Otherwise it
// returns three points (start, bowed middle, end) and always takes eight draws, even for a segment
// of no length, whose normal is set to zero to avoid dividing by zero.
std::vector<Point> hand_line(Point a, Point b, Random& random, float roughness)
{
    if (roughness <= 0)
        return { a, b };
    float const dx = b.x - a.x;
    float const dy = b.y - a.y;
    float const len = std::sqrt(dx * dx + dy * dy);
    Point const normal = len == 0 ? Point {} : Point { -dy / len, dx / len };
    // At length 100 and roughness 1, bow is 0.4 and off is 1. On a horizontal segment a draw of
    // 0.5 in s[1] then shifts the middle by 0.5 * 6 * 0.4 = 1.2, before the smaller jitter each
    // point gets from off.
    float const bow = 0.004f * len * roughness;
    float const off = std::min(2.5f, std::max(0.4f, 0.01f * len * roughness)) * roughness;
    float s[8];
    for (float& draw : s)
        draw = random.next_signed();
    float const mx = (a.x + b.x) / 2 + s[0] * 6 * bow * normal.x;
    float const my = (a.y + b.y) / 2 + s[1] * 6 * bow * normal.y;
    return {
        { a.x + s[2] * off, a.y + s[3] * off },
        { mx + s[4] * off, my + s[5] * off },
        { b.x + s[6] * off, b.y + s[7] * off },
    };
}

void hand_outline(std::span<Point const> polygon, Element const& element, Random& random, std::vector<Prim>& out)
{
    size_t const k = polygon.size();
    if (k == 0)
        return;
    for (size_t pass = 0; pass < passes(element); ++pass) {
        std::vector<Point> path;
        path.reserve(k * 3);
        // The modulo joins the last corner back to the first, so callers pass the polygon without
        // repeating its first point.
        for (size_t i = 0; i < k; ++i)
            chain(path, polygon[i], polygon[(i + 1) % k], random, element.roughness);
        out.push_back(stroke(std::move(path), element));
    }
}

void fill_area(std::span<Point const> polygon, Element const& element, Random& random, std::vector<Prim>& out)
{
    if (element.background_color.empty() || element.background_color == "transparent" || polygon.size() < 3)
        return;
    if (element.fill_style == "solid") {
        out.push_back({ Prim::Fill {
            std::vector<Point>(polygon.begin(), polygon.end()), element.background_color, alpha_of(element) } });
        return;
    }
    // Any style other than "solid" is hatched. The cross-hatch angle differs from this one by
    // 1.57, about a quarter turn, so the two sets of lines meet at right angles.
    hatch(polygon, -0.715f, element, random, out);
    if (element.fill_style == "cross-hatch")
        hatch(polygon, 0.855f, element, random, out);
}

Prim stroke(std::vector<Point> path, Element const& element)
{
    std::optional<std::pair<float, float>> dash;
    // The pair is dash length, then gap: width 2 gives 10 and 10 when dashed, 1.5 and 8 when
    // dotted. Any other style leaves it unset, for an unbroken line.
    if (element.stroke_style == "dashed")
        dash = { 8 + element.stroke_width, 8 + element.stroke_width };
    else if (element.stroke_style == "dotted")
        dash = { 1.5f, 6 + element.stroke_width };
    return { Prim::Stroke { std::move(path), element.stroke_color, dash, element.stroke_width, alpha_of(element) } };
}

void arrowhead(std::string_view name, Point tip, Point from, Element const& element, std::vector<Prim>& out)
{
    float const dx = tip.x - from.x;
    float const dy = tip.y - from.y;
    // The lower limit avoids dividing by zero when both points coincide; the direction is then
    // zero.
    float const len = std::max(std::sqrt(dx * dx + dy * dy), 0.001f);
    float const ux = dx / len;
    float const uy = dy / len;
    float const largest = 3 * element.stroke_width + 12;
    // With stroke width 2 the head is at most 18: a last segment of 100 gives 18, one of 20 gives
    // 12, and one of 5 is raised from 3 to 6.
    float size = std::min(largest, 0.6f * len);
    if (std::isnan(size))
        size = largest;
    size = std::max(size, 6.0f);

    constexpr float COS = 0.90044713f;
    constexpr float SIN = 0.43496552f;
    // Both directions are the shaft's, turned by the same angle to either side; stepping back from
    // the tip along them gives the two barbs.
    Point const plus { ux * COS - uy * SIN, ux * SIN + uy * COS };
    Point const minus { ux * COS + uy * SIN, -ux * SIN + uy * COS };
    Point const left { tip.x - size * plus.x, tip.y - size * plus.y };
    Point const right { tip.x - size * minus.x, tip.y - size * minus.y };

    if (name == "bar") {
        float const half = size / 2;
        out.push_back(
            stroke({ { tip.x - uy * half, tip.y + ux * half }, { tip.x + uy * half, tip.y - ux * half } }, element));
    } else if (name == "dot" || name == "circle") {
        out.push_back({ Prim::Fill {
            ellipse_points(tip.x, tip.y, size / 3, size / 3, 16), element.stroke_color, alpha_of(element) } });
    } else if (name == "circle_outline") {
        std::vector<Point> ring = ellipse_points(tip.x, tip.y, size / 3, size / 3, 16);
        ring.push_back(ring.front());
        out.push_back(stroke(std::move(ring), element));
    } else if (name == "triangle") {
        out.push_back({ Prim::Fill { { tip, left, right }, element.stroke_color, alpha_of(element) } });
    } else {
        // An unrecognised name still gets a head, the open two-barbed one.
        out.push_back(stroke({ left, tip, right }, element));
    }
}

// Starts at (cx + rx, cy) and stops one step short of a full turn, so the first point isn't
// repeated; whoever strokes the ring must close it. A count of zero gives an empty list.
std::vector<Point> ellipse_points(float cx, float cy, float rx, float ry, size_t count)
{
    std::vector<Point> points;
    points.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        float const t = static_cast<float>(i) / static_cast<float>(count) * TWO_PI;
        points.push_back({ std::cos(t) * rx + cx, std::sin(t) * ry + cy });
    }
    return points;
}

} // namespace wendle_core::excalidraw
