/*
 * Turns an animated GIF or WebP into either a set of frames held in memory or a first frame marked
 * for streaming. animation() first scans the raw bytes for a frame count and canvas size, and uses
 * those to decide between decoding everything and decoding just one frame. Both routes get their
 * canvases from frames_of(), which hides two decoders behind FrameSequence: one composes GIF
 * frames here, the other lets libwebp compose them. Each sequence owns a single canvas that next()
 * overwrites, so a caller has to turn it into a Frame before stepping again. open() must have
 * succeeded before the first next(), and frames_of() hands out no sequence for which it hasn't.
 */
#include "wendle_ui/images/animated.hpp"

#include <gif_lib.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "wendle_fs/fs.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_ui/images/raster.hpp"

namespace wendle_ui::images {

namespace {

    constexpr double SHORTEST_DELAY_MS = 20.0;
    constexpr double SHORT_DELAY_SHOWN = 0.1;
    // 64 MiB, which is 4096 x 4096 pixels at four bytes each.
    constexpr std::uint64_t MOST_WEBP_CANVAS_BYTES = 67'108'864;

    // No bounds check here: callers prove `at` is in range first. The cast to unsigned matters
    // because a plain char of 0x80 or more may be negative and would spread its sign bit through
    // the shifts and ORs of the readers below.
    std::uint8_t byte_at(std::span<char const> bytes, std::uint64_t at)
    {
        return static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(at)]);
    }

    std::uint32_t le16_at(std::span<char const> bytes, std::uint64_t at)
    {
        return static_cast<std::uint32_t>(byte_at(bytes, at)) | static_cast<std::uint32_t>(byte_at(bytes, at + 1)) << 8;
    }

    std::uint32_t le24_at(std::span<char const> bytes, std::uint64_t at)
    {
        return le16_at(bytes, at) | static_cast<std::uint32_t>(byte_at(bytes, at + 2)) << 16;
    }

    std::uint64_t le32_at(std::span<char const> bytes, std::uint64_t at)
    {
        return static_cast<std::uint64_t>(le16_at(bytes, at))
            | static_cast<std::uint64_t>(le16_at(bytes, at + 2)) << 16;
    }

    bool code_at(std::span<char const> bytes, std::uint64_t at, std::string_view code)
    {
        // The length test comes first, so memcmp never runs past the end; a code that would be cut
        // off by the end counts as no match.
        return at + code.size() <= bytes.size() && std::memcmp(bytes.data() + at, code.data(), code.size()) == 0;
    }

    // Skips data sub-blocks from `at`; none when the file ends first.
    std::optional<std::uint64_t> skip_sub_blocks(std::span<char const> bytes, std::uint64_t at)
    {
        // Each sub-block is a length byte followed by that many bytes, and a length of 0 ends the
        // chain. Lengths 3 then 0 starting at position 20 go 20, 24, 25, and 25 is returned. The
        // result may equal the size of the data, so the caller checks it before reading there.
        for (;;) {
            if (at >= bytes.size())
                return std::nullopt;
            std::uint64_t const length = byte_at(bytes, at);
            at += length + 1;
            if (length == 0)
                return at;
        }
    }

    // Size in bytes of the colour table announced by a GIF flags byte: bit 7 says there is one,
    // and the low three bits n give 2^(n+1) entries of three bytes. Flags 0x80 give 6 bytes, 0x87
    // give 768.
    std::uint64_t colour_table(std::uint8_t flags)
    {
        return (flags & 0x80) ? 3ull << ((flags & 7) + 1) : 0;
    }

    // --- GIF: giflib reads the records; composing and disposing is ours.

    int gif_read(GifFileType* gif, GifByteType* out, int count)
    {
        // UserData is the pointer passed to DGifOpen, the m_source of the owning GifFrames. giflib
        // takes a count shorter than it asked for as a failed read.
        auto* source = static_cast<raster::Source*>(gif->UserData);
        return static_cast<int>(source->read(out, static_cast<std::size_t>(std::max(count, 0))));
    }

    struct GifClose {
        void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
    };

    class GifFrames final : public FrameSequence {
    public:
        GifFrames(std::unique_ptr<wendle_fs::FsFile> file)
            : m_file(std::move(file))
            , m_source(*m_file)
        {
        }

        bool open()
        {
            int error = 0;
            m_gif.reset(DGifOpen(&m_source, &gif_read, &error));
            if (!m_gif)
                return false;
            // giflib holds the sizes as signed ints; a negative one becomes 0 here and is refused
            // below instead of turning into a huge unsigned number.
            auto const width = static_cast<std::uint64_t>(std::max(m_gif->SWidth, 0));
            auto const height = static_cast<std::uint64_t>(std::max(m_gif->SHeight, 0));
            raster::Limits const limits;
            // The limits are tested before the canvas is allocated, as the header alone decides
            // how much memory that takes.
            if (width == 0 || height == 0 || !raster::within(limits, width, height, 4)
                || width * height > MOST_CANVAS_PIXELS)
                return false;
            m_canvas.width = static_cast<std::uint32_t>(width);
            m_canvas.height = static_cast<std::uint32_t>(height);
            m_canvas.layout = Layout::Rgba8;
            // The animation starts on a fully transparent canvas, the same state that disposal 2
            // returns a frame's area to.
            m_canvas.bytes.assign(static_cast<std::size_t>(width * height * 4), 0);
            return true;
        }

        Step next() override
        {
            // The previous frame's disposal waits until now because the caller was lent m_canvas
            // and may read it up to this call.
            dispose();
            // These three start afresh on each call, so a graphics control extension affects just
            // the image that follows it.
            int transparent = -1;
            int disposal = 0;
            std::uint32_t delay = 0;
            for (;;) {
                GifRecordType record = UNDEFINED_RECORD_TYPE;
                if (DGifGetRecordType(m_gif.get(), &record) == GIF_ERROR)
                    return step::Broken {};
                if (record == TERMINATE_RECORD_TYPE)
                    return step::End {};
                if (record == EXTENSION_RECORD_TYPE) {
                    int code = 0;
                    GifByteType* data = nullptr;
                    if (DGifGetExtension(m_gif.get(), &code, &data) == GIF_ERROR)
                        return step::Broken {};
                    // data[0] is the length of the sub-block, so at least 4 means data[1] to
                    // data[4] are there.
                    if (code == GRAPHICS_EXT_FUNC_CODE && data && data[0] >= 4) {
                        // Bits 2 to 4 hold the disposal and bit 0 says whether the transparent
                        // index counts. A flags byte of 0x09 gives disposal 2 with data[4] as the
                        // transparent index.
                        disposal = (data[1] >> 2) & 7;
                        transparent = (data[1] & 1) ? data[4] : -1;
                        delay = static_cast<std::uint32_t>(data[2]) | static_cast<std::uint32_t>(data[3]) << 8;
                    }
                    // The remaining sub-blocks have to be read through, or the next record would
                    // be looked for in the middle of this extension. giflib sets data to null at
                    // the end of the chain.
                    while (data) {
                        if (DGifGetExtensionNext(m_gif.get(), &data) == GIF_ERROR)
                            return step::Broken {};
                    }
                    continue;
                }
                if (record != IMAGE_DESC_RECORD_TYPE)
                    continue;
                if (DGifGetImageDesc(m_gif.get()) == GIF_ERROR)
                    return step::Broken {};
                if (!draw(transparent, disposal))
                    return step::Broken {};
                // Centiseconds in the file; milliseconds to the caller.
                return step::Canvas { &m_canvas, delay * 10, 1 };
            }
        }

    private:
        struct Box {
            std::uint32_t left = 0;
            std::uint32_t top = 0;
            std::uint32_t right = 0;
            std::uint32_t bottom = 0;
        };

        // What the previous frame asked to leave behind it.
        void dispose()
        {
            // 2 clears the frame's box to transparent, not to the file's background colour; 3 puts
            // back the copy draw() took. With other values the canvas stays as drawn and the next
            // frame paints over it.
            if (m_disposal == 2) {
                for (std::uint32_t y = m_box.top; y < m_box.bottom; ++y) {
                    std::uint8_t* row
                        = &m_canvas.bytes[(static_cast<std::size_t>(y) * m_canvas.width + m_box.left) * 4];
                    std::fill(row, row + static_cast<std::size_t>(m_box.right - m_box.left) * 4, 0);
                }
            } else if (m_disposal == 3 && m_saved.size() == m_canvas.bytes.size()) {
                m_canvas.bytes = m_saved;
            }
            m_disposal = 0;
        }

        // Paints the current image record onto the canvas and notes what dispose() needs to undo
        // it later. A false return becomes step::Broken in next().
        bool draw(int transparent, int disposal)
        {
            GifImageDesc const& desc = m_gif->Image;
            // A frame's own colour table wins over the one shared by the whole file.
            ColorMapObject const* map = desc.ColorMap ? desc.ColorMap : m_gif->SColorMap;
            if (!map || desc.Width <= 0 || desc.Height <= 0)
                return false;
            // The copy must be taken before any row is painted, as it is what dispose() restores.
            if (disposal == 3)
                m_saved = m_canvas.bytes;
            // A frame may lie partly or wholly outside the canvas. This gives the start and end of
            // its visible part along one axis, the two being equal when nothing is visible. The
            // sum is done in long and clamped before it becomes unsigned.
            auto clip = [](int from, int length, std::uint32_t limit) {
                long const a = std::clamp<long>(from, 0, limit);
                long const b = std::clamp<long>(static_cast<long>(from) + length, 0, limit);
                return std::pair { static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b) };
            };
            auto const [left, right] = clip(desc.Left, desc.Width, m_canvas.width);
            auto const [top, bottom] = clip(desc.Top, desc.Height, m_canvas.height);
            m_box = { left, top, right, bottom };
            m_disposal = disposal;
            // giflib decodes whole rows, so the buffer is as wide as the frame even where part of
            // it is clipped.
            m_line.resize(static_cast<std::size_t>(desc.Width));
            // Each index's four bytes once, and which indexes draw at all.
            std::array<std::array<std::uint8_t, 4>, 256> colours {};
            // Indexes past the end of the colour table stay false, so their pixels leave the
            // canvas untouched, just as transparent ones do.
            std::array<bool, 256> drawn {};
            for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
                GifColorType const& colour = map->Colors[i];
                colours[static_cast<std::size_t>(i)] = { colour.Red, colour.Green, colour.Blue, 255 };
                drawn[static_cast<std::size_t>(i)] = i != transparent;
            }
            // The part of each row inside the canvas.
            std::size_t const skip = desc.Left < 0 ? static_cast<std::size_t>(-static_cast<long>(desc.Left)) : 0;
            // With Left -3 and Width 10 on a canvas 8 wide, left is 0, right is 7 and skip is 3:
            // decoded pixels 3 to 9 land in columns 0 to 6.
            std::size_t const count = right - left;
            // `row` counts from the top of the frame and the target is worked out from it each
            // time, so rows may come in any order, as interlaced ones are stored.
            auto put_line = [&](int row) {
                long const y = static_cast<long>(desc.Top) + row;
                if (y < 0 || y >= static_cast<long>(m_canvas.height))
                    return;
                std::uint8_t* to = &m_canvas.bytes[(static_cast<std::size_t>(y) * m_canvas.width + left) * 4];
                GifPixelType const* from = m_line.data() + skip;
                for (std::size_t i = 0; i < count; ++i, to += 4) {
                    if (drawn[from[i]])
                        std::memcpy(to, colours[from[i]].data(), 4);
                }
            };
            return raster::gif_rows(m_gif.get(), m_line, desc.Height, desc.Interlace, put_line);
        }

        // The order of these members matters. m_source is built from *m_file, and giflib keeps the
        // address of m_source, so the handle has to be closed first; members are destroyed in
        // reverse order.
        std::unique_ptr<wendle_fs::FsFile> m_file;
        raster::Source m_source;
        std::unique_ptr<GifFileType, GifClose> m_gif;
        Raster m_canvas;
        std::vector<std::uint8_t> m_saved;
        std::vector<GifPixelType> m_line;
        Box m_box;
        int m_disposal = 0;
    };

    // --- WebP: the decoder composes; it wants the whole file in memory.

    struct AnimDecoderDelete {
        void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
    };

    class WebPFrames final : public FrameSequence {
    public:
        explicit WebPFrames(std::string bytes)
            : m_bytes(std::move(bytes))
        {
        }

        bool open()
        {
            auto const* data = reinterpret_cast<std::uint8_t const*>(m_bytes.data());
            WebPBitstreamFeatures features {};
            // A still WebP is refused here, so this sequence is for animated ones only.
            if (WebPGetFeatures(data, m_bytes.size(), &features) != VP8_STATUS_OK || !features.has_animation)
                return false;
            // The decoder sets aside two canvases as it starts: the size is
            // checked from the header before it does.
            auto const width = static_cast<std::uint64_t>(std::max(features.width, 0));
            auto const height = static_cast<std::uint64_t>(std::max(features.height, 0));
            if (width == 0 || height == 0 || width > MAX_RASTER_SIDE || height > MAX_RASTER_SIDE
                || width * height * 4 > MOST_WEBP_CANVAS_BYTES)
                return false;
            // Fails when the libwebp header and library don't agree on their interface version.
            WebPAnimDecoderOptions options {};
            if (!WebPAnimDecoderOptionsInit(&options))
                return false;
            options.color_mode = MODE_RGBA;
            options.use_threads = 0;
            WebPData const whole { data, m_bytes.size() };
            m_decoder.reset(WebPAnimDecoderNew(&whole, &options));
            WebPAnimInfo info {};
            if (!m_decoder || !WebPAnimDecoderGetInfo(m_decoder.get(), &info))
                return false;
            // The limits above were applied to the header's size. next() copies by the canvas
            // size, so the decoder must report the very same one.
            if (info.canvas_width != width || info.canvas_height != height)
                return false;
            m_canvas.width = info.canvas_width;
            m_canvas.height = info.canvas_height;
            m_canvas.layout = Layout::Rgba8;
            return true;
        }

        Step next() override
        {
            if (!WebPAnimDecoderHasMoreFrames(m_decoder.get()))
                return step::End {};
            std::uint8_t* pixels = nullptr;
            int timestamp = 0;
            if (!WebPAnimDecoderGetNext(m_decoder.get(), &pixels, &timestamp) || !pixels)
                return step::Broken {};
            // The pixels belong to the decoder, which reuses them for the next frame, so they are
            // copied out.
            m_canvas.bytes.assign(pixels, pixels + static_cast<std::size_t>(m_canvas.width) * m_canvas.height * 4);
            // Timestamps are where each frame ends.
            auto const duration = static_cast<std::uint32_t>(std::max(timestamp - m_last, 0));
            m_last = timestamp;
            return step::Canvas { &m_canvas, duration, 1 };
        }

    private:
        // The decoder reads from these bytes for as long as it lives without copying them, so they
        // are declared before it and must not change once open() has run.
        std::string m_bytes;
        std::unique_ptr<WebPAnimDecoder, AnimDecoderDelete> m_decoder;
        Raster m_canvas;
        int m_last = 0;
    };

    // Reads until the file yields nothing more instead of relying on a stated size. A failed read
    // or more than `cap` bytes gives none; exactly `cap` bytes is allowed.
    std::optional<std::string> read_whole(wendle_fs::FsFile& file, std::uint64_t cap)
    {
        std::string bytes;
        std::vector<char> chunk(raster::Source::BUFFER);
        for (;;) {
            auto got = file.read(chunk);
            if (!got)
                return std::nullopt;
            if (*got == 0)
                return bytes;
            if (bytes.size() + *got > cap)
                return std::nullopt;
            bytes.append(chunk.data(), *got);
        }
    }

    // Always holds a value, and stream_first() and hold_frames() dereference it unchecked on that
    // account.
    std::optional<Frame> frame_of(step::Canvas const& canvas)
    {
        return Frame { color_image(*canvas.raster), delay_seconds(canvas.numerator, canvas.denominator) };
    }

    std::uint64_t image_pixels(gui::ColorImage const& image)
    {
        return static_cast<std::uint64_t>(image.width()) * image.height();
    }

    std::optional<Picture> stream_first(FrameSequence& sequence, Animated format)
    {
        Step first = sequence.next();
        auto const* canvas = std::get_if<step::Canvas>(&first);
        if (!canvas)
            return std::nullopt;
        // One step is enough. If the first step is End or Broken there is nothing to show, and the
        // result above is none.
        return picture::Streamed { *frame_of(*canvas), format };
    }

    std::optional<Picture> hold_frames(wendle_fs::Fs const& fs, wendle_fs::VPath const& path, Animated format)
    {
        std::unique_ptr<FrameSequence> sequence = frames_of(fs, path, format);
        if (!sequence)
            return std::nullopt;
        picture::Frames frames;
        std::uint64_t pixels = 0;
        for (;;) {
            Step step = sequence->next();
            // Damage part-way drops the frames gathered so far: the file is held whole or not at
            // all.
            if (std::holds_alternative<step::Broken>(step))
                return std::nullopt;
            if (std::holds_alternative<step::End>(step)) {
                if (frames.frames.size() < 2)
                    return std::nullopt;
                return frames;
            }
            Frame frame = *frame_of(std::get<step::Canvas>(step));
            // Counted from the converted image, since that is what stays in memory, not from the
            // canvas.
            std::uint64_t const more = image_pixels(frame.image);
            // Tested before the frame is added, so exactly MOST_HELD_FRAMES frames are still held;
            // one more switches to streaming.
            if (frames.frames.size() >= MOST_HELD_FRAMES || pixels + more > MOST_HELD_PIXELS) {
                // Too long or too large after all (the scan couldn't tell):
                // the first frame shows and the rest streams.
                if (frames.frames.empty())
                    return std::nullopt;
                return picture::Streamed { std::move(frames.frames.front()), format };
            }
            pixels += more;
            frames.frames.push_back(std::move(frame));
        }
    }

} // namespace

