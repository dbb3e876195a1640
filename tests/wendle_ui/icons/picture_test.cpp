/*
 * Each test builds its input in memory, mostly by running a real encoder on a two-tone picture,
 * and hands the bytes to the decoder or the SVG rasteriser. The `_claiming` helpers take a small
 * genuine file and overwrite just its declared size, so the header disagrees with the pixel data
 * that follows. Raster results keep their proportions and come back unpadded, while SVG results
 * are checked as a square of 64 with transparent margins. The last test covers the step that turns
 * a decoded image into a white silhouette.
 */
#include "wendle_ui/icons/picture.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gif_lib.h>
#include <glib.h>
#include <jpeglib.h>
#include <webp/encode.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "gui/png.hpp"
#include "support/skips.hpp"
#include "support/temp_dir.hpp"
#include "wendle_ui/print.hpp"

namespace picture_tests {

using gui::Color32;
using gui::ColorImage;
using wendle_ui::icons::decode_png;
using wendle_ui::icons::rasterize_svg;

// Straight RGBA bytes of a picture whose left half is opaque red and right
// half half-transparent blue: enough to see placement and alpha survive.
std::vector<std::uint8_t> halves(std::size_t width, std::size_t height)
{
    std::vector<std::uint8_t> rgba(width * height * 4);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(y * width + x) * 4];
            // Integer division puts the odd column on the right: a width of 1 gives 0 here, so the
            // single column is blue.
            bool left = x < width / 2;
            p[0] = left ? 255 : 0;
            p[1] = 0;
            p[2] = left ? 0 : 255;
            p[3] = left ? 255 : 128;
        }
    }
    return rgba;
}

std::string png_bytes(std::size_t width, std::size_t height)
{
    std::vector<std::uint8_t> rgba = halves(width, height);
    // The bytes carry straight alpha, so they enter through the unmultiplied constructor; blue 255
    // at alpha 128 becomes premultiplied blue 128.
    auto encoded = gui::png::encode(ColorImage::from_rgba_unmultiplied(width, height, rgba.data()));
    EXPECT_TRUE(encoded);
    return std::string(encoded->begin(), encoded->end());
}

std::string jpeg_bytes(std::size_t width, std::size_t height)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    // The error manager has to be in place before jpeg_create_compress, which already reports
    // failures through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the memory itself and grows it as needed, which is why
    // std::free ends this function.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality comes after, or the
    // defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(width * 3);
    // Green and blue keep the zeros the vector starts with, so the left half is red and the right
    // half black, as JPEG has no alpha to carry.
    for (std::size_t x = 0; x < width; ++x)
        row[x * 3] = x < width / 2 ? 255 : 0;
    while (info.next_scanline < info.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    // Finishing flushes the last bytes and settles `buffer` and `size`; neither can be read before
    // this.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::string webp_bytes(std::size_t width, std::size_t height)
{
    std::vector<std::uint8_t> rgba = halves(width, height);
    std::uint8_t* output = nullptr;
    // The stride is in bytes, four to a pixel. Lossless coding lets the test compare the
    // half-transparent blue exactly.
    std::size_t size = WebPEncodeLosslessRGBA(
        rgba.data(), static_cast<int>(width), static_cast<int>(height), static_cast<int>(width * 4), &output);
    std::string out(reinterpret_cast<char*>(output), size);
    WebPFree(output);
    return out;
}

// The giflib output callback: UserData is the pointer given to EGifOpen, here the string being
// built. Returning the full length reports that everything was written.
int gif_write(GifFileType* gif, GifByteType const* bytes, int length)
{
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<char const*>(bytes), static_cast<std::size_t>(length));
    return length;
}

// Red on the left, colour index 1 (transparent) on the right.
std::string gif_bytes(int width, int height)
{
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, gif_write, &error);
    GifColorType colors[2] = { { 255, 0, 0 }, { 0, 0, 255 } };
    ColorMapObject* map = GifMakeMapObject(2, colors);
    // True selects GIF89a, the version that has the graphics control extension used for
    // transparency.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 1, 0, map);
    GraphicsControlBlock control {};
    control.TransparentColor = 1;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    // A control extension applies to the image that follows it, so it is written before the image
    // descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        row[static_cast<std::size_t>(x)] = x < width / 2 ? 0 : 1;
    for (int y = 0; y < height; ++y)
        EGifPutLine(gif, row.data(), width);
    // Closing writes the trailer into `out`, so the string is complete only now. The colour map is
    // freed separately because giflib keeps its own copy.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// Overwrites four existing bytes, most significant first, without growing the string: 100000 is
