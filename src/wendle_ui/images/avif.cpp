#include "wendle_ui/images/avif.hpp"

#include <avif/avif.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace wendle_ui::images::avif {

namespace {

    constexpr std::string_view COULDNT_READ = "Couldn't read image";
    constexpr std::string_view UNSUPPORTED = "Unsupported image format";

    std::uint32_t sample_at(Planes const& p, std::size_t plane, std::uint32_t x, std::uint32_t y)
    {
        std::uint8_t const* row = p.planes[plane] + static_cast<std::size_t>(y) * p.strides[plane];
        if (p.depth == 8)
            return row[x];
        std::uint16_t value = 0;
        std::memcpy(&value, row + static_cast<std::size_t>(x) * 2, 2);
        return value;
    }

    std::uint8_t eight_bit(std::uint32_t sample, std::uint32_t max)
    {
        return static_cast<std::uint8_t>((std::min(sample, max) * 255 + max / 2) / max);
    }

    // Limited range keeps 16·k below black and 219·k up to white.
    std::uint32_t from_limited(std::uint32_t sample, unsigned depth)
    {
        std::uint32_t const k = 1u << (depth - 8);
        std::uint32_t const max = (1u << depth) - 1;
        std::uint32_t const above = sample > 16 * k ? sample - 16 * k : 0;
        return std::min(above * max / (219 * k), max);
    }

    // The colour matrices libavif knows by code; every other code reads as
    // BT.601, as the picture's own colour description would otherwise
    // send it elsewhere (YCgCo, chroma-derived).
    avifMatrixCoefficients converter_matrix(unsigned matrix)
    {
        switch (matrix) {
        case 1:
            return AVIF_MATRIX_COEFFICIENTS_BT709;
        case 4:
            return AVIF_MATRIX_COEFFICIENTS_FCC;
        case 7:
            return AVIF_MATRIX_COEFFICIENTS_SMPTE240;
        case 9:
        case 10:
            return AVIF_MATRIX_COEFFICIENTS_BT2020_NCL;
        default:
            return AVIF_MATRIX_COEFFICIENTS_BT601;
        }
    }

    avifPixelFormat pixel_format(Chroma chroma)
    {
        switch (chroma) {
        case Chroma::Mono:
            return AVIF_PIXEL_FORMAT_YUV400;
        case Chroma::Yuv420:
            return AVIF_PIXEL_FORMAT_YUV420;
        case Chroma::Yuv422:
            return AVIF_PIXEL_FORMAT_YUV422;
        case Chroma::Yuv444:
            return AVIF_PIXEL_FORMAT_YUV444;
        }
        return AVIF_PIXEL_FORMAT_YUV444;
    }

    struct BorrowedImage {
        avifImage* image = avifImageCreateEmpty();
        ~BorrowedImage()
        {
            if (!image)
                return;
            // The planes belong to the caller.
            for (auto& plane : image->yuvPlanes)
                plane = nullptr;
            avifImageDestroy(image);
        }
    };

