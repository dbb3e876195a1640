/*
 * Paints small vector drawings into a probe and compares the shapes that come out with hand-worked
 * coordinates, colours and strokes. Most tests send one part and one pose through a helper that
 * places the part in a rectangle, then unwrap the single resulting shape by its expected type. A
 * 16 by 16 box is the usual target because one drawing unit is then one point, so expected numbers
 * can be read straight from the part. Other tests paint a whole canvas at a given time, or call
 * the path trimming function directly on bare points.
 */
#include "wendle_ui/canvas.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "wendle_ui/anim/path.hpp"
#include "wendle_ui/paint_probe.hpp"
#include "wendle_ui/print.hpp"

namespace canvas_tests {

using gui::Color32;
using gui::Pos2;
using gui::Rect;
using gui::Shape;
using paint_probe::points_of;
using wendle_plugin::drawing::Part;
using wendle_plugin::drawing::Pose;
using wendle_ui::canvas::Canvas;
using wendle_ui::canvas::Placement;
namespace shape = wendle_plugin::drawing::shape;

constexpr float PI = std::numbers::pi_v<float>;
Color32 const INK = Color32::from_rgb(200, 100, 50);
Rect const BOX16 = Rect::from_min_size({ 0, 0 }, { 16, 16 });

// Poses and paints a single part. With the default box, part coordinates come out unscaled; pass
// another rect to bring the scale into play.
std::vector<Shape> posed(Part const& part, Pose const& pose, Rect rect = BOX16, Color32 color = INK)
{
    return paint_probe::shapes(
        1.0f, [&](gui::Painter& p) { wendle_ui::canvas::paint_part(p, Placement::in(rect), part, pose, color); });
}

// Only the trace differs from a default pose, so whatever changes in the output comes from the
// trace.
Pose tracing(float trace)
{
    Pose pose;
    pose.trace = trace;
    return pose;
}

// The size check has to be fatal, because the loop indexes both lists by the length of the first.
// A fatal failure leaves this helper only; the calling test carries on.
void expect_points(std::vector<Pos2> const& actual, std::vector<Pos2> const& expected, std::string const& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-4f) << what << " point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-4f) << what << " point " << i;
    }
}

// The count check cannot be an ASSERT, since those return nothing and this function returns a
// value. An empty list then throws from at(0) and a different shape type throws from std::get,
// which also fails the test. The result is a copy; callers that bind it, or a member of it, to a
// const reference keep it alive.
template<typename T> T only(std::vector<Shape> const& shapes)
{
    EXPECT_EQ(shapes.size(), 1u);
    return std::get<T>(shapes.at(0).value);
}

// Its midpoint is (8, 8), the centre of the 16 by 16 box, which keeps the half-trace numbers
// simple. The empty second field means it has no motion.
Part const LINE { shape::Line { { 2, 3 }, { 14, 13 } }, std::nullopt, 1.4f };

TEST(Canvas, PlacementAndWidths)
{
    EXPECT_TRUE(paint_probe::shapes(1.0f, [](gui::Painter& p) { Canvas {}.paint_at(p, BOX16, INK, 0.0); }).empty());

    struct Row {
        Rect rect;
        Pos2 corner;
        float unit;
    };
    // The unit is the shorter side divided by 16, and the square drawing is centred in what is
    // left. For 64 by 32 the unit is 32 / 16 = 2 and the spare 32 points of width are halved,
    // giving the corner (16, 0).
    Row const rows[] = {
        { Rect::from_min_size({ 0, 0 }, { 64, 32 }), { 16, 0 }, 2.0f },
        { Rect::from_min_size({ 10, 10 }, { 20, 20 }), { 10, 10 }, 1.25f },
        { BOX16, { 0, 0 }, 1.0f },
        { Rect::from_min_size({ 0, 0 }, { 64, 64 }), { 0, 0 }, 4.0f },
    };
    for (Row const& row : rows) {
        auto const& line = only<gui::shape::LineSegmentShape>(posed(LINE, Pose::rest(), row.rect));
        expect_points({ line.points[0], line.points[1] },
            { row.corner + Pos2 { 2, 3 } * row.unit, row.corner + Pos2 { 14, 13 } * row.unit }, "placement");
        // Stroke widths are points at every size.
        EXPECT_FLOAT_EQ(line.stroke.width, 1.4f);
    }

    Canvas canvas = Canvas {}.path({ { 1, 1 }, { 15, 15 } }, false);
    ASSERT_EQ(canvas.parts.size(), 1u);
    EXPECT_FLOAT_EQ(canvas.parts[0].width, 1.4f);
    EXPECT_FALSE(canvas.parts[0].motion.has_value());
}

