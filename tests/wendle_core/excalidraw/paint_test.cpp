/*
 * Checks what painting an element produces: strokes, fills, texts and images, the random draws
 * spent on wobble, and also the dark colours and the bytes that feed a look hash. The helpers
 * build elements with a fixed seed and a roughness of 0 unless told otherwise, so shapes come out
 * exact and wobble has to be asked for. painted() collects the primitives in a fresh list, and
 * outline_of() shortens that list to a string, so that many cases can be compared by kind, size
 * and order. Order matters throughout: fill or hatching comes first, then the outline, then the
 * end arrowhead, then the start one, and the tests index by it.
 */
#include "wendle_core/excalidraw/paint.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace paint_tests {

namespace excalidraw = wendle_core::excalidraw;
using excalidraw::Element;
using excalidraw::Kind;
using excalidraw::Point;
using excalidraw::Prim;
using excalidraw::Random;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// The fixed seed makes rough shapes repeat from run to run, and a roughness of 0 switches the
// wobble off, so exact coordinates can be expected.
Element shape(Kind::Tag kind, float x, float y, float width, float height, float roughness = 0)
{
    Element element;
    element.id = "e";
    element.kind = kind;
    element.x = x;
    element.y = y;
    element.width = width;
    element.height = height;
    element.roughness = roughness;
    element.seed = 7;
    return element;
}

// Points are relative to the element's place, so a point { 5, 0 } is painted at { 15, 20 }. Width
// and height stay 0, since the points give the extent.
Element linear(Kind::Tag kind, std::vector<Point> points, float roughness = 0)
{
    Element element = shape(kind, 10, 20, 0, 0, roughness);
    element.points = std::move(points);
    return element;
}

std::vector<Prim> painted(Element const& element)
{
    std::vector<Prim> prims;
    excalidraw::paint(element, prims);
    return prims;
}

/// The primitives in brief: S and the point count for a stroke, F and the
/// point count for a fill, T and the line count for a text, I for a picture.
std::string outline_of(std::vector<Prim> const& prims)
{
    std::string out;
    for (Prim const& prim : prims) {
        if (!out.empty())
            out += ' ';
        if (auto const* line = std::get_if<Prim::Stroke>(&prim.value))
            out += "S" + std::to_string(line->path.size());
        else if (auto const* fill = std::get_if<Prim::Fill>(&prim.value))
            out += "F" + std::to_string(fill->area.size());
        else if (auto const* text = std::get_if<Prim::Text>(&prim.value))
            out += "T" + std::to_string(text->lines.size());
        else
            out += "I";
    }
    return out;
}

// at() and std::get both throw on a mismatch, so a wrong index or another kind of primitive fails
// the test instead of reading garbage. The stroke is returned by value because callers pass
// temporary lists.
Prim::Stroke stroke_at(std::vector<Prim> const& prims, size_t index)
{
    return std::get<Prim::Stroke>(prims.at(index).value);
}

