/*
 * Checks the curve that `through` samples across a list of points. The given points come back
 * exactly, at even steps through the output, with finite samples between them. Straight input
 * stays straight, and input too short to curve, or a sample count of zero, comes back unchanged.
 */
#include "wendle_ui/anim/path.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace path_tests {

using gui::Pos2;
using wendle_ui::anim::path::through;

TEST(AnimThrough, KeepsEveryGivenPointExactly)
{
    std::vector<Pos2> const points { { 0, 0 }, { 10, 5 }, { 10, 5 }, { 30, -7.3f }, { 31.1f, 40 } };
    for (std::size_t samples : { 1u, 4u, 16u }) {
        std::vector<Pos2> const curve = through(points, samples);
        // Every gap between neighbours gives `samples` entries and the last point closes the
        // curve: 5 points at 4 samples give 4 * 4 + 1 = 17, with point i at index 4 * i.
        ASSERT_EQ(curve.size(), (points.size() - 1) * samples + 1) << samples;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Bit for bit: callers measure the stroke from these points.
            EXPECT_EQ(curve[i * samples].x, points[i].x) << samples << " point " << i;
            EXPECT_EQ(curve[i * samples].y, points[i].y) << samples << " point " << i;
        }
        for (Pos2 const p : curve)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "a repeated point gives no NaN";
    }
}

TEST(AnimThrough, StaysOnALineAndBetweenTwoPoints)
{
    std::vector<Pos2> const two = through(std::vector<Pos2> { { 0, 0 }, { 8, 4 } }, 4);
    ASSERT_EQ(two.size(), 5u);
    for (std::size_t i = 0; i < two.size(); ++i) {
        EXPECT_NEAR(two[i].y, two[i].x / 2.0f, 1e-4f) << i;
        // x has to grow strictly, so samples neither repeat nor turn back.
        if (i > 0) {
            EXPECT_GT(two[i].x, two[i - 1].x) << i;
        }
    }
    for (Pos2 const p : through(std::vector<Pos2> { { 0, 0 }, { 3, 3 }, { 10, 10 } }, 8))
        EXPECT_NEAR(p.x, p.y, 1e-4f);
}

TEST(AnimThrough, TooFewPointsOrNoSamplesGiveThePointsBack)
{
    std::vector<Pos2> const one { { 3, 4 } };
    EXPECT_EQ(through(one, 16), one);
    EXPECT_TRUE(through(std::vector<Pos2> {}, 16).empty());
    std::vector<Pos2> const three { { 0, 0 }, { 1, 2 }, { 5, 5 } };
    EXPECT_EQ(through(three, 0), three);
}

} // namespace path_tests