// 0x000186A0 and is stored as 00 01 86 A0.
void put_u32_be(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

// A real PNG whose header claims another size (its checksum mended to match).
std::string png_claiming(std::uint32_t width, std::uint32_t height)
{
    std::string bytes = png_bytes(4, 4);
    put_u32_be(bytes, 16, width);
    put_u32_be(bytes, 20, height);
    // The checksum covers the chunk type and its 13 bytes of data, 17 in all from offset 12, so it
    // is computed after both sizes are written. With a stale checksum the file could be refused
    // for that instead of its size.
    uLong crc = crc32(0, reinterpret_cast<Bytef const*>(bytes.data() + 12), 17);
    put_u32_be(bytes, 29, static_cast<std::uint32_t>(crc));
    return bytes;
}

// Changes the logical screen size alone, low byte first: 60000 is 0xEA60, stored as 60 EA. The
// image descriptor further on still says 4 by 4.
std::string gif_claiming(std::uint16_t width, std::uint16_t height)
{
    std::string bytes = gif_bytes(4, 4);
    bytes[6] = static_cast<char>(width & 0xff);
    bytes[7] = static_cast<char>(width >> 8);
    bytes[8] = static_cast<char>(height & 0xff);
    bytes[9] = static_cast<char>(height >> 8);
    return bytes;
}

std::string jpeg_claiming(std::uint16_t width, std::uint16_t height)
{
    std::string bytes = jpeg_bytes(8, 8);
    // Finds the baseline frame header, the kind that libjpeg's default settings write.
    std::size_t sof = bytes.find("\xff\xc0");
    EXPECT_NE(sof, std::string::npos);
    // Marker, length (2), precision (1), then height and width, big-endian.
    bytes[sof + 5] = static_cast<char>(height >> 8);
    bytes[sof + 6] = static_cast<char>(height & 0xff);
    bytes[sof + 7] = static_cast<char>(width >> 8);
    bytes[sof + 8] = static_cast<char>(width & 0xff);
    return bytes;
}

// One input with the size expected after fitting. `what` labels failures and must begin with the
// format's name, since the fitting test branches on that prefix. Refused inputs leave the sizes at
// 0.
struct SizeCase {
    char const* what;
    std::string bytes;
    std::size_t width;
    std::size_t height;
};

// The longer side becomes 64 and the other follows: 200x100 is scaled by 0.32 to 64x32, and 16x8
// is enlarged four times to the same size. For 1x300 the width would come to about 0.2, and the
// expected result holds it at 1.
TEST(RasterPictures, AreFittedIntoSixtyFourByTheirOwnFormat)
{
    SizeCase const cases[] = {
        { "png 200x100", png_bytes(200, 100), 64, 32 },
        { "png 16x16", png_bytes(16, 16), 64, 64 },
        { "png 16x8", png_bytes(16, 8), 64, 32 },
        { "png 64x64", png_bytes(64, 64), 64, 64 },
        { "png 1x300", png_bytes(1, 300), 1, 64 },
        { "jpeg 32x16", jpeg_bytes(32, 16), 64, 32 },
        { "webp 100x200", webp_bytes(100, 200), 32, 64 },
        { "gif 8x8", gif_bytes(8, 8), 64, 64 },
    };
    for (SizeCase const& c : cases) {
        std::optional<ColorImage> image = decode_png(c.bytes);
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(image->width(), c.width) << c.what;
        EXPECT_EQ(image->height(), c.height) << c.what;
        // A picture this narrow has no separate halves to sample.
        if (c.width < 8)
            continue;
        // The left half stays red and opaque; the right half keeps its alpha.
        Color32 left = image->at(c.width / 4, c.height / 2);
        // Samples sit at a quarter and three quarters of the width, away from the seam where
        // scaling and JPEG coding mix the colours. The margins of 240 and 10 allow for JPEG loss.
        EXPECT_GE(left.r, 240) << c.what;
        EXPECT_EQ(left.a, 255) << c.what;
        Color32 right = image->at(c.width * 3 / 4, c.height / 2);
        EXPECT_LE(right.r, 10) << c.what;
        // GIF's right half is the transparent index, so nothing of its blue remains. JPEG is left
        // out of the alpha checks because its right half is opaque black.
        if (std::string_view(c.what).starts_with("gif")) {
            EXPECT_EQ(right, Color32::TRANSPARENT) << c.what;
        } else if (!std::string_view(c.what).starts_with("jpeg")) {
            EXPECT_EQ(right, Color32::from_rgba_premultiplied(0, 0, 128, 128)) << c.what;
        }
    }
}

// At 64x64 no scaling is needed, so corner pixels can be compared exactly, including the rounding
// of the premultiplied blue.
TEST(RasterPictures, UnchangedAtSixtyFourAndPremultipliedByTheToolkitsRule)
{
    std::optional<ColorImage> image = decode_png(png_bytes(64, 64));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->at(0, 0), Color32::RED);
    EXPECT_EQ(image->at(63, 63), Color32::from_rgba_unmultiplied(0, 0, 255, 128));
}

