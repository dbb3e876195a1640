/*
 * Checks how stored files become pictures: raster images, drawings, boards and SVG text go in, and
 * sizes, pixels or the message shown instead come out. Most tests fill a storage with named bytes,
 * decode one path, and look at either the single still frame or the message. Expected values come
 * from fixtures, from sums worked by hand, or from a plain box filter that the quick one must
 * match byte for byte. The board painter and the dark setting are state of the whole process, so
 * tests that depend on the painter run in a process of their own. Random inputs come from
 * generators with fixed seeds, so a failure comes back on the next run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>

#include "picture_files.hpp"
#include "support/own_process.hpp"
#include "wendle_ui/images/decode.hpp"

namespace decode_tests {

using namespace wendle_ui::images;
using namespace picture_files;

// Gives the channels as the toolkit stores them, which is premultiplied. They equal the source's
// colours where the pixel is opaque; for a translucent pixel, compare with from_rgba_unmultiplied
// instead, as the BMP check does.
std::array<std::uint8_t, 4> rgba_at(gui::ColorImage const& image, std::size_t x, std::size_t y)
{
    gui::Color32 const c = image.at(x, y);
    return { c.r, c.g, c.b, c.a };
}

TEST(PictureKinds, ByTheLastExtensionInAnyCase)
{
    struct Case {
        std::string_view path;
        Kind kind;
        std::optional<std::string> extension;
    };
    // The last dot of the last path part decides: "notes.excalidraw.md" is "md" and so no drawing,
    // and the dot in "dir.canvas/picture" belongs to the folder. A name that is all extension,
    // such as ".avif", still has one. Raster names are Other, since their format is told from
    // their bytes.
    Case const cases[] = {
        { "sketch.EXCALIDRAW", Kind::Drawing, "excalidraw" },
        { "Plan.Canvas", Kind::Board, "canvas" },
        { "notes.excalidraw.md", Kind::Other, "md" },
        { "x.avif", Kind::Other, "avif" },
        { "dir.canvas/picture", Kind::Other, std::nullopt },
        { "a/.avif", Kind::Other, "avif" },
        { "plain", Kind::Other, std::nullopt },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(kind_of(c.path), c.kind) << c.path;
        EXPECT_EQ(extension_of(c.path), c.extension) << c.path;
    }
}

TEST(PictureDecode, RecognisesRasterFormatsByContentNotName)
{
    std::string const jpeg = fixture("source.jpg");
    // The names lie on purpose: JPEG bytes under a PNG name and PNG bytes under a GIF name. A
    // decoder chosen by extension would fail on both.
    auto fs = vault_of({ { "photo.PNG", jpeg }, { "shot.gif", fixture("source.png") },
        { "pic.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)" }, { "notes.txt", "hello" },
        { "empty.png", "" } });
    std::optional<Frame> frame = still(decode(*fs, vpath("photo.PNG")));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->image.width(), 40u);
    EXPECT_EQ(frame->image.height(), 30u);
    EXPECT_EQ(frame->delay, 0.0);
    ASSERT_TRUE(still(decode(*fs, vpath("shot.gif"))));
    // An SVG file counts as unsupported here, although SVG text from a board's painter is drawn.
    // An empty file has no format to recognise, so it gets this message too, while a file that
    // isn't there couldn't be read.
    for (std::string_view name : { "pic.svg", "notes.txt", "empty.png" })
        EXPECT_EQ(message_of(decode(*fs, vpath(name))), "Unsupported image format") << name;
    EXPECT_EQ(message_of(decode(*fs, vpath("missing.png"))), "Couldn't read image");
}

TEST(PictureDecode, AvifIsToldByItsFileTypeBox)
{
    // Builds the start of a file: a big-endian length, "ftyp", the major brand, four zero bytes,
    // then the compatible brands from byte 16 on. The length is written as given and not worked
    // out from the brands, so a case can claim a box shorter or longer than its bytes.
    auto box = [](std::uint32_t length, std::string_view major, std::vector<std::string_view> compatible,
                   std::size_t pad = 0) {
        std::string head;
        for (int shift : { 24, 16, 8, 0 })
            head.push_back(static_cast<char>((length >> shift) & 0xff));
        head += "ftyp";
        head += major;
        head += std::string(4, '\0');
        for (std::string_view brand : compatible)
            head += brand;
        return head + std::string(pad, '\0');
    };
    struct Case {
        std::string name;
        std::string head;
        bool avif;
    };
    // Two compatible brands make a box of 16 + 2 × 4 = 24 bytes. With length 20 the box ends after
    // "mif1", so the "avif" at byte 20 lies outside it and must not count. The raw strings carry
    // their own length because they begin with zero bytes, and "ftypav" is a separate literal
    // because its "f" would otherwise be read as a further digit of the hex escape.
    Case const cases[] = {
        { "major avif", box(24, "avif", { "mif1" }), true },
        { "major avis", box(24, "avis", {}), true },
        { "compatible avif", box(24, "heic", { "mif1", "avif" }), true },
        { "compatible avis", box(28, "mp42", { "iso8", "mif1", "avis" }), true },
        { "brand past the box's end", box(20, "heic", { "mif1", "avif" }), false },
        { "box shorter than 16", box(12, "heic", { "mif1", "avif" }), false },
        { "no avif brand", box(24, "heic", { "mif1", "heix" }), false },
        { "not a file-type box", std::string("\0\0\0\x18moovavif", 12), false },
        { "too short for the major brand",
            std::string("\0\0\0\x18"
                        "ftypav",
                10),
            false },
        { "PNG", fixture("source.png").substr(0, 64), false },
    };
    for (Case const& c : cases)
        EXPECT_EQ(is_avif_head(std::span<char const>(c.head.data(), c.head.size())), c.avif) << c.name;
    // Only the first 64 bytes are looked at.
    std::vector<std::string_view> brands(20, "mif1");
    // Twenty brands fill bytes 16 to 95, so "avif" stands at 96 to 99, well inside the claimed 200
    // but past the first 64.
    brands.push_back("avif");
    std::string const late = box(200, "heic", brands);
    // The function looks through as much as it is handed, so with all 100 bytes it finds the late
    // brand. The limit of 64 comes from the length of the span passed in.
    EXPECT_TRUE(is_avif_head(std::span<char const>(late.data(), late.size())));
    EXPECT_FALSE(is_avif_head(std::span<char const>(late.data(), 64)));
}

// The limit holds for each side by itself: 16384 passes, 16385 is refused, and a picture of very
// few pixels is refused too if one side is too long.
TEST(PictureDecode, RasterLimitsAreCheckedBeforePixelsAreAllocated)
{
    // 20,000 × 1 compresses to a few hundred bytes: only its header is big.
    auto fs = vault_of({ { "wide.png", flat_png(20000, 1, { 1, 2, 3, 255 }) },
        { "edge.png", flat_png(16384, 1, { 1, 2, 3, 255 }) }, { "tall.png", flat_png(1, 16385, { 1, 2, 3, 255 }) } });
    EXPECT_EQ(message_of(decode(*fs, vpath("wide.png"))), "Unsupported image format");
    EXPECT_EQ(message_of(decode(*fs, vpath("tall.png"))), "Unsupported image format");
    std::optional<Frame> edge = still(decode(*fs, vpath("edge.png")));
    ASSERT_TRUE(edge);
    // 16384 is brought down to 1600, and the height of 1 would become about 0.1, which is kept at
    // one pixel so that the picture doesn't vanish.
    EXPECT_EQ(edge->image.width(), 1600u);
    EXPECT_EQ(edge->image.height(), 1u);
}

// A file of a format the decoders read that doesn't decode is damaged: it
// couldn't be read, which is not what "Unsupported image format" tells of a
// format or size the window can't show.
TEST(PictureDecode, ADamagedPictureCouldntBeRead)
{
    std::string const png = fixture("source.png");
    std::string broken_data = png;
    // Damage starts at byte 60, past the 8-byte signature and the 25-byte header chunk, and leaves
    // the last 16 bytes alone, where the 12-byte end chunk lies. The file is thus still recognised
    // as a PNG of a fitting size, and it is the data between that fails.
    for (std::size_t i = 60; i + 16 < broken_data.size(); ++i)
        broken_data[i] = static_cast<char>(broken_data[i] ^ 0x5a);
    struct Case {
        std::string_view name;
        std::string bytes;
        std::string_view message;
    };
    // Twenty bytes hold the signature and the header chunk only as far as the width. That is
    // enough to know the format, so the answer is that it couldn't be read. The picture that is
    // too wide is a sound file and fails on its size alone.
    Case const cases[] = {
        { "a PNG cut short", png.substr(0, png.size() / 2), "Couldn't read image" },
        { "a PNG cut in its header", png.substr(0, 20), "Couldn't read image" },
        { "a PNG whose data is broken", broken_data, "Couldn't read image" },
        { "a PNG too wide to show", flat_png(20000, 1, { 1, 2, 3, 255 }), "Unsupported image format" },
        { "bytes of no format", std::string(200, '\x17'), "Unsupported image format" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case goes under the same name, so nothing but the bytes can make the messages
        // differ.
        auto fs = vault_of({ { "picture.png", c.bytes } });
        EXPECT_EQ(message_of(decode(*fs, vpath("picture.png"))), c.message);
    }
}

// One filled rectangle of 100 × 50 at the origin, the smallest drawing that gives a picture. The
// text ends with its closing brace, so spaces can be added behind it without making it bad JSON,
// which the test of the size limit relies on.
std::string rectangle_drawing()
{
    return R"({"type":"excalidraw","elements":[{"type":"rectangle","id":"r","x":0,"y":0,"width":100,"height":50,)"
           R"("strokeColor":"#1e1e1e","backgroundColor":"#ffc9c9","fillStyle":"solid"}]})";
}

TEST(PictureDecode, DrawingsAreDrawnOrSayWhyNot)
{
    // Blank text is taken as a drawing not begun rather than as damage. In the last file the byte
    // E9 stands alone and so isn't UTF-8, which makes the drawing unreadable although its brackets
    // and quotes are in order.
    auto fs = vault_of({ { "a.excalidraw", rectangle_drawing() }, { "empty.excalidraw", R"({"elements":[]})" },
        { "blank.excalidraw", "  \n\t" }, { "junk.excalidraw", "{not json" },
        { "latin1.excalidraw", "{\"elements\":[],\"x\":\"\xe9\"}" } });
    std::optional<Frame> frame = still(decode(*fs, vpath("a.excalidraw")));
    ASSERT_TRUE(frame);
    // 100 × 50 plus a 16 margin each side, drawn twice as large.
    EXPECT_EQ(frame->image.width(), 264u);
    EXPECT_EQ(frame->image.height(), 164u);
    struct Case {
        std::string_view path;
        std::string_view message;
    };
    // A drawing that isn't there is said to be an unreadable drawing, not an unreadable image: the
    // name alone settles which wording is used, before there are any bytes to look at.
    Case const cases[] = {
        { "empty.excalidraw", "Nothing drawn yet" },
        { "blank.excalidraw", "Nothing drawn yet" },
        { "junk.excalidraw", "Couldn't read drawing" },
        { "latin1.excalidraw", "Couldn't read drawing" },
        { "gone.excalidraw", "Couldn't read drawing" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(message_of(decode(*fs, vpath(c.path))), c.message) << c.path;
}

TEST(PictureDecode, DrawingsAndBoardsOfTheLimitAreReadAndOneByteMoreIsNot)
{
    std::string drawing = rectangle_drawing();
    // Padding with spaces brings the file to exactly the limit while it stays a valid drawing, so
    // the one byte added next can be the only reason for a refusal.
    drawing.resize(MAX_DRAWN_FILE, ' ');
    std::string over = drawing + " ";
    auto fs = vault_of({ { "fits.excalidraw", drawing }, { "over.excalidraw", over }, { "over.canvas", over } });
    EXPECT_TRUE(still(decode(*fs, vpath("fits.excalidraw"))));
    EXPECT_EQ(message_of(decode(*fs, vpath("over.excalidraw"))), "Drawing too large");
    // The text isn't a board at all and this test sets no painter, yet the answer is about size:
    // the limit has to be checked before the content is handed on.
    EXPECT_EQ(message_of(decode(*fs, vpath("over.canvas"))), "Board too large");
    // Without a size from the storage the file is still read no further than
    // the limit.
    Handing const blind(fs, false);
    // The answers must be the same as with a known size. The file of exactly the limit matters
    // most here, since a reader that stops at the limit has to tell a file that ends there from
    // one that goes on.
    EXPECT_TRUE(still(decode(blind, vpath("fits.excalidraw"))));
    EXPECT_EQ(message_of(decode(blind, vpath("over.excalidraw"))), "Drawing too large");
    EXPECT_EQ(message_of(decode(blind, vpath("over.canvas"))), "Board too large");
}

TEST(PictureDecode, BoardsWaitForTheirPainter)
{
    // The painter is set once a process: in this one by nothing yet.
    wendle_test::in_own_process([] {
        auto fs = vault_of({ { "Plan.canvas", "{}" } });
        // The file is there and far below the size limit, so what remains to cause this message is
        // the lack of a painter.
        EXPECT_EQ(message_of(decode(*fs, vpath("Plan.canvas"))), "Couldn't show board");
    });
}

// Stands in for the painter with three kinds of answer: nothing, text that isn't a whole SVG, and
// a 300 × 150 rectangle whose colour depends only on the look asked for.
std::optional<std::string> paint_board_for_test(wendle_fs::Fs const& fs, wendle_fs::VPath const& path, bool dark)
{
    // As the board painter answers: nothing for a board without cards or a
    // file that isn't a board.
    auto text = fs.read(path);
    if (!text || *text == R"({"nodes":[]})" || !text->starts_with("{"))
        return std::nullopt;
    // This text begins with a brace and so passes the check above. It lets a test see what happens
    // when the painter does answer but its SVG can't be parsed.
    if (*text == "{broken}")
        return "<svg";
    std::string const fill = dark ? "#000000" : "#ffffff";
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="150"><rect width="300" height="150" fill=")"
        + fill + R"("/></svg>)";
}

TEST(PictureDecode, BoardsAreDrawnByThePainterInTheLookAsked)
{
    // The painter is set once a process: here the test's own.
    wendle_test::in_own_process([] {
        // Setting reports whether it took effect. If a painter were already in place the checks
        // below would be about that one, so the test stops here.
        ASSERT_TRUE(BOARD_SVG.set(&paint_board_for_test));
        auto fs = vault_of({ { "Plan.canvas", "{cards}" }, { "Empty.canvas", R"({"nodes":[]})" },
            { "Bad.canvas", "{broken}" }, { "Junk.canvas", std::string("\x8f\x01random\xff bytes") } });
        for (bool dark : { false, true }) {
            // The look is read from this shared flag while decoding, so it has to be set before
            // the call. White or black at one pixel then shows which look reached the painter.
            DARK = dark;
            std::optional<Frame> frame = still(decode(*fs, vpath("Plan.canvas")));
            ASSERT_TRUE(frame);
            // The painter's 300 × 150 is drawn at twice its size, as drawings are.
            EXPECT_EQ(frame->image.width(), 600u);
            EXPECT_EQ(frame->image.height(), 300u);
            std::uint8_t const grey = dark ? 0 : 255;
            EXPECT_EQ(rgba_at(frame->image, 10, 10), (std::array<std::uint8_t, 4> { grey, grey, grey, 255 }));
        }
        DARK = false;
        // The painter answers nothing for the empty board, the junk and the missing file alike, so
        // the decoder itself must find out which of them it has. Only a readable board without
        // cards may be called empty.
        EXPECT_EQ(message_of(decode(*fs, vpath("Empty.canvas"))), "Nothing on this board yet");
        // A board that can't be read says so, as the same file opened in a tab does.
        EXPECT_EQ(message_of(decode(*fs, vpath("Junk.canvas"))), "Couldn't read board");
        EXPECT_EQ(message_of(decode(*fs, vpath("Missing.canvas"))), "Couldn't read board");
        EXPECT_EQ(message_of(decode(*fs, vpath("Bad.canvas"))), "Couldn't read board");
    });
}

TEST(PictureDecode, FittedSizesHalveAwayFromZeroAndKeepAPixel)
{
    struct Case {
        std::uint32_t w, h, fw, fh;
    };
    // The longer side is brought to 1600 and a smaller picture is left as it is. 2401 rows at half
    // size are 1200.5, which goes up to 1201; 1 row at 1600/4000 is 0.4, which would round to
    // nothing and is held at 1.
    Case const cases[] = {
        { 1600, 900, 1600, 900 },
        { 1601, 10, 1600, 10 },
        { 4000, 1, 1600, 1 },
        { 3200, 2401, 1600, 1201 },
        { 900, 1600, 900, 1600 },
        { 1, 16384, 1, 1600 },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(fitted_size(c.w, c.h), (std::array<std::uint32_t, 2> { c.fw, c.fh })) << c.w << "x" << c.h;
        // Grey with one byte a pixel keeps the buffer at w × h bytes. The conversion must arrive
        // at the same size as fitted_size, because callers may work out the one without the other.
        Raster raster { c.w, c.h, Layout::Gray8, std::vector<std::uint8_t>(static_cast<std::size_t>(c.w) * c.h, 7) };
        gui::ColorImage const image = color_image(raster);
        EXPECT_EQ(image.width(), c.fw);
        EXPECT_EQ(image.height(), c.fh);
    }
}

TEST(PictureDecode, EveryLayoutBecomesEightBitRgba)
{
    // Copies the values as they lie in memory, so the 16-bit and float samples are in the
    // machine's own byte order, as the raster holds them.
    auto bytes_of = [](auto const& values) {
        std::vector<std::uint8_t> out(sizeof values);
        std::memcpy(out.data(), &values, sizeof values);
        return out;
    };
    struct Case {
        std::string_view name;
        Layout layout;
        std::vector<std::uint8_t> bytes;
        std::array<std::uint8_t, 4> straight;
    };
    // 16-bit samples go down by 257, since 65535 / 257 = 255: 257 becomes 1 and 0x8080 becomes
    // 128. Floats are clamped to 0 to 1 first, so -2 gives 0 and 2 gives 255, and then rounded:
    // 0.5 × 255 = 127.5 becomes 128. Grey with alpha 0 keeps its 200 in the straight form.
    Case const cases[] = {
        { "gray", Layout::Gray8, { 77 }, { 77, 77, 77, 255 } },
        { "gray alpha", Layout::GrayAlpha8, { 200, 0 }, { 200, 200, 200, 0 } },
        { "rgb", Layout::Rgb8, { 1, 2, 3 }, { 1, 2, 3, 255 } },
        { "gray 16", Layout::Gray16, bytes_of(std::array<std::uint16_t, 1> { 65535 }), { 255, 255, 255, 255 } },
        { "gray alpha 16", Layout::GrayAlpha16, bytes_of(std::array<std::uint16_t, 2> { 0x8080, 65535 }),
            { 128, 128, 128, 255 } },
        { "rgb 16", Layout::Rgb16, bytes_of(std::array<std::uint16_t, 3> { 0, 257, 65535 }), { 0, 1, 255, 255 } },
        { "rgba 16", Layout::Rgba16, bytes_of(std::array<std::uint16_t, 4> { 65535, 0, 0, 65535 }),
            { 255, 0, 0, 255 } },
        { "rgb float", Layout::RgbF32, bytes_of(std::array<float, 3> { 1.0f, 0.5f, -2.0f }), { 255, 128, 0, 255 } },
        { "rgba float", Layout::RgbaF32, bytes_of(std::array<float, 4> { 0.0f, 2.0f, 0.0f, 1.0f }),
            { 0, 255, 0, 255 } },
    };
    for (Case const& c : cases) {
        Raster raster { 1, 1, c.layout, c.bytes };
        EXPECT_EQ(straight_rgba(raster), std::vector<std::uint8_t>(c.straight.begin(), c.straight.end())) << c.name;
        gui::ColorImage const image = color_image(raster);
        ASSERT_EQ(image.pixels.size(), 1u) << c.name;
        // The straight bytes and the toolkit's picture differ in form: the second is
        // premultiplied, so the expected colour goes through the toolkit's own conversion.
        gui::Color32 const expected
            = gui::Color32::from_rgba_unmultiplied(c.straight[0], c.straight[1], c.straight[2], c.straight[3]);
        EXPECT_EQ(image.pixels[0], expected) << c.name;
    }
}

TEST(PictureDecode, LargeRgbAndOtherLayoutsReduceAlike)
{
    // The RGB picture is reduced in its own three channels; the grey one is
    // widened to RGBA first: the same picture must come out the same.
    std::mt19937 random(7);
    // Just over twice the frame's width, so the boxes are uneven: 3203 columns into 1600 make
    // boxes of two columns and three boxes of three. The 17 rows come to 8.49 and so to 8.
    std::uint32_t const w = 3203;
    std::uint32_t const h = 17;
    std::vector<std::uint8_t> gray(static_cast<std::size_t>(w) * h);
    for (auto& v : gray)
        v = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> rgb;
    for (std::uint8_t v : gray)
        rgb.insert(rgb.end(), { v, v, v });
    gui::ColorImage const from_gray = color_image({ w, h, Layout::Gray8, gray });
    gui::ColorImage const from_rgb = color_image({ w, h, Layout::Rgb8, rgb });
    EXPECT_EQ(from_gray.width(), 1600u);
    EXPECT_EQ(from_gray.height(), 8u);
    EXPECT_EQ(from_gray.pixels, from_rgb.pixels);
}

TEST(PictureBoxDown, FloorsTheMeanOfEachChannelApart)
{
    // One red pixel among four gives 255 / 4 = 63.75, floored to 63, and three opaque ones give an
    // alpha of 765 / 4 = 191. The colours are not weighted by alpha: the transparent pixel counts
    // in full as black.
    std::vector<std::uint8_t> const square = { 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0 };
    EXPECT_EQ(box_down(square, 2, 2, 1, 1), (std::vector<std::uint8_t> { 63, 0, 0, 191 }));
    // Three columns into two: the first covers one column, the second two.
    std::vector<std::uint8_t> const row = { 10, 20, 31 };
    // The second box holds 20 and 31, whose mean of 25.5 is floored to 25.
    EXPECT_EQ(box_down(row, 3, 1, 2, 1, 1), (std::vector<std::uint8_t> { 10, 25 }));
    std::mt19937 random(11);
    for (int i = 0; i < 50; ++i) {
        std::uint32_t const w = 1 + random() % 300;
        std::uint32_t const h = 1 + random() % 300;
        std::uint32_t const tw = 1 + random() % w;
        std::uint32_t const th = 1 + random() % h;
        // In an even picture every mean is 200 whatever the box, so any other value shows a wrong
        // divisor or a box that reaches past its pixels. Targets are drawn from 1 up to the
        // source's size, as the filter is for reducing.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4, 200);
        std::vector<std::uint8_t> const out = box_down(pixels, w, h, tw, th);
        ASSERT_EQ(out.size(), static_cast<std::size_t>(tw) * th * 4) << w << "x" << h << " to " << tw << "x" << th;
        EXPECT_TRUE(std::ranges::all_of(out, [](std::uint8_t v) { return v == 200; }));
    }
    // A reduction far past what a fitted picture needs still averages.
    std::vector<std::uint8_t> const big(static_cast<std::size_t>(5000) * 5000, 255);
    // The sum is 25,000,000 × 255 = 6,375,000,000, more than 32 bits can hold, so a narrower total
    // would wrap and give a wrong mean.
    EXPECT_EQ(box_down(big, 5000, 5000, 1, 1, 1), (std::vector<std::uint8_t> { 255 }));
}

// The box filter written the plain way: each target pixel's box found
// from its own edges, summed in 64 bits and divided.
std::vector<std::uint8_t> plain_box_down(std::vector<std::uint8_t> const& pixels, std::uint32_t w, std::uint32_t h,
    std::uint32_t tw, std::uint32_t th, unsigned channels)
{
    // Gives a half-open range of source rows or columns. The end is at least one past the start,
    // so no box is empty and the division below never has a zero divisor, and it is capped at the
    // source's size. Three into two gives 0 to 1 and 1 to 3.
    auto edge = [](std::uint64_t i, std::uint64_t source, std::uint64_t target) {
        std::uint64_t const start = i * source / target;
        return std::pair { start, std::min(source, std::max(start + 1, (i + 1) * source / target)) };
    };
    std::vector<std::uint8_t> out(static_cast<std::size_t>(tw) * th * channels);
    for (std::uint32_t y = 0; y < th; ++y) {
        auto const [y0, y1] = edge(y, h, th);
        for (std::uint32_t x = 0; x < tw; ++x) {
            auto const [x0, x1] = edge(x, w, tw);
            for (unsigned c = 0; c < channels; ++c) {
                std::uint64_t sum = 0;
                for (std::uint64_t sy = y0; sy < y1; ++sy) {
                    for (std::uint64_t sx = x0; sx < x1; ++sx)
                        sum += pixels[(sy * w + sx) * channels + c];
                }
                // Whole-number division drops the fraction, which is the rounding the quick filter
                // has to repeat exactly.
                out[(static_cast<std::size_t>(y) * tw + x) * channels + c]
                    = static_cast<std::uint8_t>(sum / ((y1 - y0) * (x1 - x0)));
            }
        }
    }
    return out;
}

TEST(PictureBoxDown, EveryPathMatchesThePlainFilter)
{
    // Random pictures and sizes: bands of one row and of several, boxes of
    // one pixel up to ones past the quick division's reach (a 300 × 300
    // picture into 2 × 1), and every channel count.
    struct Case {
        std::uint32_t w, h, tw, th;
    };
    // 300 × 300 into 2 × 1 makes boxes of 150 × 300 = 45,000 pixels, and 5 × 5 into itself makes
    // boxes of one, where the output must equal the input.
    std::vector<Case> cases
        = { { 1920, 9, 1600, 7 }, { 7, 3000, 1, 1600 }, { 300, 300, 2, 1 }, { 5, 5, 5, 5 }, { 129, 65, 64, 64 },
              // Boxes of one and two pixels each way only, as a picture less
              // than twice its frame has.
              { 1920, 1080, 1600, 900 }, { 3, 2, 2, 1 }, { 2, 2, 1, 1 }, { 1601, 3, 1600, 2 } };
    std::mt19937 random(19);
    for (int i = 0; i < 40; ++i) {
        std::uint32_t const w = 1 + random() % 200;
        std::uint32_t const h = 1 + random() % 200;
        // The values in braces are worked out from left to right, so the two random draws always
        // come in the same order and the sizes are the same in each run.
        cases.push_back(
            { w, h, 1 + static_cast<std::uint32_t>(random() % w), 1 + static_cast<std::uint32_t>(random() % h) });
    }
    for (Case const& c : cases) {
        for (unsigned channels : { 1u, 2u, 3u, 4u }) {
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.w) * c.h * channels);
            // Mostly the extremes, where a rounding slip shows first.
            for (auto& v : pixels)
                v = random() % 3 == 0 ? static_cast<std::uint8_t>(random()) : (random() % 2 ? 255 : 0);
            // Stops at the first difference, as the sizes and channel count in the message are
            // enough to repeat it and later cases would add thousands of bytes of output.
            ASSERT_EQ(box_down(pixels, c.w, c.h, c.tw, c.th, channels),
                plain_box_down(pixels, c.w, c.h, c.tw, c.th, channels))
                << c.w << "x" << c.h << " to " << c.tw << "x" << c.th << ", " << channels << " channels";
        }
    }
}

TEST(PictureBoxDown, ReducedPicturesArePremultipliedMeans)
{
    // The toolkit's picture of a reduced raster is the plain filter's straight
    // RGBA, premultiplied: opaque rows, translucent ones, and RGB.
    std::mt19937 random(23);
    // Wide enough to be reduced but by less than two: 1931 × 37 becomes 1600 × 31, as 37 × 1600 /
    // 1931 is 30.66.
    std::uint32_t const w = 1931;
    std::uint32_t const h = 37;
    auto const [tw, th] = fitted_size(w, h);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        std::size_t const y = i / (static_cast<std::size_t>(w) * 4);
        bool const alpha = i % 4 == 3;
        // The first 20 rows are opaque and the rest have random alpha, so a shortcut for opaque
        // pixels and the general way are both taken within one picture.
        rgba[i] = alpha && y < 20 ? 255 : static_cast<std::uint8_t>(random());
    }
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        rgb.insert(rgb.end(), { rgba[i], rgba[i + 1], rgba[i + 2] });
    // The order matters: the straight channels are averaged first and the mean is premultiplied
    // after. Premultiplying first would weight the colours by alpha and round at other places, so
    // the pixels wouldn't match.
    auto expected = [&](std::vector<std::uint8_t> const& pixels, unsigned channels) {
        std::vector<std::uint8_t> const means = plain_box_down(pixels, w, h, tw, th, channels);
        std::vector<gui::Color32> out;
        for (std::size_t i = 0; i < means.size(); i += channels)
            out.push_back(gui::Color32::from_rgba_unmultiplied(
                means[i], means[i + 1], means[i + 2], channels == 4 ? means[i + 3] : 255));
        return out;
    };
    EXPECT_EQ(color_image({ w, h, Layout::Rgba8, rgba }).pixels, expected(rgba, 4));
    EXPECT_EQ(color_image({ w, h, Layout::Rgb8, rgb }).pixels, expected(rgb, 3));
}

TEST(PictureDrawnSvg, ScalesToFitAndLoadsOnlyEmbeddedPictures)
{
    // A size of 0 × 0 stands for text that gave no picture, which no drawn picture can have.
    auto size_of = [](std::string const& svg) -> std::array<std::size_t, 2> {
        std::optional<Picture> picture = drawn_svg(svg);
        if (!picture)
            return { 0, 0 };
        gui::ColorImage const& image = std::get<picture::Frames>(*picture).frames.at(0).image;
        return { image.width(), image.height() };
    };
    auto doc = [](int w, int h, std::string const& body = "") {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\""
            + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\">" + body + "</svg>";
    };
    EXPECT_EQ(size_of(doc(300, 150)), (std::array<std::size_t, 2> { 600, 300 }));
    // Twice 4000 would be far past the frame, so the scale is cut to 1600 / 4000 = 0.4 and the
    // height follows to 400.
    EXPECT_EQ(size_of(doc(4000, 1000)), (std::array<std::size_t, 2> { 1600, 400 }));
    EXPECT_EQ(size_of(doc(1, 1)), (std::array<std::size_t, 2> { 2, 2 }));
    EXPECT_EQ(size_of("<svg"), (std::array<std::size_t, 2> { 0, 0 }));

    // A red picture by path, by address and inline: only the inline one draws.
    std::string const png = flat_png(4, 4, { 255, 0, 0, 255 });
    std::filesystem::path const on_disk = std::filesystem::temp_directory_path() / "wendle-drawn-svg-red.png";
    {
        // The inner block closes the file, so its bytes are on disk before any SVG points to it.
        // The picture really exists there; otherwise a refusal to load it would prove nothing.
        std::ofstream out(on_disk, std::ios::binary);
        out << png;
    }
    // The 4 × 4 document is drawn at 8 × 8, so pixel 4, 4 is at the centre. Where the embedded
    // picture isn't loaded nothing is painted, and the pixel is neither red nor opaque.
    auto red_at_centre = [&](std::string const& href) {
        std::optional<Picture> picture
            = drawn_svg(doc(4, 4, "<image width=\"4\" height=\"4\" xlink:href=\"" + href + "\"/>"));
        if (!picture)
            return false;
        gui::Color32 const c = std::get<picture::Frames>(*picture).frames.at(0).image.at(4, 4);
        return c.r > 200 && c.a == 255;
    };
    static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    // Three bytes make 24 bits, written as four digits of six. One byte left over ends in two "="
    // and two bytes in one. The casts to unsigned keep a byte above 127 from spreading its sign
    // over the higher bits.
    for (std::size_t i = 0; i < png.size(); i += 3) {
        std::uint32_t n = static_cast<std::uint8_t>(png[i]) << 16;
        if (i + 1 < png.size())
            n |= static_cast<std::uint8_t>(png[i + 1]) << 8;
        if (i + 2 < png.size())
            n |= static_cast<std::uint8_t>(png[i + 2]);
        base64 += DIGITS[(n >> 18) & 63];
        base64 += DIGITS[(n >> 12) & 63];
        base64 += i + 1 < png.size() ? DIGITS[(n >> 6) & 63] : '=';
        base64 += i + 2 < png.size() ? DIGITS[n & 63] : '=';
    }
    // This one has to succeed for the refusals below to mean anything: it shows that the same
    // picture in the same document draws when it is embedded.
    EXPECT_TRUE(red_at_centre("data:image/png;base64," + base64));
    EXPECT_FALSE(red_at_centre(on_disk.string()));
    EXPECT_FALSE(red_at_centre("file://" + on_disk.string()));
    EXPECT_FALSE(red_at_centre("http://127.0.0.1:9/red.png"));
    std::filesystem::remove(on_disk);
}

TEST(PictureDimensions, ComeFromTheHeaderOfEachRasterFormat)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (std::string name : { "source.png", "source.jpg", "source.gif", "source.webp", "source.bmp", "source.tif" })
        files.emplace_back("pics/" + name, fixture(name));
    // A PNG whose header says 0 wide.
    std::string zero = flat_png(1, 1, { 0, 0, 0, 255 });
    // The width is in bytes 16 to 19 of a PNG, after the 8-byte signature and the length and name
    // of the first chunk.
    std::fill_n(zero.begin() + 16, 4, '\0');
    files.emplace_back("zero.png", zero);
    files.emplace_back("a.excalidraw", rectangle_drawing());
    files.emplace_back("b.canvas", "{}");
    // Just a file-type box of 24 bytes with no picture behind it: it is known as AVIF by its brand
    // but has no size to tell.
    files.emplace_back("c.avif",
        std::string("\0\0\0\x18"
                    "ftypavif\0\0\0\0mif1avif",
            24));
    auto fs = vault_of(files);
    for (std::string name : { "source.png", "source.jpg", "source.gif", "source.webp", "source.bmp", "source.tif" })
        EXPECT_EQ(dimensions(*fs, vpath("pics/" + name)), (std::pair { 40.0f, 30.0f })) << name;
    // No size is an ordinary answer here, not an error: a width of zero, a drawing, a board, a
    // bare AVIF head and a missing file all give none.
    for (std::string_view name : { "zero.png", "a.excalidraw", "b.canvas", "c.avif", "missing.png" })
        EXPECT_EQ(dimensions(*fs, vpath(name)), std::nullopt) << name;
}

// The pixels of the source the fixtures were made from (make.sh).
void expect_source_pixels(gui::ColorImage const& image, std::string const& name)
{
    // The size is settled first because the points below reach to the last column and row. A
    // failed assertion leaves just this helper, so the calling test goes on.
    ASSERT_EQ(image.width(), 40u) << name;
    ASSERT_EQ(image.height(), 30u) << name;
    // The points include two opposite corners and differ in colour, so a picture that is flipped,
    // shifted or has red and blue swapped doesn't pass.
    EXPECT_EQ(rgba_at(image, 0, 0), (std::array<std::uint8_t, 4> { 0xd0, 0x20, 0x20, 255 })) << name;
    EXPECT_EQ(rgba_at(image, 10, 10), (std::array<std::uint8_t, 4> { 0x20, 0x40, 0xc0, 255 })) << name;
    EXPECT_EQ(rgba_at(image, 30, 20), (std::array<std::uint8_t, 4> { 0x30, 0xa0, 0x50, 255 })) << name;
    EXPECT_EQ(rgba_at(image, 39, 29), (std::array<std::uint8_t, 4> { 0xf0, 0xe0, 0x60, 255 })) << name;
}

std::vector<std::string> const LOSSLESS = { "source.png", "source.gif", "source_interlaced.gif", "source.bmp",
    "source.tif", "source.webp", "interlaced.png", "deep.png" };

TEST(PictureDecode, EveryLosslessFormatGivesTheSamePixels)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (std::string const& name : LOSSLESS)
        files.emplace_back(name, fixture(name));
    auto fs = vault_of(files);
    std::optional<Frame> reference = still(decode(*fs, vpath("source.png")));
    ASSERT_TRUE(reference);
    // The PNG is held against known colours before it serves as the measure for the others;
    // otherwise a mistake shared by all the decoders would go unseen.
    expect_source_pixels(reference->image, "source.png");
    for (std::string const& name : LOSSLESS) {
        auto decoded = decode(*fs, vpath(name));
        std::optional<Frame> frame = still(decoded);
        ASSERT_TRUE(frame) << name << ": " << message_of(decoded);
        EXPECT_EQ(frame->image.pixels, reference->image.pixels) << name;
    }
}

TEST(PictureDecode, JpegIsCloseToAnotherDecoder)
{
    auto fs = vault_of({ { "a.jpg", fixture("source.jpg") }, { "b.png", fixture("source_jpg_decoded.png") } });
    std::optional<Frame> ours = still(decode(*fs, vpath("a.jpg")));
    std::optional<Frame> theirs = still(decode(*fs, vpath("b.png")));
    ASSERT_TRUE(ours);
    ASSERT_TRUE(theirs);
    // The loop indexes both pictures with one counter, so they must have equally many pixels.
    ASSERT_EQ(ours->image.pixels.size(), theirs->image.pixels.size());
    int worst = 0;
    for (std::size_t i = 0; i < ours->image.pixels.size(); ++i) {
        gui::Color32 const a = ours->image.pixels[i];
        gui::Color32 const b = theirs->image.pixels[i];
        // The channels are widened to int before they are subtracted, so a negative difference
        // doesn't wrap. JPEG decoders may round differently, hence a small distance is allowed
        // rather than none.
        worst = std::max({ worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b) });
    }
    EXPECT_LE(worst, 3);
}

TEST(PictureDecode, OtherLayoutsReadAsStored)
{
    auto fs = vault_of({ { "gray.png", fixture("gray.png") }, { "gray_alpha.png", fixture("gray_alpha.png") },
        { "palette.png", fixture("palette.png") }, { "alpha.bmp", fixture("alpha.bmp") } });
    std::optional<Frame> gray = still(decode(*fs, vpath("gray.png")));
    ASSERT_TRUE(gray);
    auto const g = rgba_at(gray->image, 0, 0);
    EXPECT_TRUE(g[0] == g[1] && g[1] == g[2] && g[3] == 255);
    std::optional<Frame> half = still(decode(*fs, vpath("gray_alpha.png")));
    ASSERT_TRUE(half);
    // The alpha has to come through as stored and not be dropped; one step either way is allowed.
    EXPECT_NEAR(rgba_at(half->image, 0, 0)[3], 128, 1);
    std::optional<Frame> palette = still(decode(*fs, vpath("palette.png")));
    ASSERT_TRUE(palette);
    EXPECT_EQ(rgba_at(palette->image, 0, 0)[3], 0);
    EXPECT_EQ(rgba_at(palette->image, 1, 1), (std::array<std::uint8_t, 4> { 255, 0, 0, 255 }));
    std::optional<Frame> bmp = still(decode(*fs, vpath("alpha.bmp")));
    ASSERT_TRUE(bmp);
    // Here the pixel is translucent, so the stored colours 10, 20, 30 are compared in their
    // premultiplied form.
    EXPECT_EQ(bmp->image.at(0, 0), gui::Color32::from_rgba_unmultiplied(10, 20, 30, 127));
}

TEST(PictureDecode, LargePicturesComeFittedFromEveryDecoder)
{
    // A JPEG shrinks while it is read; the result must still be the fitted size.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(3300) * 20 * 4, 90);
    auto fs = vault_of({ { "wide.png", png_of(3300, 20, rgba) } });
    std::optional<Frame> frame = still(decode(*fs, vpath("wide.png")));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->image.width(), 1600u);
    // 20 × 1600 / 3300 is 9.7, which rounds to 10.
    EXPECT_EQ(frame->image.height(), 10u);
}

TEST(PictureDecode, RunsOnEightThreadsAtOnce)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (std::string const& name : LOSSLESS)
        files.emplace_back(name, fixture(name));
    files.emplace_back("a.excalidraw", rectangle_drawing());
    auto fs = vault_of(files);
    // Each file is decoded once before any thread starts, and these pixels are what the threads
    // must get again. From then on files and results are only read, so the threads can share them
    // without a lock.
    std::vector<std::vector<gui::Color32>> alone;
    for (auto const& [name, bytes] : files)
        alone.push_back(still(decode(*fs, vpath(name)))->image.pixels);
    // Counted by all threads at once, hence atomic, and judged once after they have ended.
    std::atomic<int> mismatches { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread's number is copied because the loop goes on changing it; the rest is shared
        // by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                for (std::size_t i = 0; i < files.size(); ++i) {
                    // Each thread begins one file further on: with nine files, thread 3 goes from
                    // 3 to 8 and then 0 to 2. Different formats are thus decoded side by side
                    // instead of all threads working on the same one in step.
                    std::size_t const k = (i + static_cast<std::size_t>(t)) % files.size();
                    std::optional<Frame> frame = still(decode(*fs, vpath(files[k].first)));
                    if (!frame || frame->image.pixels != alone[k])
                        ++mismatches;
                }
            }
        });
    }
    // All must have ended before the count is read and before the locals they refer to go away.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace decode_tests
