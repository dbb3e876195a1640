// The board's plane: the camera and its fit, nearest sides, resizing by each
// handle, automatic sides, the three routes, and the method a connection
// names.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "wendle_editor/board/geom.hpp"

namespace geom_tests {

using namespace wendle_editor::board::geom;

Rect box(float x, float y, float w, float h)
{
    return Rect::from_min_size({ x, y }, { w, h });
}

TEST(BoardCamera, FitsContentWithItsMarginsWithinTheZoomRange)
{
    struct Case {
        char const* name;
        Rect view;
        Rect content;
        float largest;
        float zoom;
        Pos2 centre;
    };
    Case const cases[] = {
        { "an empty content rect is shown at the largest zoom, centred on it", box(0, 0, 1000, 800), box(30, 40, 0, 0),
            1.0f, 1.0f, { 30, 40 } },
        { "a long strip is held at the smallest zoom", box(0, 0, 1000, 800), box(0, 0, 10000, 10), 1.0f, 0.1f,
            { 5000, 5 } },
        { "the tighter ratio wins", box(0, 0, 1096, 696), box(0, 0, 2000, 1000), 1.0f, 0.5f, { 1000, 500 } },
        { "a view narrower than the margins counts as 40 wide", box(0, 0, 100, 1000), box(0, 0, 400, 10), 4.0f, 0.1f,
            { 200, 5 } },
        { "never past the largest zoom", box(0, 0, 1000, 800), box(0, 0, 100, 100), 2.5f, 2.5f, { 50, 50 } },
    };
    for (Case const& c : cases) {
        Camera const camera = Camera::fit(c.view, c.content, c.largest);
        EXPECT_NEAR(camera.zoom, c.zoom, 1e-6) << c.name;
        EXPECT_EQ(camera.centre, c.centre) << c.name;
    }
    // 904 / 10000 = 0.0904 is below the floor.
    EXPECT_FLOAT_EQ(Camera::fit(box(0, 0, 1000, 800), box(0, 0, 10000, 10), 1.0f).zoom, 0.1f);
}

TEST(BoardCamera, BoardToScreenAndBackIsTheSamePoint)
{
    std::mt19937 random(126);
    std::uniform_real_distribution<float> coordinate(-5000.0f, 5000.0f);
    std::uniform_real_distribution<float> zoom(0.1f, 4.0f);
    Rect const view = box(220, 40, 1060, 760);
    for (int i = 0; i < 2000; ++i) {
        Camera const camera { { coordinate(random), coordinate(random) }, zoom(random) };
        Pos2 const board { coordinate(random), coordinate(random) };
        Pos2 const back = camera.to_board(view, camera.to_screen(view, board));
        // Relative to the size of the numbers involved.
        float const scale = std::max({ 1.0f, std::abs(board.x), std::abs(board.y) });
        ASSERT_NEAR(back.x, board.x, 1e-4 * scale) << i;
        ASSERT_NEAR(back.y, board.y, 1e-4 * scale) << i;
    }
    Camera const camera { { 100, 50 }, 0.5f };
    Rect const card = camera.card_rect(view, 100, 50, 200, 100);
    EXPECT_EQ(card.min, view.center());
    EXPECT_EQ(card.size(), (Vec2 { 100, 50 }));
}

TEST(BoardGeometry, NearestSidePrefersTopRightBottomLeftOnTies)
{
    Rect const card = box(0, 0, 100, 60);
    struct Case {
        Pos2 point;
        Side side;
    };
    Case const cases[] = {
        { { 0, 0 }, Side::Top }, // corner: Top beats Left
        { { 100, 0 }, Side::Top }, // corner: Top beats Right
        { { 100, 60 }, Side::Right }, // corner: Right beats Bottom
        { { 0, 60 }, Side::Bottom }, // corner: Bottom beats Left
        { { 3, 30 }, Side::Left },
        { { 50, 58 }, Side::Bottom },
        { { 110, 30 }, Side::Right },
        { { 50, -10 }, Side::Top },
    };
    for (Case const& c : cases)
        EXPECT_EQ(nearest_side(card, c.point), c.side) << c.point.x << "," << c.point.y;
}

TEST(BoardGeometry, EveryHandleKeepsTheMinimumWithTheOppositeEdgesFixed)
{
    using enum ResizeHandle;
    Place const start { 10, 20, 200, 100 };
    // A drag far past every minimum: each moved edge stops 60 or 40 from its
    // opposite, which never moves.
    struct Case {
        ResizeHandle handle;
        float dx;
        float dy;
        Place want;
    };
    Case const cases[] = {
        { Top, 0, 500, { 10, 80, 200, 40 } },
        { Bottom, 0, -500, { 10, 20, 200, 40 } },
        { Right, -500, 0, { 10, 20, 60, 100 } },
        { Left, 500, 0, { 150, 20, 60, 100 } },
        { TopRight, -500, 500, { 10, 80, 60, 40 } },
        { TopLeft, 500, 500, { 150, 80, 60, 40 } },
        { BottomRight, -500, -500, { 10, 20, 60, 40 } },
        { BottomLeft, 500, -500, { 150, 20, 60, 40 } },
        // An ordinary drag moves only what the handle touches.
        { Left, -30, 99, { -20, 20, 230, 100 } },
        { BottomRight, 5, 7, { 10, 20, 205, 107 } },
        { Top, 44, -10, { 10, 10, 200, 110 } },
    };
    for (Case const& c : cases)
        EXPECT_EQ(resized(start, c.handle, c.dx, c.dy), c.want) << static_cast<int>(c.handle) << " " << c.dx;
    EXPECT_EQ(static_cast<int>(TopLeft), 5) << "the handles keep their numbers";
}

TEST(BoardGeometry, AutomaticSidesFaceEachOther)
{
    Rect const left = box(0, 0, 100, 100);
    Rect const right = box(300, 0, 100, 100);
    EXPECT_EQ(automatic_side(left, right), Side::Right);
    EXPECT_EQ(automatic_side(right, left), Side::Left);
    EXPECT_EQ(automatic_side(left, box(0, 300, 100, 100)), Side::Bottom);
    EXPECT_EQ(automatic_side(left, box(0, -300, 100, 100)), Side::Top);
    EXPECT_EQ(automatic_side(left, left), Side::Top) << "equal centres";
    // A diagonal exactly along the card's shape is a tie: top or bottom.
    EXPECT_EQ(automatic_side(box(0, 0, 200, 100), box(200, 100, 200, 100)), Side::Bottom);

    EdgePath const path = edge_path(left, std::nullopt, right, std::nullopt, PathMethod::Direct, 1.0f);
    EXPECT_EQ(path.from_side, Side::Right);
    EXPECT_EQ(path.to_side, Side::Left);
    EXPECT_EQ(path.points, (std::vector<Pos2> { { 100, 50 }, { 300, 50 } }));
    EdgePath const same = edge_path(left, std::nullopt, left, std::nullopt, PathMethod::Direct, 1.0f);
    EXPECT_EQ(same.from_side, Side::Top);
    EXPECT_EQ(same.to_side, Side::Top);
}

TEST(BoardGeometry, SquareRoutesDropStraightBendsAndRoundTheRest)
{
    // Anchors on one line, 100 apart: the doubled middle bend goes, the
    // stubs merge into the line, and nothing is left to round.
    EdgePath const straight
        = edge_path(box(0, 0, 100, 100), Side::Right, box(200, 0, 100, 100), Side::Left, PathMethod::Square, 1.0f);
    EXPECT_EQ(straight.points, (std::vector<Pos2> { { 100, 50 }, { 200, 50 } }));
    // 40 apart exactly: the stubs meet in the middle.
    EdgePath const close
        = edge_path(box(0, 0, 100, 100), Side::Right, box(140, 0, 100, 100), Side::Left, PathMethod::Square, 1.0f);
    EXPECT_EQ(close.points, (std::vector<Pos2> { { 100, 50 }, { 140, 50 } }));

    // Right to Top: one bend at (stub x, stub y), rounded with radius 10.
    EdgePath const bend
        = edge_path(box(0, 0, 100, 100), Side::Right, box(300, 200, 100, 100), Side::Top, PathMethod::Square, 1.0f);
    // The stub F (120,50) lies straight on to the bend (350,50), and G
    // (350,180) to E (350,200): only the bend is left, turned in 5 points.
    ASSERT_EQ(bend.points.size(), 7u);
    EXPECT_EQ(bend.points.front(), (Pos2 { 100, 50 }));
    EXPECT_EQ(bend.points[1], (Pos2 { 340, 50 }));
    EXPECT_EQ(bend.points[3], (Pos2 { 347.5f, 52.5f }));
    EXPECT_EQ(bend.points[5], (Pos2 { 350, 60 }));
    EXPECT_EQ(bend.points.back(), (Pos2 { 350, 200 }));

    // Facing away (Right to Right): a U-turn keeps both bends.
    EdgePath const back
        = edge_path(box(0, 0, 100, 100), Side::Right, box(0, 300, 100, 100), Side::Right, PathMethod::Square, 1.0f);
    // S, F=(120,50), (120,50), (120,350), G=(120,350), E: the doubled bends
    // are skipped, F and G turn corners.
    EXPECT_EQ(back.points.size(), 2u + 2u * 5u);
    EXPECT_EQ(back.points.front(), (Pos2 { 100, 50 }));
    EXPECT_EQ(back.points.back(), (Pos2 { 100, 350 }));
    for (Pos2 const p : back.points)
        EXPECT_LE(p.x, 120.0f);

    // Backwards on one line (Right to the Left side of a card behind):
    // the stubs turn back on the line itself, and those U-turns stay.
    EdgePath const behind
        = edge_path(box(0, 0, 100, 100), Side::Right, box(-200, 0, 100, 100), Side::Left, PathMethod::Square, 1.0f);
    EXPECT_EQ(behind.points.size(), 2u + 2u * 5u);
    float reach_right = -1e9f;
    float reach_left = 1e9f;
    for (Pos2 const p : behind.points) {
        reach_right = std::max(reach_right, p.x);
        reach_left = std::min(reach_left, p.x);
        EXPECT_FLOAT_EQ(p.y, 50.0f);
    }
    // Each U-turn is rounded through the middle of its corner: 10z on
    // either side of the stub's end at 120 (and -220) meets at 115.
    EXPECT_FLOAT_EQ(reach_right, 115.0f);
    EXPECT_FLOAT_EQ(reach_left, -215.0f);
}

TEST(BoardGeometry, CurvesLeaveAtRightAnglesWithTheirSampleCount)
{
    // Anchors 10 apart at zoom 1: the offsets are held at 24, and the count
    // (24 + 10 + 24) / 8 is raised to 8, so 9 points.
    EdgePath const near
        = edge_path(box(0, 0, 100, 100), Side::Top, box(10, 0, 100, 100), Side::Top, PathMethod::Curve, 1.0f);
    ASSERT_EQ(near.points.size(), 9u);
    EXPECT_EQ(near.points.front(), (Pos2 { 50, 0 }));
    EXPECT_EQ(near.points.back(), (Pos2 { 60, 0 }));
    // With C1 = (50, -24) and C2 = (60, -24), B(1/2) = (55, -18); the first
    // step runs out along the top's normal.
    EXPECT_NEAR(near.points[4].x, 55.0f, 1e-4);
    EXPECT_NEAR(near.points[4].y, -18.0f, 1e-4);
    EXPECT_LT(near.points[1].y, 0.0f);
    EXPECT_LT(std::abs(near.points[1].x - 50.0f), std::abs(near.points[1].y));

    // Far apart: k = 0.4 × 1000 is held at 160z; 64 samples at most.
    EdgePath const far
        = edge_path(box(0, 0, 10, 10), Side::Bottom, box(0, 2000, 10, 10), Side::Top, PathMethod::Curve, 1.0f);
    EXPECT_EQ(far.points.size(), 65u);
    EdgePath const zoomed_out
        = edge_path(box(0, 0, 10, 10), Side::Bottom, box(0, 50, 10, 10), Side::Top, PathMethod::Curve, 0.1f);
    // k = 0.4 × 40 = 16, inside 2.4 .. 16: length 16 + 8 + 16 = 40 → 5, raised to 8.
    EXPECT_EQ(zoomed_out.points.size(), 9u);
}

TEST(BoardGeometry, PathMethodFromItsStyleAttribute)
{
    struct Case {
        std::optional<std::string_view> attribute;
        PathMethod method;
    };
    Case const cases[] = {
        { "direct", PathMethod::Direct },
        { "square", PathMethod::Square },
        { "a-star", PathMethod::Square },
        { "Direct", PathMethod::Curve },
        { "", PathMethod::Curve },
        { "bezier", PathMethod::Curve },
        { std::nullopt, PathMethod::Curve },
    };
    for (Case const& c : cases)
        EXPECT_EQ(path_method(c.attribute), c.method) << c.attribute.value_or("(none)");

    wendle_core::board::Edge edge = wendle_core::board::Edge::create("a", std::nullopt, "b", std::nullopt);
    EXPECT_EQ(path_method(edge), PathMethod::Curve);
    edge.set_style("pathfindingMethod", "a-star");
    EXPECT_EQ(path_method(edge), PathMethod::Square);
}

} // namespace geom_tests