TEST(Canvas, AlphaFadesAllChannels)
{
    struct Row {
        float alpha;
        Color32 expected;
    };
    // Alpha is held to 0..1 and scales the colour channels too, as the colour is premultiplied: at
    // 0.5, 200, 100, 50 and 255 become 100, 50, 25 and 128. A fully faded part still yields one
    // shape.
    Row const rows[] = {
        { 0.5f, Color32::from_rgba_premultiplied(100, 50, 25, 128) },
        { 0.0f, Color32::TRANSPARENT },
        { -1.0f, Color32::TRANSPARENT },
        { 2.0f, INK },
        { 1.0f, INK },
    };
    for (Row const& row : rows) {
        Pose pose;
        pose.alpha = row.alpha;
        EXPECT_EQ(only<gui::shape::LineSegmentShape>(posed(LINE, pose)).stroke.color, row.expected) << row.alpha;
    }
}

// Each case brings its own check because the expected shape type varies with the part and the
// trace.
struct TraceCase {
    char const* what;
    Part part;
    float trace;
    std::function<void(std::vector<Shape> const&)> check;
};

std::vector<TraceCase> trace_cases()
{
    // The checks below capture this by value, since they run after trace_cases has returned and a
    // reference would dangle.
    auto path_points = [](std::vector<Shape> const& shapes) {
        auto const& path = only<gui::shape::PathShape>(shapes);
        EXPECT_FALSE(path.closed);
        EXPECT_TRUE(path.fill.is_transparent());
        return path.points;
    };
    return {
        { "half a line: an open path to its middle", LINE, 0.5f,
            [=](auto const& s) {
                // Halfway from (2, 3) to (14, 13) is (8, 8).
                expect_points(path_points(s), { { 2, 3 }, { 8, 8 } }, "half");
            } },
        { "beyond the whole: the line segment", LINE, 1.5f,
            [](auto const& s) { only<gui::shape::LineSegmentShape>(s); } },
        { "below zero: an empty path is still handed over", LINE, -0.5f,
            [=](auto const& s) { EXPECT_TRUE(path_points(s).empty()); } },
        { "a closed path counts its closing segment",
            Part { shape::Path { { { 2, 2 }, { 14, 2 }, { 14, 14 }, { 2, 14 } }, true }, std::nullopt, 1.0f }, 0.875f,
            [=](auto const& s) {
                // The perimeter is 4 x 12 = 48 and 0.875 of it is 42. Three sides use 36, and the
                // last 6 run up the closing side from (2, 14) to (2, 8).
                expect_points(path_points(s), { { 2, 2 }, { 14, 2 }, { 14, 14 }, { 2, 14 }, { 2, 8 } }, "closed");
            } },
        { "a stroked circle: from the top, clockwise", Part { shape::Circle { { 8, 8 }, 4, false } }, 0.5f,
            [=](auto const& s) {
                std::vector<Pos2> half = path_points(s);
                // Sixteen segments need 17 points, so index 8 is the quarter-turn point at the
                // right of the circle.
                ASSERT_EQ(half.size(), 17u);
                expect_points({ half.front(), half[8], half.back() }, { { 8, 4 }, { 12, 8 }, { 8, 12 } }, "circle");
            } },
        { "a filled circle ignores trace", Part { shape::Circle { { 8, 8 }, 4, true } }, 0.5f,
            [](auto const& s) { EXPECT_FLOAT_EQ(only<gui::shape::CircleShape>(s).radius, 4.0f); } },
        { "a filled rectangle ignores trace", Part { shape::Rect { { 2, 2 }, { 6, 6 }, 0, true } }, 0.2f,
            [](auto const& s) { only<gui::shape::RectShape>(s); } },
        { "a polygon ignores trace", Part { shape::Polygon { { { 2, 2 }, { 8, 2 }, { 5, 6 } } } }, 0.2f,
            [](auto const& s) { EXPECT_TRUE(only<gui::shape::PathShape>(s).closed); } },
        { "a stroked rectangle traces its corners", Part { shape::Rect { { 2, 2 }, { 6, 6 }, 1, false } }, 0.5f,
            [=](auto const& s) {
                // The perimeter is 16, so half is two whole sides. The corner radius of 1 plays no
                // part: the traced outline has sharp corners.
                expect_points(path_points(s), { { 2, 2 }, { 6, 2 }, { 6, 6 } }, "rect");
            } },
        { "a width of zero traces with no stroke", Part { LINE.shape, std::nullopt, 0.0f }, 0.5f,
            [](auto const& s) { EXPECT_EQ(only<gui::shape::PathShape>(s).stroke, gui::Stroke::none()); } },
    };
}