std::optional<Scan> scan_gif(std::span<char const> bytes)
{
    // 13 bytes are the six of the signature and the seven of the screen descriptor, whose flags
    // byte at 10 tells whether a shared colour table follows.
    if (bytes.size() < 13 || !(code_at(bytes, 0, "GIF87a") || code_at(bytes, 0, "GIF89a")))
        return std::nullopt;
    Scan scan;
    scan.width = le16_at(bytes, 6);
    scan.height = le16_at(bytes, 8);
    std::uint64_t p = 13 + colour_table(byte_at(bytes, 10));
    if (p >= bytes.size())
        return std::nullopt;
    for (;;) {
        if (p >= bytes.size())
            return std::nullopt;
        switch (byte_at(bytes, p)) {
        // An extension: the marker, a label byte, then sub-blocks. The label isn't looked at, as
        // no extension changes the count.
        case 0x21: {
            std::optional<std::uint64_t> const after = skip_sub_blocks(bytes, p + 2);
            if (!after)
                return std::nullopt;
            p = *after;
            break;
        }
        case 0x2C: {
            if (p + 9 >= bytes.size())
                return std::nullopt;
            // Skips the ten bytes of the image descriptor, its own colour table if any, and the
            // one byte of LZW code size. For p = 13 and no table, the first sub-block is at 24. A
            // start past the end is caught by skip_sub_blocks().
            std::uint64_t const start = p + 10 + colour_table(byte_at(bytes, p + 9)) + 1;
            std::optional<std::uint64_t> const after = skip_sub_blocks(bytes, start);
            if (!after)
                return std::nullopt;
            p = *after;
            ++scan.frames;
            break;
        }
        // The trailer is the only way to a result; bytes after it are ignored.
        case 0x3B:
            return scan;
        default:
            return std::nullopt;
        }
    }
}

