/*
 * Decodes raster file bytes to straight RGBA, writes such pixels out as lossless WebP or PNG, and
 * tells an animated GIF from a still one. Decoding sniffs the format from the first bytes, then
 * widens whatever layout the raster decoder gives to RGBA. Both writers first go through
 * `complete`, which compares the buffer with the stated size. The GIF check walks the file's
 * records through giflib, reading from memory, and unpacks no pixels.
 */
#include "wendle_ui/images/encode.hpp"

#include <gif_lib.h>
#include <webp/encode.h>

#include <algorithm>

#include <cstring>
#include <fmt/format.h>
#include <limits>
#include <memory>
#include <new>

#include "wendle_ui/app_mark.hpp"
#include "wendle_ui/images/decode.hpp"
#include "wendle_ui/images/raster.hpp"

namespace wendle_ui::images {

namespace {

    using wendle_shared::ErrorKind;

    // WebP can't hold a side longer than this.
    constexpr std::uint32_t WEBP_SIDE = 16383;

    // `at` stays within `bytes`, so `read_gif` can subtract it from the size without wrapping.
    struct Reader {
        std::string_view bytes;
        std::size_t at = 0;
    };

    int read_gif(GifFileType* gif, GifByteType* out, int count)
    {
        auto* reader = static_cast<Reader*>(gif->UserData);
        // A negative count becomes 0 before the cast, which would otherwise make it huge. Near the
        // end the copy is cut short: 16 bytes asked for with 10 left gives 10, which giflib takes
        // as a failed read.
        std::size_t const n = std::min(static_cast<std::size_t>(std::max(count, 0)), reader->bytes.size() - reader->at);
        std::memcpy(out, reader->bytes.data() + reader->at, n);
        reader->at += n;
        return static_cast<int>(n);
    }

    struct GifCloser {
        void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
    };

    // Steps over the extension's sub-blocks; giflib sets `data` to null at the empty block that
    // ends the chain.
    bool skip_extension(GifFileType* gif)
    {
        int code = 0;
        GifByteType* data = nullptr;
        if (DGifGetExtension(gif, &code, &data) == GIF_ERROR)
            return false;
        while (data) {
            if (DGifGetExtensionNext(gif, &data) == GIF_ERROR)
                return false;
        }
        return true;
    }

    // Passes over a picture's compressed blocks without unpacking them. The descriptor is read
    // first because it stands before the data in the file.
    bool skip_image(GifFileType* gif)
    {
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            return false;
        int size = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(gif, &size, &block) == GIF_ERROR)
            return false;
        while (block) {
            if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
                return false;
        }
        return true;
    }

    wendle_shared::Result<void> complete(Rgba const& picture)
    {
        // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits. A buffer longer
        // than needed is accepted.
        std::uint64_t const wanted = std::uint64_t { picture.width } * picture.height * 4;
        if (picture.width == 0 || picture.height == 0 || picture.bytes.size() < wanted)
            return wendle_shared::fail(ErrorKind::InvalidData, "the picture has fewer pixels than its size");
        return wendle_shared::ok();
    }

} // namespace

std::optional<Rgba> rgba_of(std::string_view file)
{
    try {
        raster::MemoryFile memory(file);
        raster::Source source(memory);
        std::optional<raster::Format> const format = raster::sniff(source.peek(16));
        if (!format)
            return std::nullopt;
        raster::Limits limits;
        // Lifts the limit on side length, so that the picture comes at full size; the other limits
        // keep their defaults.
        limits.side = std::nullopt;
        std::optional<raster::Decoded> decoded = raster::decode(source, *format, limits);
        if (!decoded)
            return std::nullopt;
        Rgba out { decoded->raster.width, decoded->raster.height, straight_rgba(decoded->raster) };
        return out;
    } catch (std::bad_alloc const&) {
        return std::nullopt;
    }
}

std::optional<bool> gif_animated(std::string_view file)
{
    Reader reader { file };
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, &read_gif, &error));
    if (!gif)
        return std::nullopt;
    int frames = 0;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR || record == TERMINATE_RECORD_TYPE)
            return false;
        if (record == EXTENSION_RECORD_TYPE) {
            if (!skip_extension(gif.get()))
                return false;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;
        // The second descriptor settles it before its data is read, so a file cut off inside its
        // second frame still counts as animated.
        if (++frames == 2)
            return true;
        if (!skip_image(gif.get()))
            return false;
    }
}

wendle_shared::Result<std::vector<std::uint8_t>> webp_lossless(Rgba const& picture)
{
    WENDLE_TRY(complete(picture));
    if (picture.width > WEBP_SIDE || picture.height > WEBP_SIDE)
        return wendle_shared::fail(ErrorKind::InvalidInput, "the picture is too large for WebP");
    WebPConfig config;
    if (!WebPConfigInit(&config))
        return wendle_shared::fail(ErrorKind::Other, "the WebP encoder couldn't start");
    config.lossless = 1;
    // Lossless means every pixel back as it was, the colour of see-through
    // ones included.
    config.exact = 1;
    WebPPicture frame;
    if (!WebPPictureInit(&frame))
        return wendle_shared::fail(ErrorKind::Other, "the WebP encoder couldn't start");
    // Has to be set before the import, which would otherwise convert the pixels to YUV and lose
    // colour even with `lossless` on.
    frame.use_argb = 1;
    frame.width = static_cast<int>(picture.width);
    frame.height = static_cast<int>(picture.height);
    // `frame` itself lives on the stack; this frees the buffers the import allocates, on every way
    // out from here.
    std::unique_ptr<WebPPicture, void (*)(WebPPicture*)> held(&frame, &WebPPictureFree);
    if (!WebPPictureImportRGBA(&frame, picture.bytes.data(), static_cast<int>(picture.width * 4)))
        return wendle_shared::fail(ErrorKind::OutOfMemory, "the picture couldn't be read into the WebP encoder");
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    std::unique_ptr<WebPMemoryWriter, void (*)(WebPMemoryWriter*)> written(&writer, &WebPMemoryWriterClear);
    frame.writer = &WebPMemoryWrite;
    frame.custom_ptr = &writer;
    if (!WebPEncode(&config, &frame))
        return wendle_shared::fail(ErrorKind::Other,
            fmt::format("the picture couldn't be encoded as WebP (error {})", static_cast<int>(frame.error_code)));
    // Copied into the answer before `written` frees the encoder's memory.
    return std::vector<std::uint8_t>(writer.mem, writer.mem + writer.size);
}

wendle_shared::Result<std::vector<std::uint8_t>> png_of(Rgba const& picture)
{
    WENDLE_TRY(complete(picture));
    return app_mark::png_rect(picture.bytes, picture.width, picture.height);
}

} // namespace wendle_ui::images
