/*
 * Decodes raster pictures held in memory and scales them to fit the icon size. decode_png lets
 * decode_any pick a decoder by the leading bytes; each decoder checks the declared size before
 * allocating pixels and yields straight RGBA rows, four bytes to a pixel with no padding. A
 * picture not already at the target size then goes through a two-pass triangle filter, and the
 * result becomes a ColorImage. Failures travel up as an empty optional, with no reason given.
 */
#include "wendle_ui/icons/picture.hpp"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace wendle_ui::icons {

namespace {

    // Straight (not premultiplied) RGBA bytes, as decoders give them.
    struct Rgba {
        std::size_t width = 0;
        std::size_t height = 0;
        std::vector<std::uint8_t> bytes;
    };

    // Callers pass signed sizes too; a negative one converts to a huge unsigned value and is
    // refused by the upper limit.
    bool fits(std::size_t width, std::size_t height)
    {
        return width > 0 && height > 0 && width <= MAX_DECODED_SIDE && height <= MAX_DECODED_SIDE;
    }

    bool starts_with(std::string_view bytes, std::string_view magic)
    {
        return bytes.substr(0, magic.size()) == magic;
    }

    std::optional<Rgba> decode_png_data(std::string_view bytes)
    {
        png_image png;
        std::memset(&png, 0, sizeof png);
        png.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
            return std::nullopt;
        // Only the header has been read at this point, so a refused picture costs no pixel buffer.
        // Leaving early means freeing what the begin call allocated.
        if (!fits(png.width, png.height)) {
            png_image_free(&png);
            return std::nullopt;
        }
        // Must be set before PNG_IMAGE_SIZE, which works out the buffer from the format's
        // channels. libpng then converts palette, grey and 16-bit pictures to 8-bit RGBA by
        // itself.
        png.format = PNG_FORMAT_RGBA;
        Rgba out { png.width, png.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(png)) };
        if (!png_image_finish_read(&png, nullptr, out.bytes.data(), 0, nullptr)) {
            png_image_free(&png);
            return std::nullopt;
        }
        return out;
    }

    // libjpeg reports errors by a long jump out of the library. The state lives
    // in the caller's frame so nothing the jump passes over needs destroying.
    struct JpegState {
        jpeg_decompress_struct info {};
        jpeg_error_mgr errors {};
        std::jmp_buf jump {};
        bool created = false;
    };

    // libjpeg doesn't expect error_exit to return. client_data leads back to the JpegState whose
    // jump point decode_jpeg_into has set.
    [[noreturn]] void jpeg_fail(j_common_ptr info)
    {
        std::longjmp(reinterpret_cast<JpegState*>(info->client_data)->jump, 1);
    }

    // Drops warnings and trace messages that libjpeg would otherwise print to stderr. Warnings
    // don't stop the decoding.
    void jpeg_silent(j_common_ptr, int) { }

    // Must hold no local with a destructor between setjmp and the library calls, as a long jump
    // would skip it. On false, `out` may be partly filled and the caller discards it.
    bool decode_jpeg_into(std::string_view bytes, JpegState& state, Rgba& out)
    {
        state.info.err = jpeg_std_error(&state.errors);
        state.errors.error_exit = jpeg_fail;
        state.errors.emit_message = jpeg_silent;
        state.info.client_data = &state; // kept by jpeg_create_decompress
        // Has to come before the first library call that can fail. An error in any call below
        // lands here a second time with a nonzero value.
        if (setjmp(state.jump))
            return false;
        jpeg_create_decompress(&state.info);
        // Set only once creation has succeeded, so the caller never destroys a decompressor that
        // was not set up.
        state.created = true;
        jpeg_mem_src(&state.info, reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size());
        jpeg_read_header(&state.info, TRUE);
        if (!fits(state.info.image_width, state.info.image_height))
            return false;
        // libjpeg doesn't convert CMYK to RGB. It can turn YCCK into CMYK, so both are read as
        // CMYK and converted below; the rest comes out as RGBA with opaque alpha. Either way a
        // pixel takes four bytes.
        bool cmyk = state.info.jpeg_color_space == JCS_CMYK || state.info.jpeg_color_space == JCS_YCCK;
        state.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
        jpeg_start_decompress(&state.info);
        out.width = state.info.output_width;
        out.height = state.info.output_height;
        out.bytes.assign(out.width * out.height * 4, 0);
        // output_scanline advances as rows are read, so it gives both the row to write next and
        // the end of the loop.
        while (state.info.output_scanline < state.info.output_height) {
            JSAMPROW row = out.bytes.data() + std::size_t { state.info.output_scanline } * out.width * 4;
            jpeg_read_scanlines(&state.info, &row, 1);
        }
        jpeg_finish_decompress(&state.info);
        if (cmyk) {
            // Files with CMYK samples store them inverted (the common writers' habit).
            for (std::size_t i = 0; i < out.bytes.size(); i += 4) {
                // In inverted samples 255 means no ink, so each colour is its sample times K over
                // 255, and adding 127 rounds to nearest. A sample of 200 with K at 128 gives
                // (25600 + 127) / 255 = 100. K's byte then becomes the alpha.
                unsigned k = out.bytes[i + 3];
                for (std::size_t c = 0; c < 3; ++c)
                    out.bytes[i + c] = static_cast<std::uint8_t>((out.bytes[i + c] * k + 127) / 255);
                out.bytes[i + 3] = 255;
            }
        }
        return true;
    }

    std::optional<Rgba> decode_jpeg_data(std::string_view bytes)
    {
        JpegState state;
        Rgba out;
        bool decoded = decode_jpeg_into(bytes, state, out);
        // Runs after success, a refused size and a long jump alike, so the library's memory is
        // released on each path.
        if (state.created)
            jpeg_destroy_decompress(&state.info);
        if (!decoded)
            return std::nullopt;
        return out;
    }

    std::optional<Rgba> decode_webp_data(std::string_view bytes)
    {
        auto const* data = reinterpret_cast<std::uint8_t const*>(bytes.data());
        int width = 0;
        int height = 0;
        // Reads only the header, so the size is checked before the buffer is allocated.
        if (!WebPGetInfo(data, bytes.size(), &width, &height) || !fits(width, height))
            return std::nullopt;
        Rgba out { static_cast<std::size_t>(width), static_cast<std::size_t>(height), {} };
        out.bytes.resize(out.width * out.height * 4);
        // The last argument is the stride: rows follow each other without gaps, as resize()
        // expects.
        if (!WebPDecodeRGBAInto(data, bytes.size(), out.bytes.data(), out.bytes.size(), width * 4))
            return std::nullopt;
        return out;
    }

    // A read position over the caller's bytes, which are not copied and must outlive the GIF
    // handle.
    struct GifSource {
        std::string_view bytes;
        std::size_t at = 0;
    };

    // Hands over what is left when giflib asks for more. With 10 bytes remaining and 16 wanted it
    // returns 10, and giflib takes the short count as a read error. `at` never passes the end, so
    // the subtraction can't wrap.
    int gif_read(GifFileType* gif, GifByteType* buffer, int wanted)
    {
        auto* source = static_cast<GifSource*>(gif->UserData);
        std::size_t n
            = std::min<std::size_t>(static_cast<std::size_t>(std::max(wanted, 0)), source->bytes.size() - source->at);
        std::memcpy(buffer, source->bytes.data() + source->at, n);
        source->at += n;
        return static_cast<int>(n);
    }

    struct CloseGif {
        void operator()(GifFileType* gif) const
        {
            int error = 0;
            DGifCloseFile(gif, &error);
        }
    };

    // The transparent colour index of the graphics control block before the first frame.
    int transparent_index(GifByteType const* extension)
    {
        // Byte 0 is the block's length, the low bit of byte 1 says whether a transparent colour is
        // given, and byte 4 is its index. The length is tested first so that a short block isn't
        // read past its end.
        if (extension[0] >= 4 && (extension[1] & 0x01))
            return extension[4];
        return NO_TRANSPARENT_COLOR;
    }

    // Expects `out` to have the logical screen's size already, cleared to transparent. Walks the
    // records up to the first image, remembering the transparent index on the way, and ignores
    // later frames. A file that ends before any image gives false.
    bool read_gif_frame(GifFileType* gif, Rgba& out)
    {
        int transparent = NO_TRANSPARENT_COLOR;
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        do {
            if (DGifGetRecordType(gif, &record) == GIF_ERROR)
                return false;
            if (record == EXTENSION_RECORD_TYPE) {
                int code = 0;
                GifByteType* extension = nullptr;
                if (DGifGetExtension(gif, &code, &extension) == GIF_ERROR)
                    return false;
                if (code == GRAPHICS_EXT_FUNC_CODE && extension)
                    transparent = transparent_index(extension);
                // The remaining sub-blocks have to be drained, or the next record would be read
                // from the middle of this extension.
                while (extension) {
                    if (DGifGetExtensionNext(gif, &extension) == GIF_ERROR)
                        return false;
                }
            }
        } while (record != IMAGE_DESC_RECORD_TYPE && record != TERMINATE_RECORD_TYPE);
        if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) == GIF_ERROR)
            return false;

        GifImageDesc const& frame = gif->Image;
        // A frame's own colour table takes precedence over the one shared by the whole file.
        ColorMapObject const* colors = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!colors || frame.Width <= 0 || frame.Height <= 0 || !fits(frame.Width, frame.Height))
            return false;
        auto width = static_cast<std::size_t>(frame.Width);
        auto height = static_cast<std::size_t>(frame.Height);
        std::vector<GifPixelType> indices(width * height);
        // Interlaced frames come in four passes of rows.
        static constexpr int OFFSETS[] = { 0, 4, 2, 1 };
        static constexpr int STEPS[] = { 8, 8, 4, 2 };
        // A 10-row interlaced frame delivers rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7
        // and 9. Each line is written straight to its final row, so the indices end up in order.
        int passes = frame.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            int first = frame.Interlace ? OFFSETS[pass] : 0;
            int step = frame.Interlace ? STEPS[pass] : 1;
            for (int y = first; y < frame.Height; y += step) {
                if (DGifGetLine(gif, indices.data() + static_cast<std::size_t>(y) * width, frame.Width) == GIF_ERROR)
                    return false;
            }
        }
        // The frame is placed on the transparent logical screen at its offset.
        for (std::size_t y = 0; y < height; ++y) {
            std::size_t screen_y = static_cast<std::size_t>(frame.Top) + y;
            if (frame.Top < 0 || screen_y >= out.height)
                continue;
            for (std::size_t x = 0; x < width; ++x) {
                std::size_t screen_x = static_cast<std::size_t>(frame.Left) + x;
                int index = indices[y * width + x];
                // Pixels outside the screen, transparent ones and indices beyond the colour table
                // are skipped and keep the zeros `out` was filled with. The last test also keeps
                // the lookup below within the table.
                if (frame.Left < 0 || screen_x >= out.width || index == transparent || index >= colors->ColorCount)
                    continue;
                GifColorType const& color = colors->Colors[index];
                std::uint8_t* pixel = &out.bytes[(screen_y * out.width + screen_x) * 4];
                pixel[0] = color.Red;
                pixel[1] = color.Green;
                pixel[2] = color.Blue;
                pixel[3] = 255;
            }
        }
        return true;
    }

    std::optional<Rgba> decode_gif_data(std::string_view bytes)
    {
        GifSource source { bytes };
        int error = 0;
        std::unique_ptr<GifFileType, CloseGif> gif(DGifOpen(&source, gif_read, &error));
        if (!gif || !fits(gif->SWidth, gif->SHeight))
            return std::nullopt;
        Rgba out { static_cast<std::size_t>(gif->SWidth), static_cast<std::size_t>(gif->SHeight), {} };
        out.bytes.assign(out.width * out.height * 4, 0);
        if (!read_gif_frame(gif.get(), out))
            return std::nullopt;
        return out;
    }

    std::optional<Rgba> decode_any(std::string_view bytes)
    {
        if (starts_with(bytes, "\x89PNG\r\n\x1a\n"))
            return decode_png_data(bytes);
        if (starts_with(bytes, "\xff\xd8\xff"))
            return decode_jpeg_data(bytes);
        if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a"))
            return decode_gif_data(bytes);
        // RIFF is a container for other formats as well, so the type at byte 8 is checked too; the
        // bytes between hold the length.
        if (starts_with(bytes, "RIFF") && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP")
            return decode_webp_data(bytes);
        return std::nullopt;
    }

    // The run of source pixels, starting at `first`, that make up one target pixel, with a weight
    // for each.
    struct Tap {
        std::size_t first = 0;
        std::vector<float> weights;
    };

    // The triangle filter's taps for each target position along one axis,
    // widened when shrinking so every source pixel contributes.
    std::vector<Tap> triangle_taps(std::size_t from, std::size_t to)
    {
        // Shrinking 128 to 64 gives ratio 2. Target 0 has its centre at 1.0 and takes pixels 0 to
        // 2 with weights 0.75, 0.75 and 0.25, divided by their sum of 1.75. Enlarging 32 to 64
        // keeps the support at 1: target 1 has its centre at 0.75 and takes pixels 0 and 1 with
        // 0.75 and 0.25.
        float ratio = static_cast<float>(from) / static_cast<float>(to);
        float widen = std::max(ratio, 1.0f);
        float support = widen;
        std::vector<Tap> taps(to);
        for (std::size_t out = 0; out < to; ++out) {
            float centre = (static_cast<float>(out) + 0.5f) * ratio;
            auto left = static_cast<std::ptrdiff_t>(std::floor(centre - support));
            auto right = static_cast<std::ptrdiff_t>(std::ceil(centre + support));
            left = std::clamp<std::ptrdiff_t>(left, 0, static_cast<std::ptrdiff_t>(from) - 1);
            // Keeps at least one tap and stays inside the source, so resize() can index without
            // checks of its own. `from` must be above zero, which fits() has seen to.
            right = std::clamp<std::ptrdiff_t>(right, left + 1, static_cast<std::ptrdiff_t>(from));
            Tap& tap = taps[out];
            tap.first = static_cast<std::size_t>(left);
            float sum = 0.0f;
            for (std::ptrdiff_t i = left; i < right; ++i) {
                float w = std::max(0.0f, 1.0f - std::abs((static_cast<float>(i) + 0.5f - centre) / widen));
                tap.weights.push_back(w);
                sum += w;
            }
            // Taps cut off at the edges leave a smaller sum; dividing by it keeps the brightness
            // even up to the border.
            if (sum > 0.0f) {
                for (float& w : tap.weights)
                    w /= sum;
            }
        }
        return taps;
    }

    // Filters along rows first and then down columns, which takes far fewer multiplications than
    // weighing a whole block for each target pixel. The rows between stay in floats, so rounding
    // happens only once, at the end.
    Rgba resize(Rgba const& source, std::size_t width, std::size_t height)
    {
        std::vector<Tap> across = triangle_taps(source.width, width);
        std::vector<Tap> down = triangle_taps(source.height, height);
        std::vector<float> rows(width * source.height * 4);
        for (std::size_t y = 0; y < source.height; ++y) {
            for (std::size_t x = 0; x < width; ++x) {
                Tap const& tap = across[x];
                for (std::size_t c = 0; c < 4; ++c) {
                    float sum = 0.0f;
                    for (std::size_t k = 0; k < tap.weights.size(); ++k)
                        sum += tap.weights[k] * source.bytes[((y * source.width) + tap.first + k) * 4 + c];
                    rows[(y * width + x) * 4 + c] = sum;
                }
            }
        }
        Rgba out { width, height, std::vector<std::uint8_t>(width * height * 4) };
        for (std::size_t y = 0; y < height; ++y) {
            Tap const& tap = down[y];
            for (std::size_t x = 0; x < width; ++x) {
                for (std::size_t c = 0; c < 4; ++c) {
                    float sum = 0.0f;
                    for (std::size_t k = 0; k < tap.weights.size(); ++k)
                        sum += tap.weights[k] * rows[((tap.first + k) * width + x) * 4 + c];
                    out.bytes[(y * width + x) * 4 + c]
                        = static_cast<std::uint8_t>(std::clamp(std::round(sum), 0.0f, 255.0f));
                }
            }
        }
        return out;
    }

} // namespace

std::optional<gui::ColorImage> decode_png(std::string_view bytes)
{
    std::optional<Rgba> decoded = decode_any(bytes);
    if (!decoded)
        return std::nullopt;
    Rgba picture = std::move(*decoded);
    if (picture.width != PICTURE_SIDE || picture.height != PICTURE_SIDE) {
        // The tighter axis sets the factor. 200 by 50 gives min(0.32, 1.28) = 0.32 and so 64 by
        // 16.
        double factor = std::min(static_cast<double>(PICTURE_SIDE) / static_cast<double>(picture.width),
            static_cast<double>(PICTURE_SIDE) / static_cast<double>(picture.height));
        auto side = [factor](std::size_t length) {
            // Very thin pictures would round to nothing: 8192 by 1 has a factor of 1/128, so its
            // height is held at 1.
            return std::max<std::size_t>(1, static_cast<std::size_t>(std::round(static_cast<double>(length) * factor)));
        };
        picture = resize(picture, side(picture.width), side(picture.height));
    }
    // The pixels still have straight alpha here, which is why the unmultiplied constructor is
    // used.
    return gui::ColorImage::from_rgba_unmultiplied(picture.width, picture.height, picture.bytes.data());
}

} // namespace wendle_ui::icons
