/*
 * Checks AVIF reading at three levels: avif::rgba over planes built by hand, avif::decode over the
 * bytes of a file, and decode over named files in a vault. For the last two, AvifFiles writes PNG
 * sources to a temporary folder, runs avifenc on them through the shell and hands back the bytes,
 * so avifenc and avifdec must be on the path. Expected pixels come from the source picture, from
 * avifdec or from libavif called directly. Some tests then patch boxes inside the encoded bytes to
 * reach cases the encoder won't produce.
 */
#include <gtest/gtest.h>

#include <avif/avif.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "picture_files.hpp"
#include "support/temp_dir.hpp"
#include "wendle_ui/images/avif.hpp"
#include "wendle_ui/images/decode.hpp"

namespace avif_tests {

using namespace wendle_ui::images;
using namespace picture_files;

// AVIF files are made here with the reference encoder, so what each holds
// (depth, layout, range, matrix, alpha) is exactly what the test names.
class AvifFiles {
public:
    /// The AVIF avifenc makes of `sources` (several: a sequence) with `options`.
    std::string encode(std::vector<std::string> const& sources, std::string const& options)
    {
        // Inputs are joined in the order of `sources`, which becomes the frame order of a
        // sequence.
        std::string inputs;
        for (std::string const& png : sources) {
            std::string const name = "in" + std::to_string(m_count++) + ".png";
            m_dir.write(name, png);
            inputs += " " + (m_dir / name).string();
        }
        // Inputs, outputs and reference files all draw on the same counter, so repeated calls on
        // one AvifFiles never overwrite an earlier file.
        std::filesystem::path const out = m_dir / ("out" + std::to_string(m_count++) + ".avif");
        std::string const command
            = "avifenc --jobs 1 -s 10 " + options + inputs + " " + out.string() + " > /dev/null 2>&1";
        // A failed run, which includes a missing avifenc, gives an empty string and its messages
        // are discarded. Callers assert that the result isn't empty so the failure shows up as the
        // encoder's and not the decoder's.
        if (std::system(command.c_str()) != 0)
            return {};
        return read_file(out);
    }
    /// The reference decoder's reading of `avif` as straight RGBA pixels.
    std::optional<std::vector<std::uint8_t>> reference(std::string const& avif)
    {
        std::string const name = "ref" + std::to_string(m_count++);
        m_dir.write(name + ".avif", avif);
        // `-d 8` makes avifdec write 8-bit samples whatever the file's depth, so its bytes can be
        // compared one for one with ours.
        std::string const command = "avifdec --jobs 1 -d 8 -u bilinear " + (m_dir / (name + ".avif")).string() + " "
            + (m_dir / (name + ".png")).string() + " > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return std::nullopt;
        // avifdec's PNG is read back through the project's own `decode`, so this reading also
        // relies on PNG decoding being right. A PNG that can't be read gives nullopt, the same as
        // a failed avifdec run.
        auto fs = vault_of({ { "ref.png", read_file(m_dir / (name + ".png")) } });
        std::optional<Frame> frame = still(decode(*fs, vpath("ref.png")));
        if (!frame)
            return std::nullopt;
        return straight(frame->image);
    }
    // Flattens the pixels into four bytes each, red, green, blue, alpha, in the order the image
    // holds them. A byte index here matches the same index in the RGBA vectors the tests build.
    static std::vector<std::uint8_t> straight(gui::ColorImage const& image)
    {
        std::vector<std::uint8_t> out;
        for (gui::Color32 c : image.pixels) {
            std::uint8_t s[4] {};
            c.to_unmultiplied(s);
            out.insert(out.end(), s, s + 4);
        }
        return out;
    }

private:
    // The encoder and decoder commands work on real paths, so their files live here and not in the
    // vault.
    wendle_test::TempDir m_dir;
    int m_count = 0;
};

// Smooth colours (so sub-sampled chroma stays close) with a few hard edges.
std::string colourful(std::uint32_t w, std::uint32_t h, std::optional<std::uint8_t> alpha = std::nullopt)
{
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // Red runs 0 to 255 across and green 0 to 255 down: at width 48, x = 24 gives 24 * 255
            // / 47 = 130. The divisors mean `w` and `h` must both be at least 2.
            rgba.push_back(static_cast<std::uint8_t>(x * 255 / (w - 1)));
            rgba.push_back(static_cast<std::uint8_t>(y * 255 / (h - 1)));
            // The hard edges: blue switches between 40 and 200 in diagonal bands 32 pixels wide.
            rgba.push_back(static_cast<std::uint8_t>((x + y) % 64 < 32 ? 40 : 200));
            rgba.push_back(alpha.value_or(255));
        }
    }
    return png_of(w, h, rgba);
}