TEST(Canvas, TracedParts)
{
    for (TraceCase const& c : trace_cases()) {
        SCOPED_TRACE(c.what);
        c.check(posed(c.part, tracing(c.trace)));
    }
}

TEST(Canvas, RectanglesArcsAndTurns)
{
    // Corner radii: rounded points from corner x grow x unit, kept within 0..255.
    auto corner = [](float radius, Rect rect) {
        Part part { shape::Rect { { 2, 2 }, { 14, 14 }, radius, false } };
        return only<gui::shape::RectShape>(posed(part, Pose::rest(), rect)).corner_radius.nw;
    };
    // 200 x 2 is 400 and is cut to 255; 0.3 x 2 is 0.6 and rounds up to 1; 0.2 x 1 rounds down to
    // 0.
    EXPECT_EQ(corner(200, Rect::from_min_size({ 0, 0 }, { 32, 32 })), 255.0f);
    EXPECT_EQ(corner(0.3f, Rect::from_min_size({ 0, 0 }, { 32, 32 })), 1.0f);
    EXPECT_EQ(corner(0.2f, BOX16), 0.0f);

    Part in_order { shape::Rect { { 3, 4 }, { 12, 10 }, 2, false } };
    Part swapped { shape::Rect { { 12, 10 }, { 3, 4 }, 2, false } };
    // Opposite corners given in either order must describe the same rectangle.
    EXPECT_EQ(
        paint_probe::describe(posed(in_order, Pose::rest())), paint_probe::describe(posed(swapped, Pose::rest())));
    EXPECT_EQ(only<gui::shape::RectShape>(posed(in_order, Pose::rest())).stroke_kind, gui::StrokeKind::Middle);
    Part zero_width { shape::Rect { { 3, 4 }, { 12, 10 }, 2, false }, std::nullopt, 0.0f };
    EXPECT_EQ(only<gui::shape::RectShape>(posed(zero_width, Pose::rest())).stroke, gui::Stroke::none());
    // A line keeps its stroke even at no width.
    Part thin_line { LINE.shape, std::nullopt, 0.0f };
    EXPECT_EQ(only<gui::shape::LineSegmentShape>(posed(thin_line, Pose::rest())).stroke, (gui::Stroke { 0.0f, INK }));

    struct ArcRow {
        float sweep;
        std::size_t points;
    };
    // The longer sweeps fit sixteen segments per half turn plus a starting point: PI gives 17 and
    // -PI / 2 gives 9. A tiny sweep still gets two segments, hence 3 points.
    for (ArcRow row : { ArcRow { 0.01f, 3 }, ArcRow { 4 * PI, 65 }, ArcRow { PI, 17 }, ArcRow { -PI / 2, 9 } }) {
        Part arc { shape::Arc { { 8, 8 }, 4, 0, row.sweep } };
        EXPECT_EQ(only<gui::shape::PathShape>(posed(arc, Pose::rest())).points.size(), row.points) << row.sweep;
    }
    Part anticlockwise { shape::Arc { { 8, 8 }, 4, 0, -PI / 2 } };
    auto const& backwards = only<gui::shape::PathShape>(posed(anticlockwise, Pose::rest())).points;
    // Angle 0 points right and y grows downwards, so a negative sweep climbs from (12, 8) to the
    // top at (8, 4).
    expect_points({ backwards.front(), backwards.back() }, { { 12, 8 }, { 8, 4 } }, "anticlockwise");

    // A quarter turn about the box centre takes (2, 3) to (13, 2); a turned
    // rectangle is a closed path of its corners without a corner radius.
    Pose quarter;
    // From the centre (8, 8), (2, 3) lies at (-6, -5); the turn maps (x, y) to (-y, x), giving (5,
    // -6).
    quarter.turn = PI / 2;
    auto const& turned = only<gui::shape::LineSegmentShape>(posed(LINE, quarter));
    expect_points({ turned.points[0] }, { { 13, 2 } }, "turned");
    auto const& turned_rect = only<gui::shape::PathShape>(posed(in_order, quarter));
    EXPECT_TRUE(turned_rect.closed);
    EXPECT_EQ(turned_rect.points.size(), 4u);

    // Shift, grow and origin together.
    Pose moved;
    moved.origin = { 2, 3 };
    moved.grow = 2.0f;
    moved.shift = { 1, -1 };
    auto const& grown = only<gui::shape::LineSegmentShape>(posed(LINE, moved));
    // Points grow away from the origin and are shifted afterwards: (14, 13) is (12, 10) from the
    // origin, doubled to (24, 20), then back to (26, 23) and shifted to (27, 22).
    expect_points({ grown.points[0], grown.points[1] }, { { 3, 2 }, { 27, 22 } }, "grown");
    Part dot { shape::Circle { { 8, 8 }, 2, true } };
    // Radius 2 times grow 2 times unit 2 (a 32-point box).
    EXPECT_FLOAT_EQ(
        only<gui::shape::CircleShape>(posed(dot, moved, Rect::from_min_size({ 0, 0 }, { 32, 32 }))).radius, 8.0f);
}

