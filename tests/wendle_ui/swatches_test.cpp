/*
 * Tests how a palette is drawn from pixels: which pixels count, how clusters are ordered and
 * weighed, and when one of them becomes the accent. Most tests build a pixel list with known
 * shares, run palette() on it and compare the result. The last one goes a level lower and compares
 * sample(), colour by colour, with the same conversion done by a Python script in double
 * precision. That test needs python3 on the path.
 */
#include "wendle_ui/swatches.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>

#include "support/temp_dir.hpp"

namespace swatches_tests {

using namespace wendle_ui::swatches;
using gui::Color32;

std::vector<Color32> flat(std::size_t count, Color32 colour)
{
    return std::vector<Color32>(count, colour);
}

TEST(Swatches, NothingOpaqueEnoughGivesTheEmptyPalette)
{
    EXPECT_EQ(palette({}), Palette {});
    EXPECT_EQ(palette(flat(100, Color32::TRANSPARENT)), Palette {});
    // The channels are premultiplied, so this is a half-clear red. An alpha of 127 is still too
    // clear to count, and even a hundred such pixels leave the palette empty.
    EXPECT_EQ(palette(flat(100, Color32::from_rgba_premultiplied(60, 0, 0, 127))), Palette {});
}

TEST(Swatches, AFlatColourIsOneSwatchAndAnAccentOnlyWhenColourful)
{
    struct Case {
        char const* name;
        Color32 colour;
        bool accent;
    };
    // The accent asks for colour, not brightness: the dark blue qualifies, while a spread of 4
    // between the channels of the tinted grey is too little.
    Case const cases[] = {
        { "red", Color32::from_rgb(220, 30, 30), true },
        { "grey", Color32::from_rgb(128, 128, 128), false },
        { "barely tinted", Color32::from_rgb(130, 128, 126), false },
        { "dark blue", Color32::from_rgb(10, 20, 90), true },
    };
    for (Case const& c : cases) {
        Palette const p = palette(flat(500, c.colour));
        ASSERT_EQ(p.colors.size(), 1u) << c.name;
        EXPECT_EQ(p.colors[0].first, c.colour) << c.name;
        EXPECT_EQ(p.colors[0].second, 1.0f) << c.name;
        EXPECT_EQ(p.accent, c.accent ? std::optional(c.colour) : std::nullopt) << c.name;
    }
}

TEST(Swatches, TwoColoursComeLargestFirstWithTheirShares)
{
    Color32 const blue = Color32::from_rgb(20, 60, 200);
    Color32 const yellow = Color32::from_rgb(240, 220, 40);
    // Blue goes in first but yellow must come out first, so the order follows the share and not
    // the position. 700 of 1000 pixels gives 0.7.
    std::vector<Color32> pixels = flat(300, blue);
    std::vector<Color32> const more = flat(700, yellow);
    pixels.insert(pixels.end(), more.begin(), more.end());
    Palette const p = palette(pixels);
    ASSERT_EQ(p.colors.size(), 2u);
    EXPECT_EQ(p.colors[0], std::pair(yellow, 0.7f));
    EXPECT_EQ(p.colors[1], std::pair(blue, 0.3f));
    ASSERT_TRUE(p.accent);
}

TEST(Swatches, GreysAndSmallClustersNeverStandOut)
{
    std::vector<Color32> greys;
    for (int i = 0; i < 1000; ++i) {
        // 1000 = 3 * 256 + 232, so the greys 0 to 231 occur four times and the rest three times.
        auto const v = static_cast<std::uint8_t>(i % 256);
        greys.push_back(Color32::from_rgb(v, v, v));
    }
    Palette const grey = palette(greys);
    EXPECT_GE(grey.colors.size(), 2u);
    EXPECT_FALSE(grey.accent);

    // 1% of pure red beside a grey: a cluster of its own, but too small.
    std::vector<Color32> mostly = flat(990, Color32::from_rgb(100, 100, 100));
    // 10 of 1000 pixels is a share of 0.01. Pure red is colourful enough, so its size is what
    // keeps it from being the accent.
    std::vector<Color32> const red = flat(10, Color32::from_rgb(255, 0, 0));
    mostly.insert(mostly.end(), red.begin(), red.end());
    Palette const p = palette(mostly);
    ASSERT_EQ(p.colors.size(), 2u);
    EXPECT_EQ(p.colors[1], std::pair(Color32::from_rgb(255, 0, 0), 0.01f));
    EXPECT_FALSE(p.accent);
}

TEST(Swatches, LargePicturesAreSampledWithAStride)
{
    // Black on even positions, white on odd: sampled whole both show; with
    // every second pixel taken only black does.
    auto stripes = [](std::size_t count) {
        std::vector<Color32> pixels;
        for (std::size_t i = 0; i < count; ++i)
            pixels.push_back(i % 2 ? Color32::from_rgb(255, 255, 255) : Color32::from_rgb(0, 0, 0));
        return pixels;
    };
    // The two counts sit on either side of the switch: 8191 pixels are all sampled, and one more
    // brings in the stride of two that skips the odd positions.
    EXPECT_EQ(palette(stripes(8191)).colors.size(), 2u);
    Palette const strided = palette(stripes(8192));
    ASSERT_EQ(strided.colors.size(), 1u);
    EXPECT_EQ(strided.colors[0].first, Color32::from_rgb(0, 0, 0));
}

TEST(Swatches, SamplesAgreeWithADoublePrecisionReference)
{
    std::vector<Color32> colours;
    for (int v = 0; v < 256; ++v)
        colours.push_back(Color32::from_rgb(
            static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)));
    // The fixed seed repeats the same colours on the next run, so a failure can be reproduced.
    std::mt19937 random(122);
    for (int i = 0; i < 4096; ++i)
        colours.push_back(Color32::from_rgb(static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
            static_cast<std::uint8_t>(random())));
    wendle_test::TempDir dir;
    std::string input;
    // One colour a line, in the order of the vector. The script answers line by line in that
    // order, which is what lets the results be paired up below.
    for (Color32 c : colours)
        input += std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + "\n";
    dir.write("colours.txt", input);
    // The sRGB transfer and the published OKLab matrices, in float64.
    dir.write("reference.py", R"(import sys
def lin(s):
    c = s / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
for line in open(sys.argv[1]):
    r, g, b = (lin(int(v)) for v in line.split())
    l = (0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b) ** (1 / 3)
    m = (0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b) ** (1 / 3)
    s = (0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b) ** (1 / 3)
    L = 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s
    A = 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s
    B = 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s
    print(repr(L), repr(A), repr(B), repr(r), repr(g), repr(b))
)");
    std::string const command = "python3 " + (dir / "reference.py").string() + " " + (dir / "colours.txt").string();
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    // Reads to the end of the output before pclose, so the script can't be stuck on a full pipe or
    // lose its reader halfway.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    // A missing interpreter or an error in the script shows here as a non-zero status, before its
    // output is parsed.
    ASSERT_EQ(pclose(pipe), 0);
    std::istringstream lines(output);
    std::size_t checked = 0;
    double worst = 0.0;
    for (Color32 c : colours) {
        // Six numbers a line: the three OKLab values first, then linear red, green and blue, hence
        // the 3 + k for the linear part.
        std::array<double, 6> expected {};
        for (double& v : expected)
            ASSERT_TRUE(lines >> v);
        Sample const s = sample(c);
        for (std::size_t k = 0; k < 3; ++k) {
            worst = std::max(worst, std::abs(s.lab[k] - expected[k]));
            worst = std::max(worst, std::abs(s.lin[k] - expected[3 + k]));
        }
        ++checked;
    }
    EXPECT_EQ(checked, colours.size());
    // One bound covers the largest difference in any of the six values over all the colours.
    EXPECT_LT(worst, 1e-5);
}

} // namespace swatches_tests