// Decodes and records a failure with the decoder's own message. EXPECT is used because ASSERT
// can't return from a function with a result; the empty vector then fails the caller's check on
// the number of frames.
std::vector<Frame> frames_of(std::string const& avif)
{
    auto frames = avif::decode(avif);
    EXPECT_TRUE(frames) << (frames ? "" : std::string(frames.error()));
    return frames ? *frames : std::vector<Frame> {};
}

// Builds a grey picture one row high, one pixel per sample. The planes hold pointers only: above 8
// bits they point into `samples`, which must outlive the result, and at 8 bits into a buffer that
// the next 8-bit call on the same thread overwrites. Use one 8-bit result before making another.
avif::Planes one_plane(std::vector<std::uint16_t> const& samples, unsigned depth, bool full)
{
    avif::Planes p;
    p.width = static_cast<std::uint32_t>(samples.size());
    p.height = 1;
    p.depth = depth;
    p.chroma = avif::Chroma::Mono;
    p.full_range = full;
    p.matrix = 1;
    if (depth == 8) {
        // Static so the narrowed bytes are still there after the return, when the caller reads
        // them through `planes[0]`.
        static thread_local std::vector<std::uint8_t> bytes;
        bytes.assign(samples.begin(), samples.end());
        p.planes[0] = bytes.data();
        p.strides[0] = bytes.size();
    } else {
        p.planes[0] = reinterpret_cast<std::uint8_t const*>(samples.data());
        // Strides count bytes, and a deeper sample takes two: three 10-bit samples give a stride
        // of 6.
        p.strides[0] = samples.size() * 2;
    }
    return p;
}

// Limited range at 8 bits maps 16..235 to 0..255 and clamps outside it: 126 gives (126 - 16) * 255
// / 219 = 128, while 240 gives 255 and 0 gives 0. At 12 bits the limits are 16 times larger, 256
// and 3760. Full range scales by the top value, so 512 at 10 bits gives 512 * 255 / 1023 = 127.6,
// rounded to 128.
TEST(AvifRgba, MonochromeReadsItsRangeAndDepth)
{
    struct Case {
        std::string_view name;
        unsigned depth;
        bool full;
        std::vector<std::uint16_t> samples;
        // Holds one expected value per sample, since the loop below indexes both lists with the
        // same `i`.
        std::vector<std::uint8_t> grey;
    };
    Case const cases[] = {
        { "10-bit full", 10, true, { 1023, 512, 0 }, { 255, 128, 0 } },
        { "8-bit limited", 8, false, { 16, 235, 240, 0, 126 }, { 0, 255, 255, 0, 128 } },
        { "12-bit limited", 12, false, { 256, 3760, 4095 }, { 0, 255, 255 } },
        { "8-bit full", 8, true, { 0, 77, 255 }, { 0, 77, 255 } },
    };
    for (Case const& c : cases) {
        auto out = avif::rgba(one_plane(c.samples, c.depth, c.full), std::nullopt, false);
        ASSERT_TRUE(out) << c.name;
        for (std::size_t i = 0; i < c.grey.size(); ++i) {
            // Output is four bytes a pixel, so sample `i` starts at `i * 4`. With no alpha plane
            // the fourth byte must be 255.
            EXPECT_EQ(out->bytes[i * 4], c.grey[i]) << c.name << " sample " << c.samples[i];
            EXPECT_EQ(out->bytes[i * 4 + 2], c.grey[i]) << c.name;
            EXPECT_EQ(out->bytes[i * 4 + 3], 255) << c.name;
        }
    }
}