TEST(Canvas, PaintAtPosesMovingParts)
{
    wendle_plugin::drawing::Motion blink { wendle_plugin::drawing::motions::Blink {}, 1.0f, 0.0f };
    Canvas canvas;
    canvas.parts.push_back(LINE);
    canvas.parts.push_back({ LINE.shape, blink, 1.4f });
    auto at = [&](double seconds) {
        return paint_probe::shapes(1.0f, [&](gui::Painter& p) { canvas.paint_at(p, BOX16, INK, seconds); });
    };
    auto shown = at(0.5);
    auto hidden = at(0.9);
    // A hidden part is still painted, in a transparent colour, so the number of shapes stays the
    // same over time.
    ASSERT_EQ(shown.size(), 2u);
    ASSERT_EQ(hidden.size(), 2u);
    EXPECT_EQ(std::get<gui::shape::LineSegmentShape>(shown[1].value).stroke.color, INK);
    EXPECT_EQ(std::get<gui::shape::LineSegmentShape>(hidden[1].value).stroke.color, Color32::TRANSPARENT);
    EXPECT_EQ(std::get<gui::shape::LineSegmentShape>(hidden[0].value).stroke.color, INK);
}

TEST(AnimPath, Trim)
{
    std::vector<Pos2> const l { { 0, 0 }, { 10, 0 }, { 10, 10 } };
    struct Row {
        float from;
        float to;
        std::vector<Pos2> expected;
    };
    // The bounds are fractions of the total length, here 20, so 0.25 is 5 along. They are held to
    // 0..1, and a range that is empty or reversed gives no points. A cut that falls on a corner
    // does not repeat it.
    Row const rows[] = {
        { 0.0f, 0.0f, {} },
        { 0.0f, -1.0f, {} },
        { 0.0f, 0.25f, { { 0, 0 }, { 5, 0 } } },
        { 0.0f, 0.5f, { { 0, 0 }, { 10, 0 } } },
        { 0.0f, 0.75f, { { 0, 0 }, { 10, 0 }, { 10, 5 } } },
        { 0.0f, 1.0f, l },
        { 0.0f, 3.0f, l },
        { 0.25f, 0.75f, { { 5, 0 }, { 10, 0 }, { 10, 5 } } },
        { 0.5f, 0.5f, {} },
        { 0.75f, 0.25f, {} },
        { 0.5f, 1.0f, { { 10, 0 }, { 10, 10 } } },
        { -1.0f, 2.0f, l },
    };
    for (Row const& row : rows)
        expect_points(wendle_ui::anim::path::trim(l, row.from, row.to), row.expected,
            std::to_string(row.from) + ".." + std::to_string(row.to));
    // Lines of no length: nothing to cut, nothing divided by zero.
    expect_points(wendle_ui::anim::path::trim({ { 4, 4 }, { 4, 4 } }, 0.0f, 0.5f), {}, "still");
    expect_points(wendle_ui::anim::path::trim({ { 4, 4 } }, 0.0f, 1.0f), {}, "one point");
    // A repeated point inside the line is walked over.
    expect_points(wendle_ui::anim::path::trim({ { 0, 0 }, { 4, 0 }, { 4, 0 }, { 8, 0 } }, 0.25f, 0.75f),
        { { 2, 0 }, { 4, 0 }, { 4, 0 }, { 6, 0 } }, "repeated");
}

} // namespace canvas_tests
