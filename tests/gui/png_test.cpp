/*
 * Checks that images survive being written to and read from PNG files up to rounding, that bad
 * input and bad paths fail with the expected error kind, and that colours can be premultiplied by
 * their alpha and converted back.
 */
#include "gui/png.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/result_matchers.hpp"
#include "support/temp_dir.hpp"

namespace png_tests {

using gui::Color32;
using wendle_shared::ErrorKind;

TEST(Png, WritesStraightAlphaAndReadsBackPremultiplied)
{
    wendle_test::TempDir dir;
    gui::ColorImage image(3, 2);
    image.at(0, 0) = Color32::from_rgb(255, 0, 0);
    image.at(1, 0) = Color32::from_rgba_unmultiplied(0, 200, 100, 128);
    image.at(2, 0) = Color32::from_rgba_unmultiplied(250, 250, 250, 10);
    image.at(0, 1) = Color32::TRANSPARENT;
    image.at(1, 1) = Color32::from_rgba_unmultiplied(10, 20, 30, 255);
    image.at(2, 1) = Color32::from_rgba_unmultiplied(90, 60, 30, 200);
    auto path = dir.path() / "shot.png";
    ASSERT_THAT(gui::png::write(path, image), wendle_test::IsOk());
    auto back = gui::png::read(path);
    ASSERT_THAT(back, wendle_test::IsOk());
    ASSERT_EQ(back->size, image.size);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // Writing divides the colour by its alpha and reading multiplies it again, and both round,
        // so a channel may be off by one. Alpha is stored as it is and must match exactly.
        EXPECT_NEAR(back->pixels[i].r, image.pixels[i].r, 1) << i;
        EXPECT_NEAR(back->pixels[i].g, image.pixels[i].g, 1) << i;
        EXPECT_NEAR(back->pixels[i].b, image.pixels[i].b, 1) << i;
        EXPECT_EQ(back->pixels[i].a, image.pixels[i].a) << i;
    }
}

TEST(Png, BadFilesAndEmptyImagesFailClearly)
{
    wendle_test::TempDir dir;
    auto junk = dir.path() / "junk.png";
    std::ofstream(junk) << "not a png at all";
    EXPECT_THAT(gui::png::read(junk), wendle_test::FailedWithKind(ErrorKind::InvalidData));
    EXPECT_THAT(gui::png::read(dir.path() / "missing.png"), wendle_test::FailedWithKind(ErrorKind::NotFound));
    EXPECT_THAT(gui::png::write(dir.path() / "empty.png", gui::ColorImage()),
        wendle_test::FailedWithKind(ErrorKind::InvalidInput));
    // The empty image has to be refused without leaving a file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "empty.png"));
    // A missing parent directory is reported as PermissionDenied here, not as NotFound as for
    // reading a missing file.
    EXPECT_THAT(gui::png::write(dir.path() / "no" / "dir.png", gui::ColorImage(1, 1)),
        wendle_test::FailedWithKind(ErrorKind::PermissionDenied));
}

TEST(Color, PremultiplyAndBackKeepsTheColour)
{
    struct Case {
        std::uint8_t r, g, b, a;
    };
    Case cases[]
        = { { 255, 128, 0, 255 }, { 200, 100, 50, 128 }, { 255, 255, 255, 1 }, { 0, 0, 0, 0 }, { 17, 99, 201, 77 } };
    for (Case const& c : cases) {
        Color32 p = Color32::from_rgba_unmultiplied(c.r, c.g, c.b, c.a);
        EXPECT_LE(p.r, p.a);
        std::uint8_t back[4];
        p.to_unmultiplied(back);
        // One step in a premultiplied channel is worth 255 / alpha steps after converting back, so
        // alpha 128 allows 2 and alpha 77 allows 4. At alpha 0 the colour is lost and any value
        // passes.
        int tolerance = c.a == 0 ? 255 : 255 / c.a + 1;
        EXPECT_NEAR(back[0], c.r, tolerance);
        EXPECT_NEAR(back[1], c.g, tolerance);
        EXPECT_NEAR(back[2], c.b, tolerance);
        EXPECT_EQ(back[3], c.a);
    }
    // Alpha is scaled like the colours, 127.5 rounding up to 128. Factors outside 0 to 1 act like
    // the nearest end of that range.
    EXPECT_EQ(Color32::WHITE.gamma_multiply(0.5f), Color32::from_rgba_premultiplied(128, 128, 128, 128));
    EXPECT_EQ(Color32::WHITE.gamma_multiply(2.0f), Color32::WHITE);
    EXPECT_EQ(Color32::WHITE.gamma_multiply(-1.0f), Color32::TRANSPARENT);
}

} // namespace png_tests