// Under the identity matrix the planes hold green, blue and red in that order, so Y 50, U 0, V 100
// must come out as 100, 50, 0.
TEST(AvifRgba, IdentityMatrixTakesEachPlaneAsAColourAndAlphaUndoesPremultiplying)
{
    std::vector<std::uint8_t> const y = { 50 };
    std::vector<std::uint8_t> const u = { 0 };
    std::vector<std::uint8_t> const v = { 100 };
    avif::Planes colour;
    colour.width = colour.height = 1;
    colour.matrix = 0;
    colour.chroma = avif::Chroma::Yuv444;
    colour.full_range = false; // identity ignores the range
    colour.planes = { y.data(), u.data(), v.data() };
    colour.strides = { 1, 1, 1 };
    auto plain = avif::rgba(colour, std::nullopt, false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->bytes, (std::vector<std::uint8_t> { 100, 50, 0, 255 }));

    std::vector<std::uint16_t> const half = { 128 };
    avif::Planes const alpha = one_plane(half, 8, true);
    // Premultiplied colour is divided by its alpha: 100 * 255 / 128 = 199.2 gives 199 and 50 * 255
    // / 128 = 99.6 gives 100. With the flag off, the same planes keep 100 and 50.
    auto premultiplied = avif::rgba(colour, alpha, true);
    ASSERT_TRUE(premultiplied);
    EXPECT_EQ(premultiplied->bytes, (std::vector<std::uint8_t> { 199, 100, 0, 128 }));
    auto straight = avif::rgba(colour, alpha, false);
    ASSERT_TRUE(straight);
    EXPECT_EQ(straight->bytes, (std::vector<std::uint8_t> { 100, 50, 0, 128 }));

    // Alpha of another size, the reserved matrix and identity over
    // sub-sampled chroma can't be read.
    std::vector<std::uint16_t> const two = { 1, 2 };
    // This call refills the 8-bit buffer that `alpha` points into, so `alpha` mustn't be used
    // after it.
    EXPECT_EQ(avif::rgba(colour, one_plane(two, 8, true), false).error(), "Couldn't read image");
    avif::Planes reserved = colour;
    reserved.matrix = 3;
    EXPECT_EQ(avif::rgba(reserved, std::nullopt, false).error(), "Couldn't read image");
    avif::Planes sub = colour;
    sub.chroma = avif::Chroma::Yuv420;
    EXPECT_EQ(avif::rgba(sub, std::nullopt, false).error(), "Couldn't read image");
}

// The encoder multiplies 199 and 100 by 128 / 255, storing about 100 and 50, and the decoder has
// to divide them back. `--lossless` keeps the stored values exact, which the equality check at the
// end needs.
TEST(AvifDecode, PremultipliedAlphaComesBackStraight)
{
    AvifFiles files;
    std::vector<std::uint8_t> const pixel = { 199, 100, 0, 128 };
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 64; ++i)
        rgba.insert(rgba.end(), pixel.begin(), pixel.end());
    std::string const avif = files.encode({ png_of(8, 8, rgba) }, "--lossless --premultiply");
    ASSERT_FALSE(avif.empty());
    std::vector<Frame> const frames = frames_of(avif);
    ASSERT_EQ(frames.size(), 1u);
    // A still picture has a delay of 0.
    EXPECT_EQ(frames[0].delay, 0.0);
    EXPECT_EQ(frames[0].image.at(3, 3), gui::Color32::from_rgba_unmultiplied(199, 100, 0, 128));
}