std::optional<Scan> scan_webp(std::span<char const> bytes)
{
    // 20 bytes are the 12 of the RIFF header and one chunk header of 8.
    if (bytes.size() < 20 || !code_at(bytes, 0, "RIFF") || !code_at(bytes, 8, "WEBP"))
        return std::nullopt;
    Scan scan;
    bool extended = false;
    // 64-bit positions: a size near 2^32 walks past the end, never around.
    std::uint64_t c = 12;
    while (c + 8 <= bytes.size()) {
        std::uint64_t const size = le32_at(bytes, c + 4);
        if (code_at(bytes, c, "VP8X")) {
            if (c + 18 > bytes.size())
                return std::nullopt;
            // VP8X stores each side less one in three bytes, so a stored 639 means 640.
            scan.width = le24_at(bytes, c + 12) + 1;
            scan.height = le24_at(bytes, c + 15) + 1;
            extended = true;
        } else if (code_at(bytes, c, "ANMF")) {
            // Counted by chunk header alone. The frame's inner chunks lie within its size and are
            // stepped over with it.
            ++scan.frames;
        }
        // Chunks are padded to an even length, and the pad byte isn't part of the size: a size of
        // 5 moves on by 14.
        c += 8 + size + (size & 1);
    }
    if (!extended)
        return std::nullopt;
    return scan;
}

