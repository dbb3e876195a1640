// What is painted under everything: the page left around strips and bars,
// the part of a picture that covers the window, the picture's fade and the
// page colour's.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "wendle_ui/backdrop.hpp"

namespace backdrop_tests {

namespace backdrop = wendle_ui::backdrop;
using gui::Rect;

Rect rect(float x0, float y0, float x1, float y1)
{
    // Corners go in as min and max, not as position and size, so rect(20, 10, 80, 40) is 60 wide
    // and 30 high.
    return Rect::from_min_max({ x0, y0 }, { x1, y1 });
}

TEST(Backdrop, WithoutLeavesTheStripsAroundTheOverlapInOrder)
{
    float const nan = std::numeric_limits<float>::quiet_NaN();
    Rect const a = rect(0, 0, 100, 50);
    struct Case {
        char const* what;
        Rect b;
        std::vector<Rect> left;
    };
    // Strips above and below take a's full width, and those at left and right only the overlap's
    // height, so no two strips share area. A NaN side falls back to a's own: NaN, 10, NaN, 40
    // becomes 0, 10, 100, 40, which leaves just the strips above and below.
    std::vector<Case> const cases {
        { "apart", rect(200, 0, 300, 50), { a } },
        { "touching at an edge", rect(100, 0, 150, 50), { a } },
        { "covering", rect(-10, -10, 110, 60), {} },
        { "in the middle: above, below, left, right", rect(20, 10, 80, 40),
            { rect(0, 0, 100, 10), rect(0, 40, 100, 50), rect(0, 10, 20, 40), rect(80, 10, 100, 40) } },
        { "across the top", rect(-5, -5, 105, 20), { rect(0, 20, 100, 50) } },
        { "at the left edge", rect(0, 0, 30, 50), { rect(30, 0, 100, 50) } },
        { "NaN sides give way to a's", rect(nan, 10, nan, 40), { rect(0, 0, 100, 10), rect(0, 40, 100, 50) } },
    };
    for (Case const& c : cases) {
        // The list starts with one unrelated rectangle because without() must append to what is
        // there. Erasing the first element afterwards leaves the strips alone to compare.
        std::vector<Rect> out { rect(1, 1, 2, 2) };
        backdrop::without(a, c.b, out);
        out.erase(out.begin());
        EXPECT_EQ(out, c.left) << c.what;
    }
}

TEST(Backdrop, APictureCoversTheAreaCentred)
{
    struct Case {
        char const* what;
        gui::Vec2 picture;
        gui::Vec2 area;
        Rect uv;
    };
    // The picture is scaled by the larger of the two side ratios. For 400 by 100 over 200 by 100
    // that is 1, so 200 of its 400 points show, centred from 0.25 to 0.75. A zero size gives the
    // whole picture instead of a division by zero.
    std::vector<Case> const cases {
        { "wider: left and right cut", { 400, 100 }, { 200, 100 }, rect(0.25f, 0, 0.75f, 1) },
        { "taller: top and bottom cut", { 100, 400 }, { 100, 200 }, rect(0, 0.25f, 1, 0.75f) },
        { "same shape", { 50, 25 }, { 200, 100 }, rect(0, 0, 1, 1) },
        { "no picture size", { 0, 100 }, { 200, 100 }, rect(0, 0, 1, 1) },
        { "no area", { 400, 100 }, { 200, 0 }, rect(0, 0, 1, 1) },
    };
    for (Case const& c : cases)
        EXPECT_EQ(backdrop::cover(c.picture, c.area), c.uv) << c.what;
}

TEST(Backdrop, TheFadeAndThePageColourKeepWithinRange)
{
    float const nan = std::numeric_limits<float>::quiet_NaN();
    // Halves round up: 0.5 gives 127.5 and so 128, and 0.3 gives 76.5 and so 77. NaN counts as
    // fully clear.
    std::vector<std::pair<float, int>> const alphas { { 0.5f, 128 }, { 1.0f, 255 }, { 1.2f, 255 }, { 0.0f, 0 },
        { -1.0f, 0 }, { nan, 0 }, { 0.3f, 77 } };
    for (auto const& [opacity, alpha] : alphas)
        EXPECT_EQ(backdrop::tint_alpha(opacity), alpha) << opacity;

    gui::Color32 const bg = gui::Color32::from_rgb(200, 100, 50);
    EXPECT_EQ(backdrop::page_fill(bg, 1.0f), bg);
    // The colour channels are premultiplied, so they shrink with the alpha: 200, 100, 50 at a half
    // is 100, 50, 25.
    EXPECT_EQ(backdrop::page_fill(bg, 0.5f), gui::Color32::from_rgba_premultiplied(100, 50, 25, 128));
    EXPECT_EQ(backdrop::page_fill(bg, -0.5f), gui::Color32::from_rgba_premultiplied(0, 0, 0, 0));
}

} // namespace backdrop_tests