// Runs 17 option sets for each of three depths, 51 files in all: five matrices, two sub-sampled
// layouts and grey in both ranges, then identity once.
TEST(AvifDecode, EveryLayoutAndMatrixReadsTrue)
{
    // Full chroma is held to the source picture itself (the encoder's
    // quantizer is 0), grey ones to its luma: avifdec's fast path is off by
    // up to 14 in limited range, ours must not be. Sub-sampled pictures are
    // held to avifdec on average.
    AvifFiles files;
    std::string const source = colourful(48, 32);
    auto source_fs = vault_of({ { "s.png", source } });
    std::vector<std::uint8_t> const original = AvifFiles::straight(still(decode(*source_fs, vpath("s.png")))->image);
    // A grey picture is the source's luma (BT.601, the encoder's default).
    std::vector<std::uint8_t> luma = original;
    // Alpha bytes are left alone. The top left pixel is 0, 0, 40, so its luma is 0.114 * 40 =
    // 4.56, rounded to 5.
    for (std::size_t i = 0; i < luma.size(); i += 4) {
        double const y = 0.299 * original[i] + 0.587 * original[i + 1] + 0.114 * original[i + 2];
        luma[i] = luma[i + 1] = luma[i + 2] = static_cast<std::uint8_t>(std::lround(y));
    }
    // Names what a case is compared with, which also picks the tolerance: a limit on the worst
    // byte or, for ReferenceOnAverage, on the mean difference.
    enum class Against { Source, Luma, Reference, ReferenceOnAverage };
    struct Case {
        std::string options;
        Against against;
    };
    std::vector<Case> cases;
    for (std::string depth : { "8", "10", "12" }) {
        for (std::string range : { "full", "limited" }) {
            for (std::string matrix : { "1", "4", "5", "7", "9" })
                cases.push_back(
                    { "-d " + depth + " -r " + range + " --yuv 444 --cicp 1/13/" + matrix, Against::Source });
            for (std::string yuv : { "420", "422" })
                cases.push_back({ "-d " + depth + " -r " + range + " --yuv " + yuv + " --cicp 1/13/1",
                    Against::ReferenceOnAverage });
            cases.push_back({ "-d " + depth + " -r " + range + " --yuv 400", Against::Luma });
        }
        // Identity needs full chroma, so it's paired with 4:4:4 alone.
        cases.push_back({ "-d " + depth + " --yuv 444 --cicp 1/13/0", Against::Source });
    }
    for (Case const& c : cases) {
        std::string const avif = files.encode({ source }, "--min 0 --max 0 " + c.options);
        ASSERT_FALSE(avif.empty()) << c.options;
        std::vector<Frame> const frames = frames_of(avif);
        ASSERT_EQ(frames.size(), 1u) << c.options;
        std::vector<std::uint8_t> const ours = AvifFiles::straight(frames[0].image);
        std::vector<std::uint8_t> expected = c.against == Against::Luma ? luma : original;
        if (c.against == Against::Reference || c.against == Against::ReferenceOnAverage) {
            std::optional<std::vector<std::uint8_t>> theirs = files.reference(avif);
            ASSERT_TRUE(theirs) << c.options;
            expected = std::move(*theirs);
        }
        ASSERT_EQ(ours.size(), expected.size()) << c.options;
        int worst = 0;
        double total = 0.0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            // Both bytes are promoted to int before subtracting, so a negative difference doesn't
            // wrap.
            int const d = std::abs(ours[i] - expected[i]);
            worst = std::max(worst, d);
            total += d;
        }
        // Sub-sampled chroma is interpolated, and two decoders may differ clearly at the hard blue
        // edges. The mean over all bytes, alpha included, must stay under 1, while the other cases
        // bound the single worst byte.
        if (c.against == Against::ReferenceOnAverage)
            EXPECT_LT(total / static_cast<double>(ours.size()), 1.0) << c.options;
        else
            EXPECT_LE(worst, c.against == Against::Reference ? 2 : 3) << c.options;
    }
}

// The picture made the plain way: the whole file converted at its size by
// `avif::rgba` over libavif's planes, then reduced by the box filter.
std::optional<gui::ColorImage> converted_whole_then_reduced(std::string const& avif)
{
    avifDecoder* decoder = avifDecoderCreate();
    avifImage* image = avifImageCreateEmpty();
    // Stays empty if libavif can't read the file or the conversion fails; the decoder and image
    // are destroyed either way.
    std::optional<gui::ColorImage> picture;
    if (avifDecoderReadMemory(decoder, image, reinterpret_cast<std::uint8_t const*>(avif.data()), avif.size())
        == AVIF_RESULT_OK) {
        avif::Planes p;
        p.width = image->width;
        p.height = image->height;
        p.depth = image->depth;
        // Any layout other than 4:2:0 and 4:2:2 is taken as 4:4:4, so don't pass a grey file here.
        p.chroma = image->yuvFormat == AVIF_PIXEL_FORMAT_YUV420 ? avif::Chroma::Yuv420
            : image->yuvFormat == AVIF_PIXEL_FORMAT_YUV422      ? avif::Chroma::Yuv422
                                                                : avif::Chroma::Yuv444;
        p.full_range = image->yuvRange == AVIF_RANGE_FULL;
        p.matrix = static_cast<unsigned>(image->matrixCoefficients);
        for (std::size_t i = 0; i < 3; ++i) {
            // These point into memory owned by `image`, so the conversion has to finish before
            // avifImageDestroy below.
            p.planes[i] = image->yuvPlanes[i];
            p.strides[i] = image->yuvRowBytes[i];
        }
        if (auto whole = avif::rgba(p, std::nullopt, false))
            picture = color_image(*whole);
    }
    avifImageDestroy(image);
    avifDecoderDestroy(decoder);
    return picture;
}