float distance(Point a, Point b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

TEST(PaintRandom, SeedOneGivesTheGoldenDraws)
{
    Random random(1);
    // The state is pinned before the first draw, so a fault in seeding shows up apart from a fault
    // in stepping.
    EXPECT_EQ(random.state(), 0x9E3779B97F4A7C15ull);
    // (state >> 40) of the first draws, worked out apart from the code.
    uint64_t const states[] = { 0x2ceaee21bf46bc00ull, 0xaa80754d1a1a8d4full, 0xb3c4904a6d278932ull,
        0xbc69cf4276846d19ull, 0x377b2fd56a5b15b4ull };
    for (uint64_t expected : states) {
        float const draw = random.next();
        EXPECT_EQ(random.state(), expected);
        // A draw is the top 24 bits of the new state divided by 2^24. A float holds 24 bits
        // exactly, so nothing is rounded and the result stays below 1. The first one is 0x2ceaee /
        // 2^24, about 0.1755.
        EXPECT_EQ(draw, static_cast<float>(expected >> 40) / 16777216.0f);
    }
    EXPECT_EQ(random.draws(), 5u);
    // Signed draws stretch the range from [0, 1) to [-1, 1), so the first one is about -0.649.
    EXPECT_EQ(Random(1).next_signed(), 2 * 0.17545974f - 1);
    // Seeds differing only in the lowest bit of the product must not collide.
    EXPECT_NE(Random(2).next(), Random(1).next());
}

TEST(PaintRandom, DrawsPerKind)
{
    Element rough_rect = shape(Kind::Rectangle, 0, 0, 100, 50, 1);
    Element hatched = rough_rect;
    hatched.background_color = "#ffc9c9";
    hatched.fill_style = "hachure";
    Element rounded = rough_rect;
    rounded.rounded = true;
    // The last point repeats the first, which makes the line a closed area that can be hatched. It
    // has three segments.
    Element closed = linear(Kind::Line, { { 0, 0 }, { 80, 0 }, { 40, 60 }, { 0, 0 } }, 1);
    closed.background_color = "#a5d8ff";
    closed.fill_style = "cross-hatch";
    Element arrow = linear(Kind::Arrow, { { 0, 0 }, { 50, 0 }, { 50, 50 } }, 2);
    arrow.end_arrowhead = "arrow";
    arrow.start_arrowhead = "dot";
    Element text = shape(Kind::Text, 0, 0, 40, 20, 1);
    text.text = "hello";
    Element freedraw = linear(Kind::Freedraw, { { 0, 0 }, { 3, 4 }, { 9, 1 } }, 1);

    // Hatch strokes are told from the outline by colour alone, so a background here must differ
    // from the stroke colour.
    auto hatch_count = [](std::vector<Prim> const& prims, std::string const& color) {
        return std::ranges::count_if(prims, [&](Prim const& prim) {
            auto const* line = std::get_if<Prim::Stroke>(&prim.value);
            return line && line->color == color;
        });
    };
    struct Case {
        char const* name;
        Element element;
        // Draws besides those of the hatching, which is 8 per hatch stroke.
        uint64_t outline_draws;
    };
    // The products are segments, draws per segment and the two strokes of a rough outline: 4 * 8 *
    // 2 = 64 for a rectangle. The ellipse spends 2 draws at each of its 24 steps. Smooth shapes
    // draw nothing, and neither do arrowheads, texts, freedraw strokes or images, even at a
    // roughness above 0.
    Case const cases[] = {
        { "rectangle", rough_rect, 4 * 8 * 2 },
        { "smooth rectangle", shape(Kind::Rectangle, 0, 0, 100, 50, 0), 0 },
        { "hatched rectangle", hatched, 4 * 8 * 2 },
        { "rounded rectangle", rounded, 20 * 8 * 2 },
        { "diamond", shape(Kind::Diamond, 0, 0, 100, 50, 1), 4 * 8 * 2 },
        { "ellipse", shape(Kind::Ellipse, 0, 0, 60, 30, 1), 24 * 2 * 2 },
        { "smooth ellipse", shape(Kind::Ellipse, 0, 0, 60, 30, 0), 0 },
        { "closed line", closed, 3 * 8 * 2 },
        { "arrow", arrow, 2 * 8 * 2 },
        { "text", text, 0 },
        { "freedraw", freedraw, 0 },
        { "image", shape(Kind::Image, 0, 0, 10, 10, 1), 0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Handing in the generator, seeded as the element is, lets the test read the number of
        // draws afterwards.
        Random random(c.element.seed);
        std::vector<Prim> prims;
        excalidraw::paint(c.element, random, prims);
        // For an element with the default background no stroke matches the colour, and the term is
        // 0.
        uint64_t const hatch_draws = 8 * static_cast<uint64_t>(hatch_count(prims, c.element.background_color));
        EXPECT_EQ(random.draws(), c.outline_draws + hatch_draws);
    }
    // Without hatch strokes the sums above would hold just as well, so their presence is checked
    // separately.
    EXPECT_GT(hatch_count(painted(hatched), "#ffc9c9"), 0);
    EXPECT_GT(hatch_count(painted(closed), "#a5d8ff"), 0);
}

TEST(Paint, RepeatsExactlyAndAnotherSeedMovesEveryWobble)
{
    Element rect = shape(Kind::Rectangle, 0, 0, 100, 50, 1);
    rect.background_color = "#ffc9c9";
    // Hatched instead of solid, so that the list holds strokes only and stroke_at() works on each
    // entry.
    rect.fill_style = "cross-hatch";
    Element arrow = linear(Kind::Arrow, { { 0, 0 }, { 60, 10 }, { 90, 70 } }, 1);
    arrow.end_arrowhead = "arrow";
    for (Element const& element : { rect, shape(Kind::Ellipse, 0, 0, 80, 40, 2), arrow }) {
        std::vector<Prim> const first = painted(element);
        EXPECT_EQ(painted(element), first);
        Element reseeded = element;
        reseeded.seed = 12345;
        std::vector<Prim> const second = painted(reseeded);
        // The seed may move points but not change how many there are. This has to hold before the
        // two lists are compared index by index.
        ASSERT_EQ(outline_of(second), outline_of(first));
        // The arrowhead uses the unwobbled points, so only it stays put.
        size_t const wobbly = element.end_arrowhead ? first.size() - 1 : first.size();
        for (size_t i = 0; i < wobbly; ++i)
            EXPECT_NE(stroke_at(second, i).path, stroke_at(first, i).path) << i;
    }
}

TEST(Paint, PrimitivesByCase)
{
    auto with = [](Element element, auto change) {
        change(element);
        return element;
    };
    // Returns a change for with(). It captures by value, because the arguments are gone by the
    // time the change runs.
    auto background = [](char const* color, char const* style) {
        return [=](Element& e) {
            e.background_color = color;
            e.fill_style = style;
        };
    };
    Element const rect = shape(Kind::Rectangle, 0, 0, 100, 50);
    Element const rough = shape(Kind::Rectangle, 0, 0, 100, 50, 1);
    // The first and last points are equal. As a Line this is an area and gets a fill ("F4 S4"); as
    // an Arrow it stays open in effect and gives just "S4".
    std::vector<Point> const loop { { 0, 0 }, { 80, 0 }, { 40, 60 }, { 0, 0 } };
    // The arrow itself is "S2". A bar adds S2, a triangle F3, a dot or circle F16 and an outlined
    // circle S17, one point more to close the ring. An unknown head name is drawn like "arrow", as
    // S3.
    Element arrow = linear(Kind::Arrow, { { 0, 0 }, { 100, 0 } });

    // An empty outline means that nothing is painted. One number that isn't finite is enough for
    // that, even a font size on a rectangle. A NaN width doesn't stop an arrow, though, as its
    // points give the box.
    struct Case {
        char const* name;
        Element element;
        char const* outline;
    };
    // A smooth closed outline repeats its first point, so a rectangle has 5. A rough one is
    // painted twice and has a point inside each side: 4 * 2 + 1 = 9. Ellipses get more steps as
    // they grow, here 24, 60 and 96 plus the closing point. Two equal points are stroked but not
    // filled, and a single point gives nothing. A text without lines is still a primitive, "T0".
    Case const cases[] = {
        { "smooth rectangle", rect, "S5" },
        { "rough rectangle", rough, "S9 S9" },
        { "solid fill", with(rough, background("#ffc9c9", "solid")), "F4 S9 S9" },
        { "transparent hachure", with(rough, background("transparent", "hachure")), "S9 S9" },
        { "empty background", with(rough, background("", "cross-hatch")), "S9 S9" },
        { "rounded", with(rect, [](Element& e) { e.rounded = true; }), "S21" },
        { "diamond", shape(Kind::Diamond, 0, 0, 100, 50), "S5" },
        { "small ellipse", shape(Kind::Ellipse, 0, 0, 60, 30), "S25" },
        { "big ellipse", shape(Kind::Ellipse, 0, 0, 600, 600), "S97" },
        { "mid ellipse", shape(Kind::Ellipse, 0, 0, 200, 160), "S61" },
        { "closed line", with(linear(Kind::Line, loop), background("#a5d8ff", "solid")), "F4 S4" },
        { "closed arrow", with(linear(Kind::Arrow, loop), background("#a5d8ff", "solid")), "S4" },
        { "two equal points", with(linear(Kind::Line, { { 5, 5 }, { 5, 5 } }), background("#a5d8ff", "solid")), "S2" },
        { "one point", linear(Kind::Line, { { 5, 5 } }), "" },
        { "arrow and bar", with(arrow, [](Element& e) { e.end_arrowhead = "arrow", e.start_arrowhead = "bar"; }),
            "S2 S3 S2" },
        { "rough arrow", with(linear(Kind::Arrow, { { 0, 0 }, { 50, 0 }, { 50, 50 } }, 1), [](Element&) {}), "S5 S5" },
        { "dot", with(arrow, [](Element& e) { e.end_arrowhead = "dot"; }), "S2 F16" },
        { "circle", with(arrow, [](Element& e) { e.end_arrowhead = "circle"; }), "S2 F16" },
        { "circle outline", with(arrow, [](Element& e) { e.end_arrowhead = "circle_outline"; }), "S2 S17" },
        { "triangle", with(arrow, [](Element& e) { e.start_arrowhead = "triangle"; }), "S2 F3" },
        { "unknown head", with(arrow, [](Element& e) { e.end_arrowhead = "Arrow"; }), "S2 S3" },
        { "freedraw", linear(Kind::Freedraw, { { 0, 0 }, { 1, 1 }, { 2, 0 } }), "S3" },
        { "empty freedraw", linear(Kind::Freedraw, {}), "" },
        { "text", with(shape(Kind::Text, 0, 0, 10, 10), [](Element& e) { e.text = "a\r\nb\n"; }), "T2" },
        { "empty text", shape(Kind::Text, 0, 0, 10, 10), "T0" },
        { "image", shape(Kind::Image, 0, 0, 10, 10), "I" },
        { "other kind", with(rect, [](Element& e) { e.kind = Kind::from_type("frame"); }), "S5" },
        { "NaN-width rectangle", shape(Kind::Rectangle, 0, 0, NaN, 50), "" },
        { "NaN-width arrow", with(arrow, [](Element& e) { e.width = NaN; }), "S2" },
        { "infinite x", shape(Kind::Ellipse, INF, 0, 10, 10), "" },
        { "NaN angle", with(rect, [](Element& e) { e.angle = NaN; }), "" },
        { "infinite font size", with(rect, [](Element& e) { e.font_size = INF; }), "" },
        { "infinite stroke width", with(arrow, [](Element& e) { e.stroke_width = -INF; }), "" },
        { "infinite text size", with(shape(Kind::Text, 0, 0, 9, 9), [](Element& e) { e.font_size = INF; }), "" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(outline_of(painted(c.element)), c.outline) << c.name;
}

TEST(Paint, SmoothShapesFollowTheirOutline)
{
    // The negative width is turned round, so the box runs from 10 - 100 = -90 to 10 and the path
    // still starts at its top left corner.
    std::vector<Prim> const rect = painted(shape(Kind::Rectangle, 10, 20, -100, 50));
    EXPECT_THAT(stroke_at(rect, 0).path,
        testing::ElementsAre(
            Point { -90, 20 }, Point { 10, 20 }, Point { 10, 70 }, Point { -90, 70 }, Point { -90, 20 }));
    Prim::Stroke const ring = stroke_at(painted(shape(Kind::Ellipse, 0, 0, 60, 30)), 0);
    // Compared exactly: the ring has to end on the very point it began with, at the middle of the
    // right side, not merely near it.
    EXPECT_EQ(ring.path.front(), ring.path.back());
    EXPECT_EQ(ring.path.front(), (Point { 60, 15 }));

    // The corner radius is a quarter of the shorter side, at most 32: the
    // first point is where the top edge meets the top-right arc.
    struct Rounded {
        float width, height, radius;
    };
    // A quarter of 100 is 25; a quarter of 400 would be 100 and is capped at 32; a quarter of 40
    // is 10.
    for (Rounded const& r : { Rounded { 200, 100, 25 }, Rounded { 400, 400, 32 }, Rounded { 40, 400, 10 } }) {
        Element element = shape(Kind::Rectangle, 0, 0, r.width, r.height);
        element.rounded = true;
        Point const first = stroke_at(painted(element), 0).path.front();
        // For the first case the top edge meets the arc at 200 - 25 = 175.
        EXPECT_NEAR(first.x, r.width - r.radius, 1e-3) << r.width;
        EXPECT_NEAR(first.y, 0, 1e-3) << r.width;
    }
}

TEST(Paint, StrokeStylesAndOpacity)
{
    struct Case {
        char const* style;
        float width;
        std::optional<std::pair<float, float>> dash;
    };
    // The dash is a pair of lengths that grows with the stroke width: both dashed cases fit 8 plus
    // the width. Style names are case-sensitive, so "Dashed" paints a solid line.
    Case const cases[] = {
        { "solid", 2, std::nullopt },
        { "dashed", 2, std::pair { 10.0f, 10.0f } },
        { "dashed", 4, std::pair { 12.0f, 12.0f } },
        { "dotted", 1, std::pair { 1.5f, 7.0f } },
        { "Dashed", 2, std::nullopt },
    };
    for (Case const& c : cases) {
        Element element = shape(Kind::Rectangle, 0, 0, 10, 10);
        element.stroke_style = c.style;
        element.stroke_width = c.width;
        element.opacity = 40;
        Prim::Stroke const line = stroke_at(painted(element), 0);
        EXPECT_EQ(line.dash, c.dash) << c.style;
        EXPECT_EQ(line.line_width, c.width);
        // Opacity is a percentage, while alpha runs from 0 to 1.
        EXPECT_FLOAT_EQ(line.alpha, 0.4f);
        EXPECT_EQ(line.color, "#1e1e1e");
    }
    Element freedraw = linear(Kind::Freedraw, { { 0, 0 }, { 4, 3 } });
    // A freedraw stroke ignores the dash style. Its line is 1.6 times the stroke width, so 2
    // becomes 3.2, and its points are only shifted by the element's place.
    freedraw.stroke_style = "dashed";
    freedraw.stroke_width = 2;
    Prim::Stroke const pen = stroke_at(painted(freedraw), 0);
    EXPECT_EQ(pen.dash, std::nullopt);
    EXPECT_FLOAT_EQ(pen.line_width, 3.2f);
    EXPECT_THAT(pen.path, testing::ElementsAre(Point { 10, 20 }, Point { 14, 23 }));
}

TEST(Paint, HatchLinesRunAtTheirAngleAndSpacing)
{
    struct Case {
        char const* style;
        float stroke_width;
        float gap;
        std::vector<float> angles;
    };
    // The gap is four stroke widths but not less than 4: widths 2 and 3 give 8 and 12, and 0.5
    // gives 4 instead of 2. The two angles of a cross-hatch lie 1.57 rad apart, about a right
    // angle.
    Case const cases[] = {
        { "hachure", 2, 8, { -0.715f } },
        { "hachure", 0.5f, 4, { -0.715f } },
        { "zigzag", 3, 12, { -0.715f } },
        { "cross-hatch", 2, 8, { -0.715f, 0.855f } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.style + std::to_string(c.stroke_width));
        Element element = shape(Kind::Rectangle, 0, 0, 100, 50);
        element.background_color = "#ffc9c9";
        element.fill_style = c.style;
        element.stroke_width = c.stroke_width;
        std::vector<Prim> const prims = painted(element);
        // Hatching comes before the outline; the outline is the last stroke.
        ASSERT_GE(prims.size(), 2u);
        // The index runs on across the angles, so the second set of lines starts where the first
        // one ended.
        size_t index = 0;
        for (float angle : c.angles) {
            float const cos_a = std::cos(angle);
            float const sin_a = std::sin(angle);
            std::optional<float> last_offset;
            size_t lines = 0;
            for (; index + 1 < prims.size(); ++index) {
                Prim::Stroke const hatch = stroke_at(prims, index);
                ASSERT_EQ(hatch.path.size(), 2u);
                Point const a = hatch.path[0];
                Point const b = hatch.path[1];
                // Along the direction only: a line of the other set ends this one.
                float const across = -(b.x - a.x) * sin_a + (b.y - a.y) * cos_a;
                // Leaving by break skips the increment, so this same stroke is looked at again as
                // the first line of the next angle.
                if (std::abs(across) > 1e-3f)
                    break;
                // The signed distance of the line from the origin, measured at right angles to the
                // hatching. Neighbours must differ by exactly one gap, in rising order.
                float const offset = -a.x * sin_a + a.y * cos_a;
                // The first line of a set has no neighbour to be measured against.
                if (last_offset) {
                    EXPECT_NEAR(offset - *last_offset, c.gap, 1e-3);
                }
                last_offset = offset;
                ++lines;
                EXPECT_EQ(hatch.color, "#ffc9c9");
                // Half the stroke width, but at least 1: widths 0.5 and 2 both give 1, and 3 gives
                // 1.5.
                EXPECT_EQ(hatch.line_width, std::max(c.stroke_width * 0.5f, 1.0f));
                EXPECT_EQ(hatch.dash, std::nullopt);
            }
            // The loop above would accept an empty set, so a least number of lines is asked for.
            EXPECT_GT(lines, 3u);
        }
        // Only the outline may be left over. A stroke at some other angle would have stopped the
        // loop early.
        EXPECT_EQ(index, prims.size() - 1);
    }

    // Rough hatch lines are hand lines of three points.
    Element rough = shape(Kind::Rectangle, 0, 0, 100, 50, 1);
    rough.background_color = "#ffc9c9";
    rough.fill_style = "hachure";
    std::vector<Prim> const prims = painted(rough);
    // The last two strokes are the rough outline, which has more points, so the loop stops before
    // them.
    for (size_t i = 0; i + 2 < prims.size(); ++i)
        EXPECT_EQ(stroke_at(prims, i).path.size(), 3u);
}

TEST(Paint, HatchingStaysBoundedForHugeShapes)
{
    // Coordinates this close to the largest float overflow to infinity as soon as two of them are
    // added. Painting still has to finish with a bounded list.
    Element huge = linear(Kind::Line, { { 0, 0 }, { 3e38f, 0 }, { 3e38f, 3e38f }, { 0, 0 } });
    huge.background_color = "#ffc9c9";
    huge.fill_style = "cross-hatch";
    huge.x = 0;
    huge.y = 0;
    // Far out, adding the gap no longer moves the scan line.
    Element far = shape(Kind::Rectangle, 1e30f, 1e30f, 1e9f, 1e9f);
    // Neighbouring floats near 1e30 are about 7.6e22 apart, so a step of a few units is lost in
    // rounding. A loop that merely waits to pass the far edge would not end.
    far.background_color = "#ffc9c9";
    far.fill_style = "hachure";
    for (Element const& element : { huge, far }) {
        std::vector<Prim> const prims = painted(element);
        // Room for two sets of at most 4001 hatch lines, and two primitives besides.
        EXPECT_LE(prims.size(), 2 * 4001 + 2);
    }
}

TEST(Paint, ArrowheadsSitAtTheirEndsWithTheirSize)
{
    struct Case {
        std::vector<Point> points;
        float stroke_width;
        float size;
        float start_size;
    };
    // The size depends on the length of the end segment and on the stroke width. Long segments fit
    // 12 plus three stroke widths: 18 at width 2 and 13.5 at width 0.5. The segment of 20 gets 12,
    // and the one of 5 gets 6, more than its own length. In the last case the ends differ, since
    // one segment is 5 long and the other 500.
    Case const cases[] = {
        { { { 0, 0 }, { 5, 0 } }, 2, 6, 6 },
        { { { 0, 0 }, { 100, 0 } }, 2, 18, 18 },
        { { { 0, 0 }, { 0, 20 } }, 2, 12, 12 },
        { { { 0, 0 }, { 100, 0 } }, 0.5f, 13.5f, 13.5f },
        // The end segments count, not the whole arrow.
        { { { 0, 0 }, { 500, 0 }, { 505, 0 } }, 2, 6, 18 },
    };
    for (Case const& c : cases) {
        Element arrow = linear(Kind::Arrow, c.points);
        arrow.stroke_width = c.stroke_width;
        // Different heads at the two ends show which primitive belongs to which: the chevron for
        // the end is at index 1, the bar for the start at index 2.
        arrow.end_arrowhead = "arrow";
        arrow.start_arrowhead = "bar";
        arrow.stroke_style = "dashed";
        std::vector<Prim> const prims = painted(arrow);
        ASSERT_EQ(prims.size(), 3u);
        // The tips are worked out in drawing coordinates, because the points are relative to the
        // arrow's place.
        Point const last { arrow.x + c.points.back().x, arrow.y + c.points.back().y };
        Point const first { arrow.x + c.points.front().x, arrow.y + c.points.front().y };
        Prim::Stroke const chevron = stroke_at(prims, 1);
        ASSERT_EQ(chevron.path.size(), 3u);
        // The middle point is the tip and must match exactly, so that the head touches the line
        // without a gap.
        EXPECT_EQ(chevron.path[1], last);
        // Both arms are as long as the size. The factor used for the opening below is sin 0.45, so
        // at size 18 the arm ends lie about 15.66 apart.
        EXPECT_NEAR(distance(chevron.path[0], last), c.size, 1e-3);
        EXPECT_NEAR(distance(chevron.path[2], last), c.size, 1e-3);
        // The two arms open 0.45 rad either side of the line.
        EXPECT_NEAR(distance(chevron.path[0], chevron.path[2]), 2 * c.size * 0.43496552f, 1e-3);
        // The chevron takes over the dash of the line.
        EXPECT_TRUE(chevron.dash.has_value());
        Prim::Stroke const bar = stroke_at(prims, 2);
        ASSERT_EQ(bar.path.size(), 2u);
        EXPECT_NEAR(distance(bar.path[0], bar.path[1]), c.start_size, 1e-3);
        // The bar is centred on the first point: the middle of its two ends has to fall there.
        EXPECT_NEAR((bar.path[0].x + bar.path[1].x) / 2, first.x, 1e-3);
        EXPECT_NEAR((bar.path[0].y + bar.path[1].y) / 2, first.y, 1e-3);
    }
}

TEST(Paint, TextLinesAndAnchors)
{
    struct Case {
        char const* text;
        char const* align;
        std::vector<std::string> lines;
        float anchor_x;
    };
    // Lines end at "\n", and a "\r" just before it is dropped, while a lone "\r" stays in the
    // text. A final newline opens no further line, so "\n" is one empty line and the empty text
    // has none. The anchor is the left edge at 10, the centre at 10 + 50 = 60 or the right edge at
    // 10 + 100 = 110.
    Case const cases[] = {
        { "a\r\nb\n", "right", { "a", "b" }, 110 },
        { "a\n\nb", "center", { "a", "", "b" }, 60 },
        { "a\rb", "left", { "a\rb" }, 10 },
        { "\n", "justify", { "" }, 10 },
        { "", "left", {}, 10 },
    };
    for (Case const& c : cases) {
        Element text = shape(Kind::Text, 10, 20, 100, 40);
        text.text = c.text;
        text.text_align = c.align;
        text.font_family = 3;
        text.font_size = 16;
        text.stroke_color = "#e03131";
        std::vector<Prim> const prims = painted(text);
        // Even the empty text gives one primitive, with an empty list of lines.
        ASSERT_EQ(prims.size(), 1u);
        Prim::Text const& shown = std::get<Prim::Text>(prims[0].value);
        EXPECT_EQ(shown.lines, c.lines) << c.text;
        EXPECT_EQ(shown.anchor, (Point { c.anchor_x, 20 })) << c.align;
        // The alignment is passed on as it came: "justify" is anchored like "left" but keeps its
        // name.
        EXPECT_EQ(shown.align, c.align);
        EXPECT_EQ(shown.size, 16);
        EXPECT_EQ(shown.family, 3u);
        EXPECT_EQ(shown.color, "#e03131");
    }
}

TEST(Paint, TurnsWhatItAppendedAboutTheBoxCentre)
{
    // This stands for what an earlier element painted. Turning must touch the primitives appended
    // by the current call alone, not those already in the list.
    Prim const before { Prim::Fill { { { 1, 1 }, { 2, 2 }, { 3, 1 } }, "#000", 1 } };
    Element rect = shape(Kind::Rectangle, 0, 0, 100, 50);
    rect.angle = std::numbers::pi_v<float> / 2;
    std::vector<Prim> prims { before };
    excalidraw::paint(rect, prims);
    ASSERT_EQ(prims.size(), 2u);
    EXPECT_EQ(prims[0], before);
    // A quarter turn about the centre (50, 25) takes (x, y) to (75 - y, x - 25), so the corner (0,
    // 0) lands on (75, -25).
    Point const expected[] = { { 75, -25 }, { 75, 75 }, { 25, 75 }, { 25, -25 }, { 75, -25 } };
    std::vector<Point> const path = stroke_at(prims, 1).path;
    ASSERT_EQ(path.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(path[i].x, expected[i].x, 1e-4) << i;
        EXPECT_NEAR(path[i].y, expected[i].y, 1e-4) << i;
    }

    Element text = shape(Kind::Text, 0, 0, 100, 50);
    text.text = "x";
    // Half a turn takes the anchor from the top left corner to the opposite one, (100, 50).
    text.angle = std::numbers::pi_v<float>;
    Point const anchor = std::get<Prim::Text>(painted(text).at(0).value).anchor;
    EXPECT_NEAR(anchor.x, 100, 1e-4);
    EXPECT_NEAR(anchor.y, 50, 1e-4);

    Element image = shape(Kind::Image, 10, 20, 30, 40);
    image.angle = std::numbers::pi_v<float> / 2;
    image.opacity = 50;
    image.extra["fileId"] = "abc";
    Prim::Image const place = std::get<Prim::Image>(painted(image).at(0).value);
    // Unlike the points of a stroke, the rectangle of an image is left unturned: it still runs
    // from (10, 20) to (40, 60).
    EXPECT_EQ(place.rect, (excalidraw::Box { 10, 20, 40, 60 }));
    EXPECT_EQ(place.file_id, "abc");
    EXPECT_EQ(place.alpha, 0.5f);
    // A file id that is no string counts as empty, and the image is painted all the same.
    image.extra["fileId"] = 5;
    EXPECT_EQ(std::get<Prim::Image>(painted(image).at(0).value).file_id, "");
}

TEST(DarkColor, MapsHexColoursAndKeepsTheRest)
{
    // Three digits stand for doubled ones, so #abc equals #aabbcc, and the case of the digits
    // doesn't matter. The last two digits of an eight-digit colour are dropped from the result.
    // Text that isn't a hex colour comes back unchanged, such as a name, a wrong number of digits,
    // a digit that isn't hex or a missing #.
    std::pair<char const*, char const*> const cases[] = {
        { "#1e1e1e", "#d3d3d3" },
        { "#000000", "#ededed" },
        { "#ffffff", "#121212" },
        { "#e03131", "#ff6969" },
        { "#1971c2", "#5ea9ef" },
        { "#1e1e1e80", "#d3d3d3" },
        { "#abc", "#435260" },
        { "#AABBCC", "#435260" },
        { "", "" },
        { "transparent", "transparent" },
        { "red", "red" },
        { "#12345", "#12345" },
        { "#ggg", "#ggg" },
        { "1e1e1e", "1e1e1e" },
    };
    for (auto const& [color, dark] : cases)
        EXPECT_EQ(excalidraw::dark_color(color), dark) << color;
    EXPECT_EQ(excalidraw::dark_color("#abc"), excalidraw::dark_color("#aabbcc"));
}

// Keeps the bytes it is given instead of hashing them, so two looks compare equal only if the same
// bytes were fed in the same order, and a hash collision can't hide a difference.
class RecordingHasher final : public excalidraw::LookHasher {
public:
    void write(void const* data, size_t size) override
    {
        auto const* bytes = static_cast<char const*>(data);
        // The size is passed along because the data may contain zero bytes.
        m_bytes.append(bytes, size);
    }
    std::string const& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

std::string look_bytes(Element const& element)
{
    RecordingHasher hasher;
    excalidraw::hash_look(element, hasher);
    return hasher.bytes();
}

TEST(HashLook, FeedsWhatShowsAndNothingElse)
{
    // The base has text, a container, a group and a start arrowhead set, so that changing or
    // clearing one of them makes a real difference.
    Element base = linear(Kind::Arrow, { { 0, 0 }, { 30, 40 } }, 1);
    base.id = "base";
    base.text = "t";
    base.start_arrowhead = "bar";
    base.container_id = "box";
    base.group_ids = { "g1" };
    base.extra["fileId"] = "f";
    base.extra["link"] = "https://example.org";

    using Change = void (*)(Element&);
    // These fields don't alter how this arrow is painted, so they must leave the bytes as they
    // were. Feeding one of them in would change the hash for no visible reason.
    std::pair<char const*, Change> const same[] = {
        { "groups",
            [](Element& e) {
                e.group_ids = { "g2", "g3" };
            } },
        { "locked", [](Element& e) { e.locked = true; } },
        { "kept key", [](Element& e) { e.extra["link"] = "elsewhere"; } },
        { "file id", [](Element& e) { e.extra["fileId"] = "other"; } },
    };
    // Each change is made to a fresh copy, so one case can't cover up another.
    for (auto const& [name, change] : same) {
        Element changed = base;
        change(changed);
        EXPECT_EQ(look_bytes(changed), look_bytes(base)) << name;
    }

    // One entry moves the "t" from the text to the front of the alignment. Joined, both versions
    // read "tleft", so the bytes differ only if the boundary between the two fields is fed in as
    // well.
    std::pair<char const*, Change> const different[] = {
        { "id", [](Element& e) { e.id = "other"; } },
        { "kind", [](Element& e) { e.kind = Kind::Line; } },
        { "other kind", [](Element& e) { e.kind = Kind::from_type("frame"); } },
        { "x", [](Element& e) { e.x = 1; } },
        { "y", [](Element& e) { e.y = 1; } },
        { "width", [](Element& e) { e.width = 1; } },
        { "height", [](Element& e) { e.height = 1; } },
        { "angle", [](Element& e) { e.angle = 1; } },
        { "stroke width", [](Element& e) { e.stroke_width = 1; } },
        { "roughness", [](Element& e) { e.roughness = 2; } },
        { "opacity", [](Element& e) { e.opacity = 50; } },
        { "font size", [](Element& e) { e.font_size = 1; } },
        { "point", [](Element& e) { e.points[1].y = 41; } },
        { "point added",
            [](Element& e) {
                e.points.push_back({ 1, 1 });
            } },
        { "stroke colour", [](Element& e) { e.stroke_color = "#000"; } },
        { "background", [](Element& e) { e.background_color = "#000"; } },
        { "fill style", [](Element& e) { e.fill_style = "hachure"; } },
        { "stroke style", [](Element& e) { e.stroke_style = "dashed"; } },
        { "text", [](Element& e) { e.text = "u"; } },
        { "text moved between fields", [](Element& e) { e.text = "", e.text_align = "tleft"; } },
        { "align", [](Element& e) { e.text_align = "right"; } },
        { "seed", [](Element& e) { e.seed = 8; } },
        { "rounded", [](Element& e) { e.rounded = true; } },
        { "font family", [](Element& e) { e.font_family = 3; } },
        { "deleted", [](Element& e) { e.is_deleted = true; } },
        { "start arrowhead", [](Element& e) { e.start_arrowhead.reset(); } },
        { "end arrowhead", [](Element& e) { e.end_arrowhead = "arrow"; } },
        { "container", [](Element& e) { e.container_id = "box2"; } },
        { "negative zero", [](Element& e) { e.x = -0.0f; } },
    };
    for (auto const& [name, change] : different) {
        Element changed = base;
        change(changed);
        EXPECT_NE(look_bytes(changed), look_bytes(base)) << name;
    }

    excalidraw::Xxh3Hasher first;
    excalidraw::Xxh3Hasher second;
    excalidraw::hash_look(base, first);
    excalidraw::hash_look(base, second);
    // Two separate hashers fed the same element must agree, so the result depends on the look and
    // not on the hasher object.
    EXPECT_EQ(first.finish(), second.finish());
    excalidraw::Xxh3Hasher moved;
    // The base is altered here, after the last check that relies on its old place.
    base.x = 2;
    excalidraw::hash_look(base, moved);
    EXPECT_NE(moved.finish(), first.finish());
}

} // namespace paint_tests