TEST(RasterPictures, RefuseWhatIsNotAPictureAndHugeDeclaredSizes)
{
    // The truncated files are cut after their size fields: the PNG's signature and header take 33
    // of the 60 bytes kept, and the GIF's header and colour map 19 of 20. The 8193 x 1 case has
    // few pixels but one very long side.
    SizeCase const refused[] = {
        { "empty", "", 0, 0 },
        { "text", "hello", 0, 0 },
        { "svg", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>", 0, 0 },
        { "truncated png", png_bytes(16, 16).substr(0, 60), 0, 0 },
        { "png of 100000 x 100000", png_claiming(100000, 100000), 0, 0 },
        { "png of 8193 x 1", png_claiming(8193, 1), 0, 0 },
        { "gif of 60000 x 60000", gif_claiming(60000, 60000), 0, 0 },
        { "jpeg of 60000 x 60000", jpeg_claiming(60000, 60000), 0, 0 },
        { "truncated jpeg", jpeg_bytes(16, 16).substr(0, 200), 0, 0 },
        { "truncated gif", gif_bytes(16, 16).substr(0, 20), 0, 0 },
    };
    for (SizeCase const& c : refused)
        EXPECT_FALSE(decode_png(c.bytes)) << c.what;
}

std::string svg_200_by_100()
{
    // The rectangle covers the whole drawing, so its band is opaque everywhere; the translucent
    // circle and the slanted edge add blending and antialiasing to the comparison.
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">
  <rect width="200" height="100" fill="#2060c0"/>
  <circle cx="60" cy="50" r="40" fill="#e04020" fill-opacity="0.6"/>
  <path d="M120 10 L190 90 L120 90 Z" fill="#40c060"/>
</svg>)";
}

TEST(SvgPictures, AreFittedAndCentredLikeTheReferenceRasteriser)
{
    std::optional<ColorImage> image = rasterize_svg(svg_200_by_100());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size, (std::array<std::size_t, 2> { 64, 64 }));
    // Scaling 200x100 by 0.32 gives 64x32, and centring leaves (64 - 32) / 2 = 16 clear rows on
    // each side. The drawing thus fills rows 16 to 47, and the rows checked are those on either
    // side of both edges.
    for (std::size_t x = 0; x < 64; ++x) {
        EXPECT_EQ(image->at(x, 15), Color32::TRANSPARENT) << x;
        EXPECT_EQ(image->at(x, 16).a, 255) << x;
        EXPECT_EQ(image->at(x, 47).a, 255) << x;
        EXPECT_EQ(image->at(x, 48), Color32::TRANSPARENT) << x;
    }

    wendle_test::TempDir dir;
    std::filesystem::path svg = dir.write("wide.svg", svg_200_by_100());
    std::filesystem::path png = dir / "reference.png";
    std::string command = "rsvg-convert -w 64 -h 32 -o '" + png.string() + "' '" + svg.string() + "'";
    // Any non-zero status leads here, whether the tool is absent or its run failed.
    if (std::system(command.c_str()) != 0)
        WENDLE_MISSING("rsvg-convert", "package librsvg2-bin (scripts/setup)");
    auto reference = gui::png::read(png);
    ASSERT_TRUE(reference);
    ASSERT_EQ(reference->size, (std::array<std::size_t, 2> { 64, 32 }));
    int worst = 0;
    for (std::size_t y = 0; y < 32; ++y) {
        for (std::size_t x = 0; x < 64; ++x) {
            // The reference holds only the 32 drawn rows, so its row 0 is our row 16.
            Color32 ours = image->at(x, y + 16);
            Color32 theirs = reference->at(x, y);
            worst = std::max({ worst, std::abs(ours.r - theirs.r), std::abs(ours.g - theirs.g),
                std::abs(ours.b - theirs.b), std::abs(ours.a - theirs.a) });
        }
    }
    // One maximum over the four channels and all 2048 pixels: a single channel off by 3 fails the
    // test.
    EXPECT_LE(worst, 2);
}