// Both sides start from the same encoded file, so encoding loss cancels out and the pixels must
// match exactly, with no tolerance. A band that mishandled the chroma rows at its edge would
// differ there.
TEST(AvifDecode, PicturesReducedAsTheyAreConvertedMatchTheWholeConversion)
{
    // Under twice the frame, a picture is converted and reduced a band of
    // rows at a time; bands must not show, whatever the layout, range,
    // depth or an odd size.
    AvifFiles files;
    struct Case {
        std::uint32_t w, h;
        std::string options;
    };
    std::vector<Case> const cases = {
        { 1920, 1080, "-d 8 -r full --yuv 420" },
        { 1920, 1080, "-d 8 -r limited --yuv 420" },
        { 2001, 1203, "-d 8 -r full --yuv 420" },
        { 2001, 1203, "-d 10 -r limited --yuv 420" },
        { 1999, 77, "-d 8 -r full --yuv 422" },
        { 1700, 1650, "-d 12 -r full --yuv 444 --cicp 1/13/9" },
    };
    for (Case const& c : cases) {
        std::string const avif = files.encode({ colourful(c.w, c.h) }, c.options);
        ASSERT_FALSE(avif.empty()) << c.options;
        std::vector<Frame> const frames = frames_of(avif);
        ASSERT_EQ(frames.size(), 1u) << c.options;
        std::optional<gui::ColorImage> const expected = converted_whole_then_reduced(avif);
        ASSERT_TRUE(expected) << c.options;
        auto const [w, h] = fitted_size(c.w, c.h);
        ASSERT_EQ(frames[0].image.size, (std::array<std::size_t, 2> { w, h })) << c.options;
        EXPECT_TRUE(frames[0].image.pixels == expected->pixels) << c.w << "x" << c.h << " " << c.options;
    }
}

// One opaque grey picture. Frames of a sequence need a common size, so pass `side` when mixing it
// with larger pictures.
std::string flat(std::uint8_t grey, std::uint32_t side = 8)
{
    return flat_png(side, side, { grey, grey, grey, 255 });
}

// Every sample's duration in the time-to-sample box set to `delta`.
void set_durations(std::string& avif, std::uint32_t delta)
{
    // `find` lands on the box's type, so offsets count from there: 4 bytes of type, 4 of version
    // and flags, the entry count at +8 and the entries from +12.
    std::size_t const box = avif.find("stts");
    ASSERT_NE(box, std::string::npos);
    auto u32_at = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = v << 8 | static_cast<std::uint8_t>(avif[at + i]);
        return v;
    };
    std::uint32_t const entries = u32_at(box + 8);
    for (std::uint32_t i = 0; i < entries; ++i) {
        // Each entry is a 4-byte sample count followed by a 4-byte duration, so the duration of
        // entry 0 is at +16 and that of entry 1 at +24.
        std::size_t const at = box + 12 + i * 8 + 4;
        // Written high byte first, as the file stores it: 3000 becomes 00 00 0b b8. The length
        // doesn't change, so offsets elsewhere in the file stay valid.
        for (std::size_t k = 0; k < 4; ++k)
            avif[at + k] = static_cast<char>((delta >> (24 - 8 * k)) & 0xff);
    }
}

// A delay is the duration divided by the timescale: 3000 / 90000 is a thirtieth of a second. A
// duration of 0 must come back as 0.1 seconds.
TEST(AvifDecode, SequencesKeepTheirDelays)
{
    AvifFiles files;
    std::vector<Frame> const thirtieth
        = frames_of(files.encode({ flat(10), flat(120), flat(240) }, "-k 1 --timescale 90000 --duration 3000"));
    ASSERT_EQ(thirtieth.size(), 3u);
    for (Frame const& frame : thirtieth)
        EXPECT_DOUBLE_EQ(frame.delay, 1.0 / 30.0);
    // Guards the frame order: the last source, grey 240, must be lighter than the first, grey 10.
    EXPECT_GT(thirtieth[2].image.at(0, 0).r, thirtieth[0].image.at(0, 0).r);

    // The encoder won't write a duration of 0, so the box is changed after.
    std::string zero = files.encode({ flat(10), flat(240) }, "-k 1 --duration 7");
    set_durations(zero, 0);
    std::vector<Frame> const quick = frames_of(zero);
    ASSERT_EQ(quick.size(), 2u);
    EXPECT_EQ(quick[0].delay, 0.1);
    EXPECT_EQ(quick[1].delay, 0.1);
}