    // Writes 8-bit RGBA, alpha opaque, `colour.width` pixels a row.
    bool convert(Planes const& colour, std::uint8_t* pixels)
    {
        BorrowedImage borrowed;
        avifImage* image = borrowed.image;
        if (!image)
            return false;
        image->width = colour.width;
        image->height = colour.height;
        image->depth = colour.depth;
        image->yuvFormat = pixel_format(colour.chroma);
        image->yuvRange = colour.full_range ? AVIF_RANGE_FULL : AVIF_RANGE_LIMITED;
        image->colorPrimaries = AVIF_COLOR_PRIMARIES_BT709;
        image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
        image->matrixCoefficients = converter_matrix(colour.matrix);
        image->imageOwnsYUVPlanes = AVIF_FALSE;
        for (std::size_t i = 0; i < 3; ++i) {
            image->yuvPlanes[i] = const_cast<std::uint8_t*>(colour.planes[i]);
            image->yuvRowBytes[i] = static_cast<std::uint32_t>(colour.strides[i]);
        }
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, image);
        rgb.depth = 8;
        rgb.format = AVIF_RGB_FORMAT_RGBA;
        // Bilinear chroma either way. libavif hands full range to libyuv
        // where that knows the matrix, some twenty times quicker than its own
        // loop; libyuv's limited-range rows are off by up to 14 from the true
        // colour, so those stay on libavif's own.
        rgb.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_BILINEAR;
        rgb.avoidLibYUV = colour.full_range ? AVIF_FALSE : AVIF_TRUE;
        rgb.pixels = pixels;
        rgb.rowBytes = colour.width * 4;
        return avifImageYUVToRGB(image, &rgb) == AVIF_RESULT_OK;
    }

    bool usable(Planes const& p, std::size_t planes)
    {
        if (p.width == 0 || p.height == 0 || (p.depth != 8 && p.depth != 10 && p.depth != 12))
            return false;
        for (std::size_t i = 0; i < planes; ++i) {
            if (!p.planes[i])
                return false;
        }
        return true;
    }

    // A picture less than twice its frame is converted a band of rows at a
    // time into a buffer that stays in the cache, each band reduced into the
    // picture before the next: the full-size picture never exists. A band
    // is converted with two more rows each way, starting on an even row, so
    // the chroma rows between its edges are interpolated from the same
    // neighbours as across the whole picture, and only those rows are kept.
    std::optional<gui::ColorImage> banded_image(
        Planes const& colour, SmallBoxes const& boxes, std::uint32_t width, std::uint32_t height)
    {
        constexpr std::uint32_t BAND = 32;
        constexpr std::uint32_t MARGIN = 2;
        unsigned const chroma_shift = colour.chroma == Chroma::Yuv420 ? 1 : 0;
        // Filled band by band: a picture made at its size would first be
        // filled for nothing.
        gui::ColorImage image;
        image.size = { width, height };
        image.pixels.reserve(static_cast<std::size_t>(width) * height);
        thread_local std::vector<std::uint8_t> converted;
        thread_local std::vector<gui::Color32> reduced;
        for (std::uint32_t from = 0; from < height; from += BAND) {
            std::uint32_t const to = std::min(height, from + BAND);
            auto const [first, last] = boxes.source_rows(from, to);
            std::uint32_t const top = first > MARGIN ? (first - MARGIN) & ~1u : 0;
            std::uint32_t const bottom = std::min(colour.height, last + MARGIN);
            Planes band = colour;
            band.height = bottom - top;
            band.planes[0] += static_cast<std::size_t>(top) * colour.strides[0];
            for (std::size_t i = 1; i < 3; ++i)
                band.planes[i] += static_cast<std::size_t>(top >> chroma_shift) * colour.strides[i];
            converted.resize(static_cast<std::size_t>(colour.width) * band.height * 4);
            if (!convert(band, converted.data()))
                return std::nullopt;
            reduced.resize(static_cast<std::size_t>(width) * (to - from));
            boxes.opaque_rows(converted.data(), top, from, to, reduced.data());
            image.pixels.insert(image.pixels.end(), reduced.begin(), reduced.end());
        }
        return image;
    }

    // An opaque colour picture is converted into a buffer the decoding
    // thread keeps from one picture to the next, and from there reduced or
    // copied into the picture the cache holds; one that keeps its size is
    // converted straight into it (opaque pixels are the same premultiplied
    // or not). A fresh straight raster a picture would cost a large buffer
    // zeroed and faulted in each time.
    std::optional<gui::ColorImage> opaque_image(Planes const& colour)
    {
        static_assert(sizeof(gui::Color32) == 4);
        if (colour.chroma == Chroma::Mono || colour.matrix == 0 || colour.matrix == 3 || !usable(colour, 3))
            return std::nullopt;
        auto const [width, height] = fitted_size(colour.width, colour.height);
        if (width == colour.width && height == colour.height) {
            gui::ColorImage image(width, height);
            if (!convert(colour, reinterpret_cast<std::uint8_t*>(image.pixels.data())))
                return std::nullopt;
            return image;
        }
        if (std::optional<SmallBoxes> const boxes = SmallBoxes::of(colour.width, colour.height, width, height))
            return banded_image(colour, *boxes, width, height);
        // Kept only up to a 2048 x 2048 picture's: each decoding thread holds
        // its own, and a phone photo's would hold 48 MB for good.
        constexpr std::size_t KEPT = std::size_t { 16 } << 20;
        thread_local std::vector<std::uint8_t> scratch;
        Raster raster { colour.width, colour.height, Layout::Rgba8, std::move(scratch) };
        raster.bytes.resize(static_cast<std::size_t>(colour.width) * colour.height * 4);
        std::optional<gui::ColorImage> image;
        if (convert(colour, raster.bytes.data()))
            image = color_image_at(raster, width, height);
        if (raster.bytes.capacity() <= KEPT)
            scratch = std::move(raster.bytes);
        return image;
    }

    struct DecoderFree {
        void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
    };

    Planes planes_of(avifImage const& image)
    {
        Planes p;
        p.width = image.width;
        p.height = image.height;
        p.depth = image.depth;
        switch (image.yuvFormat) {
        case AVIF_PIXEL_FORMAT_YUV400:
            p.chroma = Chroma::Mono;
            break;
        case AVIF_PIXEL_FORMAT_YUV420:
            p.chroma = Chroma::Yuv420;
            break;
        case AVIF_PIXEL_FORMAT_YUV422:
            p.chroma = Chroma::Yuv422;
            break;
        default:
            p.chroma = Chroma::Yuv444;
            break;
        }
        p.full_range = image.yuvRange == AVIF_RANGE_FULL;
        p.matrix = static_cast<unsigned>(image.matrixCoefficients);
        for (std::size_t i = 0; i < 3; ++i) {
            p.planes[i] = image.yuvPlanes[i];
            p.strides[i] = image.yuvRowBytes[i];
        }
        return p;
    }

    std::optional<Planes> alpha_of(avifImage const& image)
    {
        if (!image.alphaPlane)
            return std::nullopt;
        // libavif hands alpha over in full range whatever the file held.
        Planes p;
        p.width = image.width;
        p.height = image.height;
        p.depth = image.depth;
        p.chroma = Chroma::Mono;
        p.full_range = true;
        p.planes[0] = image.alphaPlane;
        p.strides[0] = image.alphaRowBytes;
        return p;
    }

} // namespace

