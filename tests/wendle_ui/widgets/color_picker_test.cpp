// The colour picker: its colour conversions against an outside reference,
// and the swatch, popover and body driven by scripted input.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "pick_screen.hpp"

namespace {

using namespace pick_test;
using wendle_ui::widgets::Hsv;
using wendle_ui::widgets::to_hsv;
using wendle_ui::widgets::to_rgb;

// Python's colorsys on 1,000 random colours each way, one line per colour.
std::string colorsys_reference()
{
    char const* script = "python3 -c '\n"
                         "import colorsys, random\n"
                         "random.seed(46)\n"
                         "for _ in range(1000):\n"
                         "    r, g, b = (random.randrange(256) for _ in range(3))\n"
                         "    h, s, v = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)\n"
                         "    H, S, V = random.random(), random.random(), random.random()\n"
                         "    R, G, B = colorsys.hsv_to_rgb(H, S, V)\n"
                         "    print(r, g, b, repr(h), repr(s), repr(v), repr(H), repr(S), repr(V), R, G, B)\n"
                         "' 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(script, "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe))
            out.append(buf, n);
        pclose(pipe);
    }
    return out;
}

TEST(ColorMaths, HsvAgreesWithColorsysAndEveryByteTripleRoundTrips)
{
    std::string reference = colorsys_reference();
    if (reference.empty())
        GTEST_SKIP() << "python3 is not installed";
    std::istringstream lines(reference);
    int r, g, b, count = 0;
    double h, s, v, H, S, V, R, G, B;
    while (lines >> r >> g >> b >> h >> s >> v >> H >> S >> V >> R >> G >> B) {
        ++count;
        Hsv got = to_hsv(Color32::from_rgb(
            static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)));
        EXPECT_NEAR(got.h, h, 1e-5) << r << " " << g << " " << b;
        EXPECT_NEAR(got.s, s, 1e-5) << r << " " << g << " " << b;
        EXPECT_NEAR(got.v, v, 1e-5) << r << " " << g << " " << b;
        Color32 rgb = to_rgb({ static_cast<float>(H), static_cast<float>(S), static_cast<float>(V) });
        EXPECT_EQ(rgb.a, 255);
        double const want[] = { R * 255, G * 255, B * 255 };
        std::uint8_t const have[] = { rgb.r, rgb.g, rgb.b };
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(have[c], want[c], 0.5 + 1e-5) << H << " " << S << " " << V << " channel " << c;
    }
    EXPECT_EQ(count, 1000);

    int failures = 0;
    for (int rr = 0; rr < 256; ++rr)
        for (int gg = 0; gg < 256; ++gg)
            for (int bb = 0; bb < 256; ++bb) {
                Color32 c = Color32::from_rgb(
                    static_cast<std::uint8_t>(rr), static_cast<std::uint8_t>(gg), static_cast<std::uint8_t>(bb));
                if (to_rgb(to_hsv(c)) != c && ++failures <= 5)
                    ADD_FAILURE() << rr << " " << gg << " " << bb << " does not round-trip";
            }
    EXPECT_EQ(failures, 0);
}

TEST(ColorMaths, HueWrapsAndChannelsClamp)
{
    struct Case {
        char const* name;
        Hsv hsv;
        Color32 want;
    };
    Case const cases[] = {
        { "red", { 0, 1, 1 }, Color32::RED },
        { "a full turn is red", { 1, 1, 1 }, Color32::RED },
        { "a hair under zero", { -1e-9f, 1, 1 }, Color32::RED },
        { "minus a quarter is three quarters", { -0.25f, 1, 1 }, to_rgb({ 0.75f, 1, 1 }) },
        { "green", { 1.0f / 3, 1, 1 }, Color32::GREEN },
        { "over-bright clamps", { 0, 0, 2 }, Color32::WHITE },
        { "negative value is black", { 0, 0, -1 }, Color32::BLACK },
        { "grey", { 0.4f, 0, 0.5f }, Color32::from_gray(128) },
    };
    for (Case const& c : cases)
        EXPECT_EQ(to_rgb(c.hsv), c.want) << c.name;
    EXPECT_EQ(to_hsv(Color32::BLACK), (Hsv { 0, 0, 0 }));
    Hsv translucent = to_hsv(Color32::from_rgba_premultiplied(100, 0, 0, 128));
    EXPECT_NEAR(translucent.v, 100.0 / 255, 1e-6) << "read from the premultiplied channels";
}

} // namespace
