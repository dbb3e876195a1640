#include "wendle_plugin/drawing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace wendle_plugin::drawing;

float const NAN_F = std::numeric_limits<float>::quiet_NaN();
std::string const BOX = "a shape is outside the icon's 16 by 16 box, or isn't numbers: ";

Part line(Point from, Point to, float width = 1.4f)
{
    return { shape::Line { from, to }, std::nullopt, width };
}

std::vector<Part> paths(std::size_t count, std::size_t points)
{
    return std::vector<Part>(count, Part { shape::Path { std::vector<Point>(points, Point { 4, 4 }), false } });
}

struct CheckCase {
    char const* what;
    std::vector<Part> parts;
    std::optional<std::string> expected;
};

std::vector<CheckCase> check_cases()
{
    std::vector<Part> too_many_points = paths(64, 8);
    std::get<shape::Path>(too_many_points[0].shape).points.push_back({ 1, 1 });
    return {
        { "no parts", {}, std::nullopt },
        { "64 parts", paths(64, 2), std::nullopt },
        { "65 parts", paths(65, 2), "an icon has 65 shapes; 64 at most" },
        { "512 points", paths(64, 8), std::nullopt },
        { "513 points", too_many_points, "an icon has 513 points; 512 at most" },
        { "the box's reach", { line({ -4, -4 }, { 20, 20 }) }, std::nullopt },
        { "beyond it", { line({ 20.5f, 0 }, { 2, 2 }) }, BOX + "Line { from: [20.5, 0.0], to: [2.0, 2.0] }" },
        { "width 0", { line({ 2, 2 }, { 14, 14 }, 0) }, std::nullopt },
        { "width 21", { line({ 2, 2 }, { 14, 14 }, 21) }, BOX + "Line { from: [2.0, 2.0], to: [14.0, 14.0] }" },
        { "a coordinate that isn't a number", { line({ NAN_F, 2 }, { 14, 14 }) },
            BOX + "Line { from: [nan, 2.0], to: [14.0, 14.0] }" },
        { "a circle's centre", { Part { shape::Circle { { 8, 30 }, 3, false } } },
            BOX + "Circle { center: [8.0, 30.0], radius: 3.0, fill: false }" },
        { "a path of one point", { Part { shape::Path { { { 1, 1 } }, true } } },
            BOX + "Path { points: [[1.0, 1.0]], closed: true }" },
        { "a polygon of two points", { Part { shape::Polygon { { { 1, 1 }, { 2.5f, 0.25f } } } } },
            BOX + "Polygon { points: [[1.0, 1.0], [2.5, 0.25]] }" },
        { "a rectangle's corner", { Part { shape::Rect { { 1, 1 }, { 9, 9 }, 20.5f, true } } },
            BOX + "Rect { min: [1.0, 1.0], max: [9.0, 9.0], corner: 20.5, fill: true }" },
        { "an arc's sweep", { Part { shape::Arc { { 8, 8 }, 4, 0.1f, std::numeric_limits<float>::infinity() } } },
            BOX + "Arc { center: [8.0, 8.0], radius: 4.0, start: 0.1, sweep: inf }" },
        { "an arc of any turn", { Part { shape::Arc { { 8, 8 }, 4, -7.5f, 40.0f } } }, std::nullopt },
        { "the first bad part is named",
            { line({ 1, 1 }, { 2, 2 }), line({ 1, 1 }, { 2, 2 }, -1), line({ 30, 1 }, { 2, 2 }) },
            BOX + "Line { from: [1.0, 1.0], to: [2.0, 2.0] }" },
    };
}

TEST(Drawing, CheckLimitsAndMessages)
{
    for (CheckCase const& c : check_cases()) {
        std::vector<std::string> before;
        for (Part const& part : c.parts)
            before.push_back(debug_text(part.shape));
        EXPECT_EQ(check(c.parts), c.expected) << c.what;
        // Checking changes nothing.
        for (std::size_t i = 0; i < c.parts.size(); ++i)
            EXPECT_EQ(debug_text(c.parts[i].shape), before[i]) << c.what;
    }
}

TEST(Drawing, MotionPoses)
{
    Motion drift { motion::Drift { { 4, 0 } }, 2.0f, 0.0f };
    Pose at_one = drift.pose(1.0);
    EXPECT_FLOAT_EQ(at_one.shift.x, 2.0f);
    EXPECT_FLOAT_EQ(at_one.alpha, 1.0f);
    Pose later = drift.pose(1.6);
    EXPECT_NEAR(later.shift.x, 3.2f, 1e-5f);
    EXPECT_NEAR(later.alpha, 0.5f, 1e-5f);

    Motion blink { motion::Blink {}, 1.0f, 0.0f };
    EXPECT_EQ(blink.pose(0.87).alpha, 1.0f);
    EXPECT_EQ(blink.pose(0.9).alpha, 0.0f);

    Motion spin { motion::Spin { { 4, 5 } }, 4.0f, 1.0f };
    EXPECT_EQ(spin.pose(0.5), Pose::rest()) << "before the delay";
    EXPECT_EQ(spin.pose(1.0), Pose::rest()) << "at its end";
    Pose quarter = spin.pose(2.0);
    EXPECT_EQ(quarter.origin, (Point { 4, 5 }));
    EXPECT_NEAR(quarter.turn, 1.5707964f, 1e-5f);

    Motion fade { motion::Fade { 0.2f }, 2.0f, 0.0f };
    EXPECT_NEAR(fade.pose(1.0).alpha, 0.2f, 1e-5f);
    Motion bob { motion::Bob { { 0, -2 } }, 2.0f, 0.0f };
    EXPECT_NEAR(bob.pose(1.0).shift.y, -2.0f, 1e-5f);
    Motion pulse { motion::Pulse { { 8, 8 }, 0.5f }, 4.0f, 0.0f };
    EXPECT_NEAR(pulse.pose(1.0).grow, 1.5f, 1e-5f);
    Motion sway { motion::Sway { { 8, 8 }, 0.5f }, 4.0f, 0.0f };
    EXPECT_NEAR(sway.pose(3.0).turn, -0.5f, 1e-5f);
}

} // namespace