// Of 301 frames just the first may be decoded and returned, with a delay of 0 as for a still
// picture. Even indexes are grey 30 and odd ones 200, so showing the second frame by mistake would
// fail the last check.
TEST(AvifDecode, ALongSequenceShowsItsFirstFrameAfterDecodingOnlyIt)
{
    AvifFiles files;
    std::vector<std::string> sources;
    for (int i = 0; i < 301; ++i)
        sources.push_back(flat(static_cast<std::uint8_t>(i % 2 ? 200 : 30)));
    std::string const avif = files.encode(sources, "-k 1 --duration 1");
    ASSERT_FALSE(avif.empty());
    // The counter runs on across decodes, so the test measures the difference around its own call.
    std::uint64_t const before = avif::PICTURES_DECODED.load();
    std::vector<Frame> const frames = frames_of(avif);
    EXPECT_EQ(avif::PICTURES_DECODED.load() - before, 1u);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].delay, 0.0);
    EXPECT_NEAR(frames[0].image.at(0, 0).r, 30, 2);
}

// Frames either side of the damage are still readable, yet the result must be an error and not a
// shorter sequence.
TEST(AvifDecode, ABrokenSampleFailsTheWholeFile)
{
    AvifFiles files;
    // `-k 1` makes each frame a key frame, so no sample depends on another. The flat frame is 64
    // wide to match its neighbours.
    std::string avif = files.encode({ colourful(64, 64), flat(200, 64), colourful(64, 64) }, "--duration 1 -k 1");
    ASSERT_FALSE(avif.empty());
    // Shows the file is sound before it's spoiled, so the later error can come from the damage
    // alone.
    ASSERT_EQ(frames_of(avif).size(), 3u);
    // The samples lie one after another from the chunk's offset: break the
    // second.
    auto u32_at = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = v << 8 | static_cast<std::uint8_t>(avif[at + i]);
        return v;
    };
    std::size_t const sizes = avif.find("stsz");
    std::size_t const chunks = avif.find("stco");
    ASSERT_NE(sizes, std::string::npos);
    ASSERT_NE(chunks, std::string::npos);
    // The second sample is found by adding the first one's size to the chunk offset, which holds
    // only if all samples lie in one chunk.
    ASSERT_EQ(u32_at(chunks + 8), 1u);
    std::size_t const start = u32_at(chunks + 12);
    ASSERT_EQ(u32_at(sizes + 8), 0u); // sizes listed one by one
    // After the type come version and flags, a common size at +8, the sample count at +12 and then
    // the sizes, so the first is at +16 and the second at +20.
    std::size_t const first = u32_at(sizes + 16);
    std::size_t const second = u32_at(sizes + 20);
    // A temporal unit whose sequence header names a profile that doesn't
    // exist: the decoder refuses it (zeros alone would pass as padding).
    std::string broken = std::string("\x12\x00\x0a\x01\xff", 5);
    // Padded to the old sample's length so the third sample keeps its offset. With a start of 1000
    // and sizes 300 and 40, bytes 1300 to 1339 are replaced.
    broken.resize(second, '\0');
    avif.replace(start + first, second, broken);
    auto spoiled = avif::decode(avif);
    ASSERT_FALSE(spoiled);
    EXPECT_EQ(spoiled.error(), "Couldn't read image");
}