double delay_seconds(std::uint32_t numerator, std::uint32_t denominator)
{
    double const ms = denominator == 0 ? 0.0 : static_cast<double>(numerator) / static_cast<double>(denominator);
    // A GIF delay of 1 centisecond arrives as 10 ms and shows for 0.1 s; one of 2 arrives as 20
    // ms, isn't below the limit, and shows for 0.02 s.
    return ms < SHORTEST_DELAY_MS ? SHORT_DELAY_SHOWN : ms / 1000.0;
}

std::unique_ptr<FrameSequence> frames_of(wendle_fs::Fs const& fs, wendle_fs::VPath const& path, Animated format)
{
    auto file = fs.open(path);
    if (!file)
        return nullptr;
    // A GIF keeps the file open and reads it as the frames are asked for; the WebP branch is done
    // with the file once its bytes are in memory.
    if (format == Animated::Gif) {
        auto gif = std::make_unique<GifFrames>(std::move(*file));
        if (!gif->open())
            return nullptr;
        return gif;
    }
    std::optional<std::string> bytes = read_whole(**file, MAX_RASTER_BYTES);
    if (!bytes)
        return nullptr;
    auto webp = std::make_unique<WebPFrames>(std::move(*bytes));
    if (!webp->open())
        return nullptr;
    return webp;
}