tl::expected<Raster, std::string_view> rgba(
    Planes const& colour, std::optional<Planes> const& alpha, bool premultiplied)
{
    bool const mono = colour.chroma == Chroma::Mono;
    if (!usable(colour, mono ? 1 : 3))
        return tl::unexpected(COULDNT_READ);
    std::uint32_t const max = (1u << colour.depth) - 1;
    Raster out;
    out.width = colour.width;
    out.height = colour.height;
    out.layout = Layout::Rgba8;
    out.bytes.assign(static_cast<std::size_t>(colour.width) * colour.height * 4, 255);
    auto at = [&](std::uint32_t x, std::uint32_t y) {
        return &out.bytes[(static_cast<std::size_t>(y) * colour.width + x) * 4];
    };
    if (colour.matrix == 0) {
        // Identity keeps G, B and R in the three planes; with fewer chroma
        // samples than pixels there is nothing sound to read.
        if (colour.chroma != Chroma::Yuv444)
            return tl::unexpected(COULDNT_READ);
        for (std::uint32_t y = 0; y < colour.height; ++y) {
            for (std::uint32_t x = 0; x < colour.width; ++x) {
                std::uint8_t* p = at(x, y);
                p[0] = eight_bit(sample_at(colour, 2, x, y), max);
                p[1] = eight_bit(sample_at(colour, 0, x, y), max);
                p[2] = eight_bit(sample_at(colour, 1, x, y), max);
            }
        }
    } else if (mono) {
        for (std::uint32_t y = 0; y < colour.height; ++y) {
            for (std::uint32_t x = 0; x < colour.width; ++x) {
                std::uint32_t s = sample_at(colour, 0, x, y);
                if (!colour.full_range)
                    s = from_limited(s, colour.depth);
                std::uint8_t const v = eight_bit(s, max);
                std::uint8_t* p = at(x, y);
                p[0] = p[1] = p[2] = v;
            }
        }
    } else {
        // The converter writes alpha as opaque itself, with libyuv or without.
        if (colour.matrix == 3 || !convert(colour, out.bytes.data()))
            return tl::unexpected(COULDNT_READ);
    }
    if (!alpha)
        return out;
    if (alpha->width != colour.width || alpha->height != colour.height || !usable(*alpha, 1))
        return tl::unexpected(COULDNT_READ);
    std::uint32_t const alpha_max = (1u << alpha->depth) - 1;
    for (std::uint32_t y = 0; y < colour.height; ++y) {
        for (std::uint32_t x = 0; x < colour.width; ++x) {
            std::uint32_t s = sample_at(*alpha, 0, x, y);
            if (!alpha->full_range)
                s = from_limited(s, alpha->depth);
            std::uint8_t* p = at(x, y);
            std::uint32_t const a = eight_bit(s, alpha_max);
            p[3] = static_cast<std::uint8_t>(a);
            if (!premultiplied || a == 0 || a == 255)
                continue;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (p[c] * 255u + a / 2) / a));
        }
    }
    return out;
}