// Either sign is enough: AVIF content under a .jpg name decodes, while other content or none under
// an .avif name, in any letter case, gets the AVIF error. `dimensions` gives nothing for AVIF
// content.
TEST(AvifDecode, TheFileDecoderSendsAvifHereByContentOrName)
{
    AvifFiles files;
    std::string const avif = files.encode({ colourful(40, 20) }, "");
    ASSERT_FALSE(avif.empty());
    // A file with no primary item names no picture to show.
    std::string without_primary = avif;
    std::size_t const primary = without_primary.find("pitm");
    ASSERT_NE(primary, std::string::npos);
    // The new type has the same four-letter length, so box sizes and offsets hold, and a reader
    // skips a `free` box.
    without_primary.replace(primary, 4, "free");
    auto fs = vault_of({ { "picture.jpg", avif }, { "x.avif", fixture("source.png") }, { "y.AVIF", "" },
        { "no-primary.avif", without_primary } });
    std::optional<Frame> frame = still(decode(*fs, vpath("picture.jpg")));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->image.width(), 40u);
    EXPECT_EQ(message_of(decode(*fs, vpath("x.avif"))), "Couldn't read image");
    EXPECT_EQ(message_of(decode(*fs, vpath("y.AVIF"))), "Couldn't read image");
    EXPECT_EQ(dimensions(*fs, vpath("picture.jpg")), std::nullopt);
    EXPECT_EQ(message_of(decode(*fs, vpath("no-primary.avif"))), "Unsupported image format");
}

// Says every file is far larger than it is.
class Oversized final : public wendle_fs::Fs {
public:
    explicit Oversized(std::shared_ptr<wendle_fs::Fs> inner)
        : m_blind(std::move(inner), false)
    {
    }
    // Reading calls pass through to the wrapped files, so contents are real and `metadata` alone
    // lies about them.
    std::filesystem::path const& root() const override { return m_blind.root(); }
    bool shared() const override { return false; }
    std::optional<wendle_fs::Watched> watched() const override { return std::nullopt; }
    wendle_shared::Result<std::unique_ptr<wendle_fs::FsFile>> open(wendle_fs::VPath const& path) const override
    {
        return m_blind.open(path);
    }
    wendle_shared::Result<std::string> read(wendle_fs::VPath const& path) const override { return m_blind.read(path); }
    wendle_shared::Result<void> write(wendle_fs::VPath const&, std::string_view) override { return refuse(); }
    wendle_shared::Result<void> create_new(wendle_fs::VPath const&, std::string_view) override { return refuse(); }
    wendle_shared::Result<void> append(wendle_fs::VPath const&, std::string_view) override { return refuse(); }
    wendle_shared::Result<std::vector<wendle_fs::DirEntry>> read_dir(
        std::optional<wendle_fs::VPath> const& folder) const override
    {
        return m_blind.read_dir(folder);
    }
    wendle_shared::Result<wendle_fs::Metadata> metadata(wendle_fs::VPath const&) const override
    {
        wendle_fs::Metadata meta;
        // One byte over the limit, for any path, without looking the file up.
        meta.size = MAX_AVIF_FILE + 1;
        return meta;
    }
    wendle_shared::Result<void> create_dir(wendle_fs::VPath const&) override { return refuse(); }
    wendle_shared::Result<void> create_dir_all(wendle_fs::VPath const&) override { return refuse(); }
    wendle_shared::Result<void> rename(wendle_fs::VPath const&, wendle_fs::VPath const&) override { return refuse(); }
    wendle_shared::Result<void> remove(wendle_fs::VPath const&) override { return refuse(); }
    // No path on disk is offered, so a caller can't use one to get round the size reported above.
    std::optional<std::filesystem::path> real_path(wendle_fs::VPath const&) const override { return std::nullopt; }

private:
    // Shared answer of the calls that would change something: a permission error, with the wrapped
    // files untouched.
    static wendle_shared::Result<void> refuse()
    {
        return wendle_shared::fail(wendle_shared::ErrorKind::PermissionDenied, "read only");
    }
    Handing m_blind;
};

TEST(AvifDecode, LargeAvifFilesAreRefusedBeforeTheyAreRead)
{
    AvifFiles files;
    std::string const avif = files.encode({ flat(50) }, "");
    auto fs = vault_of({ { "a.avif", avif }, { "b.png", fixture("source.png") } });
    Oversized const big(fs);
    // The real file is a tiny 8 by 8 picture, so this message can come only from the size that
    // `metadata` reports.
    EXPECT_EQ(message_of(decode(big, vpath("a.avif"))), "Image too large");
    // Other raster files are read through the buffer and have no such limit.
    EXPECT_TRUE(still(decode(big, vpath("b.png"))));
}

} // namespace avif_tests