std::optional<Picture> animation(wendle_fs::Fs const& fs, wendle_fs::VPath const& path, Animated format)
{
    // The scan reads the file once and decodes nothing; a file too large to
    // read whole is decoded frame by frame instead.
    std::optional<Scan> scan;
    // If the size is unknown, too large, or the read fails, `scan` stays empty. So it does when
    // the scan rejects the bytes. hold_frames() then decides by decoding, with its own limits on
    // frames and pixels.
    if (auto const meta = fs.metadata(path); meta && meta->size <= MAX_RASTER_BYTES) {
        if (auto bytes = fs.read(path)) {
            std::span<char const> const all(bytes->data(), bytes->size());
            scan = format == Animated::Gif ? scan_gif(all) : scan_webp(all);
        }
    }
    if (scan) {
        if (scan->frames < 2)
            return std::nullopt;
        // Judged by the fitted size, because frames are held at that size and not at the canvas's.
        auto const [width, height] = fitted_size(scan->width, scan->height);
        std::uint64_t const pixels = static_cast<std::uint64_t>(width) * height;
        // The division keeps the product from overflowing on a huge frame count, and the test for
        // 0 keeps the division valid. At a fitted 640 x 360, 230,400 pixels, up to 72 frames are
        // held and a 73rd means streaming.
        bool const fits = scan->frames <= MOST_HELD_FRAMES && (pixels == 0 || scan->frames <= MOST_HELD_PIXELS / pixels)
            && scan->frames * pixels <= MOST_HELD_PIXELS;
        if (!fits) {
            std::unique_ptr<FrameSequence> sequence = frames_of(fs, path, format);
            if (!sequence)
                return std::nullopt;
            // The sequence is closed on return; the result carries just the first frame and the
            // format.
            return stream_first(*sequence, format);
        }
    }
    return hold_frames(fs, path, format);
}

} // namespace wendle_ui::images