std::string svg_with_image(std::string const& href)
{
    // The first raw string ends inside the attribute, just after its opening quote. `href` is
    // inserted unescaped, so it must not contain a double quote.
    return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="16" height="16">
  <image width="16" height="16" xlink:href=")"
        + href + R"("/>
</svg>)";
}

bool is_blank(ColorImage const& image)
{
    return std::all_of(image.pixels.begin(), image.pixels.end(), [](Color32 c) { return c == Color32::TRANSPARENT; });
}

TEST(SvgPictures, DrawEmbeddedPicturesButNeverReadFilesOrAddresses)
{
    wendle_test::TempDir dir;
    std::string png = png_bytes(8, 8);
    // The file really exists, so a blank result below can't be put down to a missing picture.
    std::filesystem::path file = dir.write("red.png", png);
    gchar* encoded = g_base64_encode(reinterpret_cast<guchar const*>(png.data()), png.size());
    std::string base64(encoded);
    g_free(encoded);

    std::optional<ColorImage> embedded = rasterize_svg(svg_with_image("data:image/png;base64," + base64));
    ASSERT_TRUE(embedded);
    EXPECT_FALSE(is_blank(*embedded));

    // An absolute path, a file URL, a bare name and a web address. The document has nothing else
    // to draw, so a visible pixel could only come from the reference; the drawing itself must
    // still succeed.
    for (std::string const& href : { file.string(), "file://" + file.string(), std::string("red.png"),
             std::string("http://127.0.0.1:9/red.png") }) {
        std::optional<ColorImage> referenced = rasterize_svg(svg_with_image(href));
        ASSERT_TRUE(referenced) << href;
        EXPECT_TRUE(is_blank(*referenced)) << href;
    }
}

TEST(SvgPictures, RefuseCompressedDamagedOrSizelessDocuments)
{
    // These must give no image at all, rather than a blank one. They cover bytes that aren't valid
    // UTF-8, an unfinished element, and sizes that are zero, negative or absent.
    std::string const refused[] = {
        "",
        "\x1f\x8b\x08\x00 compressed",
        "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>\xff</svg>",
        "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect",
        "<svg xmlns='http://www.w3.org/2000/svg' width='0' height='10'/>",
        "<svg xmlns='http://www.w3.org/2000/svg' width='-4' height='10'/>",
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 0 10'/>",
        "<svg xmlns='http://www.w3.org/2000/svg'/>",
        "not svg at all",
    };
    for (std::string const& bytes : refused)
        EXPECT_FALSE(rasterize_svg(bytes)) << bytes;
    // A view box alone sizes the drawing.
    EXPECT_TRUE(rasterize_svg("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 12'/>"));
}

TEST(Silhouettes, KeepEachPixelsAlphaInWhite)
{
    // One pixel each for opaque, half-transparent and clear. In premultiplied form white at alpha
    // 128 is 128 in all four channels, so the mask copies alpha into the colours and drops the
    // hue.
    ColorImage image(3, 1);
    image.at(0, 0) = Color32::RED;
    image.at(1, 0) = Color32::from_rgba_unmultiplied(0, 255, 0, 128);
    image.at(2, 0) = Color32::TRANSPARENT;
    wendle_ui::icons::mask(image);
    EXPECT_EQ(image.at(0, 0), Color32::WHITE);
    EXPECT_EQ(image.at(1, 0), Color32::from_rgba_premultiplied(128, 128, 128, 128));
    EXPECT_EQ(image.at(2, 0), Color32::TRANSPARENT);
}

} // namespace picture_tests