tl::expected<std::vector<Frame>, std::string_view> decode(std::span<char const> bytes)
{
    std::unique_ptr<avifDecoder, DecoderFree> decoder(avifDecoderCreate());
    if (!decoder)
        return tl::unexpected(COULDNT_READ);
    decoder->maxThreads = 1;
    if (avifCodecName(AVIF_CODEC_CHOICE_DAV1D, AVIF_CODEC_FLAG_CAN_DECODE))
        decoder->codecChoice = AVIF_CODEC_CHOICE_DAV1D;
    decoder->imageSizeLimit = DECODER_PIXELS;
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    if (avifDecoderSetIOMemory(decoder.get(), reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size())
        != AVIF_RESULT_OK)
        return tl::unexpected(COULDNT_READ);
    avifResult const parsed = avifDecoderParse(decoder.get());
    if (parsed == AVIF_RESULT_NO_CONTENT || parsed == AVIF_RESULT_NO_AV1_ITEMS_FOUND)
        return tl::unexpected(UNSUPPORTED);
    if (parsed != AVIF_RESULT_OK)
        return tl::unexpected(COULDNT_READ);

    auto const count = static_cast<std::size_t>(std::max(decoder->imageCount, 0));
    std::vector<Frame> frames;
    std::uint64_t held = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (avifDecoderNextImage(decoder.get()) != AVIF_RESULT_OK)
            return tl::unexpected(COULDNT_READ);
        PICTURES_DECODED.fetch_add(1, std::memory_order_relaxed);
        avifImage const& image = *decoder->image;
        Planes const colour = planes_of(image);
        std::optional<gui::ColorImage> opaque = image.alphaPlane ? std::nullopt : opaque_image(colour);
        if (!opaque) {
            auto straight = rgba(colour, alpha_of(image), image.alphaPremultiplied != AVIF_FALSE);
            if (!straight)
                return tl::unexpected(straight.error());
            opaque = color_image(*straight);
        }
        Frame frame { std::move(*opaque), decoder->imageTiming.duration };
        if (!(frame.delay > 0.0))
            frame.delay = 0.1;
        held += static_cast<std::uint64_t>(frame.image.width()) * frame.image.height();
        std::uint64_t const picture_bytes = static_cast<std::uint64_t>(image.width) * image.height * 4;
        frames.push_back(std::move(frame));
        // Too long or too large to hold: the first frame stands for it all.
        if (count > MOST_SAMPLES || picture_bytes > FRAME_BYTES || held > HELD_PIXELS) {
            frames.resize(1);
            break;
        }
    }
    if (frames.empty())
        return tl::unexpected(UNSUPPORTED);
    if (frames.size() == 1)
        frames[0].delay = 0.0;
    return frames;
}

} // namespace wendle_ui::images::avif
