/*
 * Checks the SVG rasteriser from three sides: the pixel size worked out for a scale, the PNG made
 * from a small drawing, and inputs that give no PNG. The drawing test reads the size fields
 * straight from the PNG bytes, then writes them to a temporary file and decodes it to look at
 * single pixels.
 */
#include "wendle_ui/svg_raster.hpp"

#include <gtest/gtest.h>

#include <string>

#include "gui/png.hpp"
#include "support/temp_dir.hpp"

namespace svg_raster_tests {

namespace svg_raster = wendle_ui::svg_raster;

std::uint32_t big_endian(std::vector<std::uint8_t> const& bytes, std::size_t at)
{
    // PNG stores the high byte first, so 0, 0, 0, 200 reads as 200. at() throws if the bytes run
    // out.
    return (std::uint32_t { bytes.at(at) } << 24) | (std::uint32_t { bytes.at(at + 1) } << 16)
        | (std::uint32_t { bytes.at(at + 2) } << 8) | bytes.at(at + 3);
}

TEST(SvgRaster, TheScaleIsBoundedAndSidesRoundUp)
{
    struct Case {
        float w, h, scale;
        std::uint32_t x, y;
    };
    // The long side stops at 16384 and the other shrinks with it: 16384 / 40000 = 0.4096 and 10000
    // * 0.4096 = 4096. 10 * 0.33 = 3.3 rounds up to 4.
    Case const cases[] = {
        { 100, 50, 2.0f, 200, 100 },
        { 100, 50, 0.0f, 1, 1 },
        { 100, 50, -3.0f, 1, 1 },
        { 40000, 10000, 1.0f, 16384, 4096 },
        { 10, 10, 0.33f, 4, 4 },
        { 1, 3, 1.0f, 1, 3 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.scale);
        auto const [x, y] = svg_raster::pixel_size(c.w, c.h, c.scale);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST(SvgRaster, APngOfTheDocumentTimesTheScaleWithClearPixelsAllZero)
{
    // A red square in the left half; the right half is left clear.
    std::string const svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50">)"
                            R"(<rect x="0" y="0" width="50" height="50" fill="#ff0000"/></svg>)";
    auto png = svg_raster::to_png(svg, 2.0f);
    ASSERT_TRUE(png);
    // Eight signature bytes, four of length and four of chunk type put the width at 16 and the
    // height at 20, ending at byte 24.
    ASSERT_GE(png->size(), 24u);
    EXPECT_EQ(std::string(png->begin() + 1, png->begin() + 4), "PNG");
    EXPECT_EQ(big_endian(*png, 16), 200u);
    EXPECT_EQ(big_endian(*png, 20), 100u);

    wendle_test::TempDir dir;
    std::string const bytes(png->begin(), png->end());
    auto image = gui::png::read(dir.write("out.png", bytes));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->at(20, 50), gui::Color32::from_rgb(255, 0, 0));
    EXPECT_EQ(image->at(180, 50), gui::Color32::TRANSPARENT);
}

TEST(SvgRaster, WhatCantBeDrawnGivesNothing)
{
    std::pair<char const*, std::string> const cases[] = {
        { "not SVG", "hello" },
        { "no size", R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="10"></svg>)" },
        { "not UTF-8",
            std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><text>)") + "\xff"
                + "</text></svg>" },
    };
    for (auto const& [name, svg] : cases)
        EXPECT_FALSE(svg_raster::to_png(svg, 1.0f)) << name;
}

} // namespace svg_raster_tests
