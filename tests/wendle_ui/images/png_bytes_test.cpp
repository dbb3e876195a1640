/*
 * Drives png_bytes over pictures held in an in-memory vault and on the disk, and judges the PNG
 * files it returns. Inputs are fixtures, a JPEG built here with libjpeg, or AVIF files made by
 * running avifenc. Results are checked in up to three ways: pngcheck must accept them, the size is
 * read straight from the header bytes, and the pixels are compared after decoding the result from
 * a second vault. The AVIF and pngcheck steps run command line tools, so a machine without them
 * fails these tests.
 */
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include "picture_files.hpp"
#include "support/temp_dir.hpp"
#include "wendle_ui/images/decode.hpp"
#include "wendle_ui/images/png.hpp"

namespace png_bytes_tests {

using namespace wendle_ui::images;
using namespace picture_files;

// Encodes a width by height gradient wholly in memory. Samples are one byte wide, so the gradient
// repeats every 256 pixels: x = 300 stores 44.
std::string jpeg_of(std::uint32_t width, std::uint32_t height)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    // The error manager has to be in place before jpeg_create_compress, which already reports its
    // own errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that field is set before this call.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (info.next_scanline < height) {
        for (std::uint32_t x = 0; x < width; ++x) {
            row[x * 3] = static_cast<JSAMPLE>(x);
            row[x * 3 + 1] = static_cast<JSAMPLE>(info.next_scanline);
            row[x * 3 + 2] = 90;
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The memory destination settles out and size when compression finishes, so they are read only
    // after jpeg_finish_compress. Destroying the compressor leaves the buffer to the caller, hence
    // the free below.
    std::string bytes(reinterpret_cast<char const*>(out), size);
    std::free(out);
    return bytes;
}

// Each byte is widened before its shift, so a high first byte can't run into a sign bit. The bytes
// 00 00 0F A0 give 4000. A file that is too short throws from at().
std::uint32_t big_endian(std::vector<std::uint8_t> const& bytes, std::size_t at)
{
    return (std::uint32_t { bytes.at(at) } << 24) | (std::uint32_t { bytes.at(at + 1) } << 16)
        | (std::uint32_t { bytes.at(at + 2) } << 8) | bytes.at(at + 3);
}

// A PNG opens with 8 signature bytes, then the IHDR chunk's 4 byte length and 4 byte type, so the
// width starts at byte 16 and the height at byte 20.
std::array<std::uint32_t, 2> png_size(std::vector<std::uint8_t> const& png)
{
    return { big_endian(png, 16), big_endian(png, 20) };
}

// The PNG checker of the PNG group accepts the file.
bool pngcheck_accepts(wendle_test::TempDir const& dir, std::vector<std::uint8_t> const& png)
{
    std::filesystem::path const file = dir.write("check.png", std::string(png.begin(), png.end()));
    std::string const command = "pngcheck -q " + file.string() + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// An empty string means that avifenc failed, so callers assert that the result isn't empty before
// using it.
std::string encode_avif(wendle_test::TempDir const& dir, std::string const& png, std::string const& options)
{
    std::filesystem::path const in = dir.write("in.png", png);
    std::filesystem::path const out = dir / "out.avif";
    std::string const command
        = "avifenc --jobs 1 -s 10 " + options + " " + in.string() + " " + out.string() + " > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    return read_file(out);
}

TEST(PngBytes, LosslessPicturesComeBackPixelForPixelAsNewFiles)
{
    wendle_test::TempDir dir;
    std::vector<std::pair<std::string, std::string>> files;
    for (std::string name : { "source.png", "source.bmp", "source.webp", "source.gif", "source.tif", "deep.png" })
        files.emplace_back(name, fixture(name));
    auto fs = vault_of(files);
    for (auto const& [name, bytes] : files) {
        std::optional<std::vector<std::uint8_t>> png = png_bytes(*fs, fs->root() / name);
        ASSERT_TRUE(png) << name;
        EXPECT_TRUE(pngcheck_accepts(dir, *png)) << name;
        // Decoded and written again, never copied.
        EXPECT_NE(std::string(png->begin(), png->end()), bytes) << name;
        // The new PNG goes through the same decoder as the original, so the comparison is between
        // two decoded pictures and not between file formats.
        auto again = vault_of({ { "again.png", std::string(png->begin(), png->end()) } });
        std::optional<Frame> ours = still(decode(*again, vpath("again.png")));
        std::optional<Frame> theirs = still(decode(*fs, vpath(name)));
        ASSERT_TRUE(ours && theirs) << name;
        EXPECT_EQ(ours->image.pixels, theirs->image.pixels) << name;
    }
}

TEST(PngBytes, RasterPicturesKeepTheirFullSize)
{
    wendle_test::TempDir dir;
    auto fs = vault_of({ { "big.jpg", jpeg_of(4000, 3000) } });
    std::optional<std::vector<std::uint8_t>> png = png_bytes(*fs, "/in-memory/big.jpg");
    ASSERT_TRUE(png);
    EXPECT_EQ(png_size(*png), (std::array<std::uint32_t, 2> { 4000, 3000 }));
    EXPECT_TRUE(pngcheck_accepts(dir, *png));
}

TEST(PngBytes, AvifIsToldByContentOrNameAndComesFitted)
{
    wendle_test::TempDir dir;
    std::string const big = encode_avif(dir, flat_png(4000, 3000, { 20, 40, 60, 255 }), "");
    ASSERT_FALSE(big.empty());
    std::vector<std::uint8_t> rgba;
    // Sixty-four equal RGBA pixels fill the 8 by 8 picture.
    for (int i = 0; i < 64; ++i)
        rgba.insert(rgba.end(), { 199, 100, 0, 128 });
    // Lossless keeps the stored pixels exact. With rounding to nearest, red 199 at alpha 128 is
    // stored as 100 and comes back as 199; green 100 is stored as 50 and comes back as 100.
    std::string const half = encode_avif(dir, png_of(8, 8, rgba), "--lossless --premultiply");
    ASSERT_FALSE(half.empty());
    // Names and contents disagree on purpose: picture.png holds AVIF data, while photo.avif and
    // .avif hold PNG data.
    auto fs = vault_of({ { "big.avif", big }, { "picture.png", half }, { "photo.avif", fixture("source.png") },
        { ".avif", fixture("source.png") } });

    std::optional<std::vector<std::uint8_t>> fitted = png_bytes(*fs, "/in-memory/big.avif");
    ASSERT_TRUE(fitted);
    // Both sides shrink by the same factor, 0.4, so the 4 to 3 shape is kept.
    EXPECT_EQ(png_size(*fitted), (std::array<std::uint32_t, 2> { 1600, 1200 }));
    EXPECT_TRUE(pngcheck_accepts(dir, *fitted));

    // Undoing the premultiplied pixel gives back the straight one.
    std::optional<std::vector<std::uint8_t>> straight = png_bytes(*fs, "/in-memory/picture.png");
    ASSERT_TRUE(straight);
    EXPECT_TRUE(pngcheck_accepts(dir, *straight));
    auto back = vault_of({ { "back.png", std::string(straight->begin(), straight->end()) } });
    std::optional<Frame> frame = still(decode(*back, vpath("back.png")));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->image.at(2, 2), gui::Color32::from_rgba_unmultiplied(199, 100, 0, 128));

    // The extension alone sends this PNG data down the AVIF path, where it yields nothing.
    EXPECT_FALSE(png_bytes(*fs, "/in-memory/photo.avif"));
    // A name that is only a dot and "avif" has no extension: read as PNG.
    EXPECT_TRUE(png_bytes(*fs, "/in-memory/.avif"));
    EXPECT_FALSE(png_bytes(*fs, "/in-memory/missing.png"));
}

TEST(PngBytes, APictureOutsideTheVaultIsReadFromTheDisk)
{
    wendle_test::TempDir dir;
    std::filesystem::path const outside = dir.write("elsewhere/pic.bmp", fixture("source.bmp"));
    // The vault is empty, so the picture can only come from the disk path.
    auto fs = vault_of({});
    std::optional<std::vector<std::uint8_t>> png = png_bytes(*fs, outside);
    ASSERT_TRUE(png);
    EXPECT_EQ(png_size(*png), (std::array<std::uint32_t, 2> { 40, 30 }));
}

} // namespace png_bytes_tests
