/*
 * Decodes PNG, JPEG, GIF, WebP, BMP and TIFF pictures into plain 8-bit rows, or reads just their
 * size from the header. Bytes come through Source, a buffered window over a file whose position
 * and failure flag are shared state, so one source serves one decode at a time. sniff tells the
 * Format from the first bytes; decode and header_size both go through run to the decoder for that
 * format. Each decoder holds the claimed size against Limits before it allocates the pixels it
 * returns. Library state sits in small owners that free it on the way out, also after a long jump.
 */
#include "wendle_ui/images/raster.hpp"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace wendle_ui::images::raster {

// --- Reading through the buffer.

std::size_t Source::read(void* out, std::size_t count)
{
    // Goes on over as many refills as it takes. A count short of the one asked for means the file
    // ended or failed, so callers that need all the bytes compare the two.
    auto* to = static_cast<char*>(out);
    std::size_t done = 0;
    while (done < count) {
        if (m_at == m_end && !refill(m_end))
            break;
        std::size_t const n = std::min(count - done, m_end - m_at);
        std::memcpy(to + done, m_buffer.data() + m_at, n);
        m_at += n;
        done += n;
    }
    return done;
}

// Lends the unread part of the buffer without copying and counts it as consumed at once. The span
// points into m_buffer, so it holds only until the next refill. Empty means the end of the file or
// a failed read; m_failed tells them apart.
std::span<char const> Source::next_chunk()
{
    if (m_at == m_end && !refill(m_end))
        return {};
    std::span<char const> chunk(m_buffer.data() + m_at, m_end - m_at);
    m_at = m_end;
    return chunk;
}

// Shows bytes without consuming them, so the next read starts with the same ones. One refill may
// bring fewer than asked, hence the loop. The result is shorter than `count` when the file ends
// first or `count` exceeds BUFFER.
std::span<char const> Source::peek(std::size_t count)
{
    count = std::min(count, BUFFER);
    while (m_end - m_at < count) {
        if (!refill(m_at))
            break;
    }
    return { m_buffer.data() + m_at, std::min(count, m_end - m_at) };
}

// m_base is the file offset of the first buffered byte, and the file itself stands at m_base +
// m_end. With m_base 0, m_at 10 and m_end 100, refill(10) moves 90 bytes to the front and sets
// m_base 10, m_at 0 and m_end 90 before reading on.
bool Source::refill(std::size_t keep_from)
{
    // Keeps the bytes from `keep_from` on, moved to the front, and reads more
    // behind them; false when nothing more came.
    if (m_failed)
        return false;
    std::size_t const kept = m_end - keep_from;
    std::memmove(m_buffer.data(), m_buffer.data() + keep_from, kept);
    m_base += keep_from;
    m_at -= std::min(m_at, keep_from);
    m_end = kept;
    if (m_end == BUFFER)
        return false;
    auto got = m_file.read(std::span<char>(m_buffer.data() + m_end, BUFFER - m_end));
    if (!got) {
        // A read error sticks: later refills and seeks fail at once instead of carrying on from an
        // unknown file position.
        m_failed = true;
        return false;
    }
    m_end += *got;
    return *got > 0;
}

// Moves within the buffer when it can, backwards too, and touches the file only for a position
// outside it. With m_base 4096 and m_end 1000, position 5096 still counts as inside: m_at lands on
// m_end and the next read refills from there. Position 5097 moves the file and drops the buffer.
bool Source::seek(std::uint64_t position)
{
    if (m_failed)
        return false;
    if (position >= m_base && position <= m_base + m_end) {
        m_at = static_cast<std::size_t>(position - m_base);
        return true;
    }
    if (position > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return false;
    if (!m_file.seek(static_cast<std::int64_t>(position), wendle_fs::SeekFrom::Start)) {
        m_failed = true;
        return false;
    }
    m_base = position;
    m_at = 0;
    m_end = 0;
    return true;
}

std::optional<std::uint64_t> Source::length()
{
    auto length = m_file.stream_len();
    if (!length)
        return std::nullopt;
    return *length;
}

wendle_shared::Result<std::size_t> MemoryFile::read(std::span<char> buffer)
{
    // seek can leave m_at past the end, so this test comes first and keeps the subtraction below
    // from wrapping.
    if (m_at >= m_bytes.size())
        return std::size_t { 0 };
    std::size_t const n = std::min<std::size_t>(buffer.size(), m_bytes.size() - m_at);
    std::memcpy(buffer.data(), m_bytes.data() + m_at, n);
    m_at += n;
    return n;
}

wendle_shared::Result<std::uint64_t> MemoryFile::seek(std::int64_t offset, wendle_fs::SeekFrom from)
{
    // Positions past the end are accepted and then read as empty. A refused seek leaves m_at
    // alone: in 10 bytes, -4 from the end gives 6, while -11 is an error.
    std::int64_t base = 0;
    if (from == wendle_fs::SeekFrom::End)
        base = static_cast<std::int64_t>(m_bytes.size());
    else if (from == wendle_fs::SeekFrom::Current)
        base = static_cast<std::int64_t>(m_at);
    if ((offset < 0 && -offset > base))
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidInput, "invalid seek to a negative position");
    m_at = static_cast<std::uint64_t>(base + offset);
    return m_at;
}

// Dividing the budget instead of multiplying the pixels avoids an overflow. With 1000 bytes at 3
// bytes a pixel the quotient is 333, so 20 x 16 passes and 20 x 17 doesn't. `bytes_per_pixel` must
// not be zero. An empty side is refused, so code past this check can count on at least one pixel.
bool within(Limits const& limits, std::uint64_t width, std::uint64_t height, std::uint64_t bytes_per_pixel)
{
    if (width == 0 || height == 0)
        return false;
    if (limits.side && (width > *limits.side || height > *limits.side))
        return false;
    // Sides come from 32-bit fields, so the product of three fits in 128 bits
    // only; refuse before it could wrap.
    if (width > (std::uint64_t { 1 } << 32) || height > (std::uint64_t { 1 } << 32))
        return false;
    std::uint64_t const pixels = width * height;
    return pixels <= limits.bytes / bytes_per_pixel;
}

// Looks at the leading bytes only, so a match is a guess the decoder still has to confirm, above
// all for the two letters of BMP. A head that is too short matches nothing, as substr then gives a
// shorter string.
std::optional<Format> sniff(std::span<char const> head)
{
    std::string_view const bytes(head.data(), head.size());
    auto starts = [&](std::string_view magic) { return bytes.substr(0, magic.size()) == magic; };
    if (starts("\x89PNG\r\n\x1a\n"))
        return Format::Png;
    if (starts("\xff\xd8\xff"))
        return Format::Jpeg;
    if (starts("GIF87a") || starts("GIF89a"))
        return Format::Gif;
    // Bytes 4 to 7 hold the RIFF size and are skipped. The length test also keeps substr(8, 4)
    // from throwing on a short head.
    if (bytes.size() >= 12 && starts("RIFF") && bytes.substr(8, 4) == "WEBP")
        return Format::WebP;
    if (starts("BM"))
        return Format::Bmp;
    // The explicit lengths are needed because these marks contain a zero byte, where a plain
    // literal would stop.
    if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4)))
        return Format::Tiff;
    return std::nullopt;
}

namespace {

    Layout layout_of_channels(int channels)
    {
        switch (channels) {
        case 1:
            return Layout::Gray8;
        case 2:
            return Layout::GrayAlpha8;
        case 3:
            return Layout::Rgb8;
        default:
            return Layout::Rgba8;
        }
    }

    // --- PNG, read through the buffer; libpng reports errors by a long jump.

    void png_from_source(png_structp png, png_bytep data, std::size_t length)
    {
        // The read callback has no return value to report a short read with, so it ends in
        // png_error, which jumps back to the setjmp in png_read_all.
        auto* source = static_cast<Source*>(png_get_io_ptr(png));
        if (source->read(data, length) != length)
            png_error(png, "the file ends early");
    }

    // libpng prints errors unless its handler leaves by the jump itself.
    [[noreturn]] void png_stop(png_structp png, png_const_charp)
    {
        png_longjmp(png, 1);
    }
    void png_quiet(png_structp, png_const_charp) { }

    // Owns both libpng structs. It lives in png_decode, outside the frame that calls setjmp, so
    // its destructor runs normally whether png_read_all finished or was jumped back into.
    struct PngHandles {
        png_structp png = nullptr;
        png_infop info = nullptr;
        ~PngHandles() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    };

    // A long jump skips the destructors of what it leaves behind, so `out` and `rows` belong to
    // the caller and this function declares no local that owns memory. A change here has to keep
    // to that.
    bool png_read_all(PngHandles& h, Source& source, Limits const& limits, bool header_only, Decoded& out,
        std::vector<png_bytep>& rows)
    {
        if (setjmp(png_jmpbuf(h.png)))
            return false;
        png_set_read_fn(h.png, &source, &png_from_source);
        std::uint32_t const side = limits.side.value_or(0x7fffffff);
        // With these limits libpng refuses an oversized header by itself during png_read_info. The
        // next call caps what a single chunk may allocate, at 1 GiB or the byte budget if that is
        // smaller.
        png_set_user_limits(h.png, side, side);
        png_set_chunk_malloc_max(h.png, static_cast<png_alloc_size_t>(std::min<std::uint64_t>(limits.bytes, 1u << 30)));
        png_read_info(h.png, h.info);
        std::uint32_t const width = png_get_image_width(h.png, h.info);
        std::uint32_t const height = png_get_image_height(h.png, h.info);
        out.full_width = width;
        out.full_height = height;
        // One byte a pixel is the least a layout takes, so a header can pass here and the picture
        // still be refused once its channels are known.
        if (header_only)
            return within(limits, width, height, 1);
        // Colours as stored: no gamma or profile is applied.
        png_set_expand(h.png);
        // The expand step turns palettes into RGB, small greys into 8 bits and a transparent
        // colour into alpha; this one cuts 16 bits to 8. That leaves one to four channels of one
        // byte each.
        png_set_scale_16(h.png);
        // Has to be asked for before png_read_update_info. The pass count isn't needed, because
        // png_read_image runs the passes itself.
        int const passes = png_set_interlace_handling(h.png);
        (void)passes;
        png_read_update_info(h.png, h.info);
        int const channels = png_get_channels(h.png, h.info);
        std::size_t const row_bytes = png_get_rowbytes(h.png, h.info);
        // The row length test confirms one byte a channel: an RGBA row of 100 pixels must take 400
        // bytes, or the bytes would not match the layout set below.
        if (!within(limits, width, height, static_cast<std::uint64_t>(channels))
            || row_bytes != static_cast<std::size_t>(width) * static_cast<std::size_t>(channels))
            return false;
        out.raster.width = width;
        out.raster.height = height;
        out.raster.layout = layout_of_channels(channels);
        out.raster.bytes.resize(row_bytes * height);
        // Interlaced pictures are filled in over several passes, so libpng needs pointers to all
        // the rows at once.
        rows.resize(height);
        for (std::uint32_t y = 0; y < height; ++y)
            rows[y] = out.raster.bytes.data() + row_bytes * y;
        png_read_image(h.png, rows.data());
        return true;
    }

    std::optional<Decoded> png_decode(Source& source, Limits const& limits, bool header_only)
    {
        PngHandles h;
        h.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &png_stop, &png_quiet);
        if (!h.png)
            return std::nullopt;
        h.info = png_create_info_struct(h.png);
        if (!h.info)
            return std::nullopt;
        Decoded out;
        std::vector<png_bytep> rows;
        if (!png_read_all(h, source, limits, header_only, out, rows))
            return std::nullopt;
        return out;
    }

    // --- JPEG, read straight from the buffer.

    struct JpegSource {
        // Must stay first: the callbacks get a pointer to the manager and cast it back to the
        // JpegSource around it. JpegErrors relies on the same order.
        jpeg_source_mgr manager {};
        Source* source = nullptr;
    };

    // A made-up end-of-image marker. jpeg_source_skip also compares against its address to see
    // that the file has run out.
    constexpr JOCTET JPEG_END[2] = { 0xff, JPEG_EOI };

    void jpeg_source_init(j_decompress_ptr) { }

    // Returns TRUE even at the end, because FALSE would ask libjpeg to suspend and wait for more
    // data. The chunk stays valid while libjpeg works through it, as the source isn't touched
    // again until the next fill.
    boolean jpeg_source_fill(j_decompress_ptr info)
    {
        auto* own = reinterpret_cast<JpegSource*>(info->src);
        std::span<char const> chunk = own->source->next_chunk();
        if (chunk.empty()) {
            // A file cut short reads as ending there, as libjpeg expects.
            own->manager.next_input_byte = JPEG_END;
            own->manager.bytes_in_buffer = 2;
            return TRUE;
        }
        own->manager.next_input_byte = reinterpret_cast<JOCTET const*>(chunk.data());
        own->manager.bytes_in_buffer = chunk.size();
        return TRUE;
    }

    // Skips across chunks: with 10 bytes left, a skip of 25 uses those up, fetches a chunk of,
    // say, 100 and moves 15 into it, leaving 85. At the end of the file it stops with the marker
    // unread, so the decoder finds it next.
    void jpeg_source_skip(j_decompress_ptr info, long count)
    {
        if (count <= 0)
            return;
        auto* own = reinterpret_cast<JpegSource*>(info->src);
        auto remaining = static_cast<std::size_t>(count);
        while (remaining > own->manager.bytes_in_buffer) {
            remaining -= own->manager.bytes_in_buffer;
            own->manager.bytes_in_buffer = 0;
            jpeg_source_fill(info);
            if (own->manager.next_input_byte == JPEG_END)
                return;
        }
        own->manager.next_input_byte += remaining;
        own->manager.bytes_in_buffer -= remaining;
    }

    void jpeg_source_term(j_decompress_ptr) { }

    struct JpegErrors {
        jpeg_error_mgr manager {};
        std::jmp_buf jump {};
    };

    // libjpeg's own error_exit ends the process, and a replacement must not return, so control
    // goes back to the setjmp in jpeg_read_all.
    void jpeg_fail(j_common_ptr info)
    {
        std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
    }

    // Warnings about damaged data arrive here as well. Dropping them means that a picture libjpeg
    // can patch up still decodes.
    void jpeg_silent(j_common_ptr, int) { }

    // Outlives jpeg_read_all, so its destructor also runs after a jump. `created` stays false
    // until libjpeg has set up `info`, which keeps the destructor from destroying a struct that
    // was never made.
    struct JpegState {
        jpeg_decompress_struct info {};
        JpegErrors errors {};
        JpegSource source {};
        bool created = false;
        ~JpegState()
        {
            if (created)
                jpeg_destroy_decompress(&info);
        }
    };

    // The largest DCT reduction (1/2, 1/4, 1/8) that still gives at least the
    // fitted size, so the box filter only finishes the job.
    unsigned jpeg_reduction(std::uint32_t width, std::uint32_t height, std::optional<std::uint32_t> fit)
    {
        if (!fit)
            return 1;
        auto const [w, h] = fitted_size(width, height);
        if (w == width && h == height)
            return 1;
        // Tries the strongest reduction first, rounding up as libjpeg does. If fitted_size gives
        // 1000 x 667 for 3000 x 2000, then 1/8 (375 x 250) and 1/4 (750 x 500) are too small, and
        // 1/2 (1500 x 1000) is chosen.
        for (unsigned denominator : { 8u, 4u, 2u }) {
            auto const scaled = [&](std::uint32_t side) { return (side + denominator - 1) / denominator; };
            if (scaled(width) >= w && scaled(height) >= h)
                return denominator;
        }
        return 1;
    }

    // Follows the same rule as png_read_all: no local that owns memory may be alive during a
    // libjpeg call. `rgb` keeps to it by coming after the last one.
    bool jpeg_read_all(JpegState& s, Limits const& limits, bool header_only, Decoded& out)
    {
        if (setjmp(s.errors.jump))
            return false;
        jpeg_create_decompress(&s.info);
        s.created = true;
        // Set only after jpeg_create_decompress, which clears the struct apart from the error
        // manager and client data.
        s.info.src = &s.source.manager;
        s.info.mem->max_memory_to_use = static_cast<long>(std::min<std::uint64_t>(limits.bytes, 1u << 30));
        jpeg_read_header(&s.info, TRUE);
        out.full_width = s.info.image_width;
        out.full_height = s.info.image_height;
        if (header_only)
            return within(limits, out.full_width, out.full_height, 1);
        // Checks the full size before libjpeg allocates for decoding. The later check takes the
        // reduced size with its real component count, so a large photo can fit the budget through
        // its reduction.
        if (!within(limits, out.full_width, out.full_height, 1))
            return false;
        // libjpeg turns YCCK into CMYK but can't turn CMYK into RGB, so these pictures come out
        // with four components and are converted at the end.
        bool const cmyk = s.info.jpeg_color_space == JCS_CMYK || s.info.jpeg_color_space == JCS_YCCK;
        if (s.info.num_components == 1)
            s.info.out_color_space = JCS_GRAYSCALE;
        else if (cmyk)
            s.info.out_color_space = JCS_CMYK;
        else
            s.info.out_color_space = JCS_RGB;
        // Scale and colour space must be set between jpeg_read_header, which puts in defaults, and
        // jpeg_start_decompress, which fixes the output size read next.
        s.info.scale_num = 1;
        s.info.scale_denom = jpeg_reduction(out.full_width, out.full_height, limits.fit);
        jpeg_start_decompress(&s.info);
        std::uint32_t const width = s.info.output_width;
        std::uint32_t const height = s.info.output_height;
        auto const components = static_cast<std::uint64_t>(s.info.output_components);
        if (!within(limits, width, height, components))
            return false;
        out.raster.width = width;
        out.raster.height = height;
        std::size_t const row_bytes = static_cast<std::size_t>(width) * components;
        out.raster.bytes.resize(row_bytes * height);
        while (s.info.output_scanline < height) {
            JSAMPROW row = out.raster.bytes.data() + row_bytes * s.info.output_scanline;
            if (jpeg_read_scanlines(&s.info, &row, 1) != 1)
                return false;
        }
        if (cmyk) {
            // Adobe's files store CMYK inverted; this reads them as most
            // viewers do.
            std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
            // A stored 255 means no ink, so each colour is scaled by the fourth value: 200, 100,
            // 50 with 128 gives 100, 50, 25.
            for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) {
                std::uint8_t const* p = &out.raster.bytes[i * 4];
                for (int c = 0; c < 3; ++c)
                    rgb[i * 3 + c] = static_cast<std::uint8_t>(p[c] * p[3] / 255);
            }
            out.raster.bytes = std::move(rgb);
            out.raster.layout = Layout::Rgb8;
        } else {
            out.raster.layout = components == 1 ? Layout::Gray8 : Layout::Rgb8;
        }
        return true;
    }

    std::optional<Decoded> jpeg_decode(Source& source, Limits const& limits, bool header_only)
    {
        auto state = std::make_unique<JpegState>();
        // The error manager goes in first, since jpeg_create_decompress already reports through
        // it. jpeg_std_error fills the whole manager, so the two replaced callbacks have to be set
        // after it.
        state->info.err = jpeg_std_error(&state->errors.manager);
        state->errors.manager.error_exit = &jpeg_fail;
        state->errors.manager.emit_message = &jpeg_silent;
        state->source.source = &source;
        state->source.manager.init_source = &jpeg_source_init;
        state->source.manager.fill_input_buffer = &jpeg_source_fill;
        state->source.manager.skip_input_data = &jpeg_source_skip;
        state->source.manager.resync_to_restart = &jpeg_resync_to_restart;
        state->source.manager.term_source = &jpeg_source_term;
        Decoded out;
        if (!jpeg_read_all(*state, limits, header_only, out))
            return std::nullopt;
        return out;
    }

    // --- GIF: the first frame drawn onto a clear canvas.

    int gif_from_source(GifFileType* gif, GifByteType* out, int count)
    {
        auto* source = static_cast<Source*>(gif->UserData);
        return static_cast<int>(source->read(out, static_cast<std::size_t>(std::max(count, 0))));
    }

    struct GifCloser {
        void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
    };

    std::optional<Decoded> gif_decode(Source& source, Limits const& limits, bool header_only)
    {
        int error = 0;
        std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, &gif_from_source, &error));
        if (!gif)
            return std::nullopt;
        Decoded out;
        out.full_width = static_cast<std::uint32_t>(std::max(gif->SWidth, 0));
        out.full_height = static_cast<std::uint32_t>(std::max(gif->SHeight, 0));
        if (!within(limits, out.full_width, out.full_height, 4))
            return std::nullopt;
        if (header_only)
            return out;
        // No palette index is -1, so without a transparency mark no pixel is skipped. The value
        // that counts is from the last graphics control block before the frame.
        int transparent = -1;
        for (;;) {
            GifRecordType record = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
                return std::nullopt;
            if (record == TERMINATE_RECORD_TYPE)
                return std::nullopt;
            if (record == EXTENSION_RECORD_TYPE) {
                int code = 0;
                GifByteType* data = nullptr;
                if (DGifGetExtension(gif.get(), &code, &data) == GIF_ERROR)
                    return std::nullopt;
                // data[0] is the block's length. After it come the flags, two bytes of delay and,
                // at 4, the transparent index, which means something only when the lowest flag is
                // set.
                if (code == GRAPHICS_EXT_FUNC_CODE && data && data[0] >= 4)
                    transparent = (data[1] & 1) ? data[4] : -1;
                // The remaining sub-blocks must be drained, or the next record type would be read
                // from the middle of this extension.
                while (data) {
                    if (DGifGetExtensionNext(gif.get(), &data) == GIF_ERROR)
                        return std::nullopt;
                }
                continue;
            }
            if (record != IMAGE_DESC_RECORD_TYPE)
                continue;
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
                return std::nullopt;
            GifImageDesc const& desc = gif->Image;
            ColorMapObject const* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
            if (!map || desc.Width <= 0 || desc.Height <= 0)
                return std::nullopt;
            Raster& raster = out.raster;
            raster.width = out.full_width;
            raster.height = out.full_height;
            raster.layout = Layout::Rgba8;
            // The frame may cover only part of the canvas. What it leaves out stays zero, fully
            // transparent; the file's background colour isn't used.
            raster.bytes.assign(static_cast<std::size_t>(raster.width) * raster.height * 4, 0);
            std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
            auto put_line = [&](int row) {
                // The frame's place and size aren't bound by the canvas, so rows and pixels
                // outside it are dropped here. `line` still takes the frame's full width, because
                // the compressed data runs on through the hidden pixels.
                int const y = desc.Top + row;
                if (y < 0 || static_cast<std::uint32_t>(y) >= raster.height)
                    return;
                for (int i = 0; i < desc.Width; ++i) {
                    int const x = desc.Left + i;
                    int const index = line[static_cast<std::size_t>(i)];
                    if (x < 0 || static_cast<std::uint32_t>(x) >= raster.width || index == transparent
                        || index >= map->ColorCount)
                        continue;
                    GifColorType const& colour = map->Colors[index];
                    std::uint8_t* p = &raster.bytes[(static_cast<std::size_t>(y) * raster.width + x) * 4];
                    p[0] = colour.Red;
                    p[1] = colour.Green;
                    p[2] = colour.Blue;
                    p[3] = 255;
                }
            };
            if (!gif_rows(gif.get(), line, desc.Height, desc.Interlace, put_line))
                return std::nullopt;
            return out;
        }
    }

    // --- WebP: libwebp wants the whole file in memory.

    std::optional<std::string> read_rest(Source& source, std::uint64_t cap)
    {
        std::string bytes;
        for (;;) {
            std::span<char const> chunk = source.next_chunk();
            if (chunk.empty())
                break;
            // Checked before appending, so no more than `cap` bytes are ever gathered.
            if (bytes.size() + chunk.size() > cap)
                return std::nullopt;
            bytes.append(chunk.data(), chunk.size());
        }
        // An empty chunk can also mean a failed read; without this test the part read so far would
        // be handed on as the whole file.
        if (source.failed())
            return std::nullopt;
        return bytes;
    }

    struct AnimDecoderFree {
        void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
    };

    std::optional<Decoded> webp_decode(Source& source, Limits const& limits, bool header_only)
    {
        Decoded out;
        WebPBitstreamFeatures features {};
        if (header_only) {
            // The size sits near the start, so a peek is enough and the source isn't consumed.
            std::span<char const> head = source.peek(Source::BUFFER);
            if (WebPGetFeatures(reinterpret_cast<std::uint8_t const*>(head.data()), head.size(), &features)
                != VP8_STATUS_OK)
                return std::nullopt;
            out.full_width = static_cast<std::uint32_t>(std::max(features.width, 0));
            out.full_height = static_cast<std::uint32_t>(std::max(features.height, 0));
            if (!within(limits, out.full_width, out.full_height, 4))
                return std::nullopt;
            return out;
        }
        std::optional<std::string> bytes = read_rest(source, limits.bytes);
        if (!bytes)
            return std::nullopt;
        auto const* data = reinterpret_cast<std::uint8_t const*>(bytes->data());
        if (WebPGetFeatures(data, bytes->size(), &features) != VP8_STATUS_OK)
            return std::nullopt;
        out.full_width = static_cast<std::uint32_t>(std::max(features.width, 0));
        out.full_height = static_cast<std::uint32_t>(std::max(features.height, 0));
        if (!within(limits, out.full_width, out.full_height, 4))
            return std::nullopt;
        Raster& raster = out.raster;
        raster.width = out.full_width;
        raster.height = out.full_height;
        raster.layout = Layout::Rgba8;
        std::size_t const stride = static_cast<std::size_t>(raster.width) * 4;
        if (!features.has_animation) {
            raster.bytes.resize(stride * raster.height);
            if (!WebPDecodeRGBAInto(
                    data, bytes->size(), raster.bytes.data(), raster.bytes.size(), static_cast<int>(stride)))
                return std::nullopt;
            return out;
        }
        // Only points at `bytes`, which must outlive the decoder. It does, being declared earlier
        // and so destroyed later.
        WebPData const whole { data, bytes->size() };
        WebPAnimDecoderOptions options {};
        if (!WebPAnimDecoderOptionsInit(&options))
            return std::nullopt;
        options.color_mode = MODE_RGBA;
        options.use_threads = 0;
        std::unique_ptr<WebPAnimDecoder, AnimDecoderFree> decoder(WebPAnimDecoderNew(&whole, &options));
        WebPAnimInfo info {};
        if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info))
            return std::nullopt;
        // This canvas size replaces the one from the features, so it needs a check of its own
        // before the copy.
        if (!within(limits, info.canvas_width, info.canvas_height, 4))
            return std::nullopt;
        std::uint8_t* canvas = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || !canvas)
            return std::nullopt;
        raster.width = info.canvas_width;
        raster.height = info.canvas_height;
        out.full_width = raster.width;
        out.full_height = raster.height;
        // The canvas belongs to the decoder and goes away with it, hence the copy. No further
        // frame is asked for.
        raster.bytes.assign(canvas, canvas + static_cast<std::size_t>(raster.width) * raster.height * 4);
        return out;
    }

    // --- BMP: our own reader of the uncompressed kinds.

    std::uint32_t le32(std::uint8_t const* p)
    {
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
            | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    std::uint16_t le16(std::uint8_t const* p)
    {
        return static_cast<std::uint16_t>(p[0] | p[1] << 8);
    }

    // Scales one channel of a 16- or 32-bit pixel to 0 to 255. Mask 0x03e0 gives shift 5 and top
    // 31, so the pixel value 0x0200 yields 16 and then 16 * 255 / 31 = 131.
    struct BmpField {
        std::uint32_t mask = 0;
        int shift = 0;
        std::uint32_t top = 0;
        explicit BmpField(std::uint32_t m)
            : mask(m)
        {
            // With no bit set the loop below would never find its end. `top` stays 0, which take
            // reads as a missing channel.
            if (mask == 0)
                return;
            while (((mask >> shift) & 1) == 0)
                ++shift;
            top = mask >> shift;
        }
        std::uint8_t take(std::uint32_t value, std::uint8_t otherwise = 0) const
        {
            if (top == 0)
                return otherwise;
            return static_cast<std::uint8_t>(static_cast<std::uint64_t>((value & mask) >> shift) * 255 / top);
        }
    };

    std::optional<Decoded> bmp_decode(Source& source, Limits const& limits, bool header_only)
    {
        // Has room for the 14-byte file header and the largest second header accepted. The first
        // read stops after the second header's own size field, which then says how many bytes
        // follow.
        std::uint8_t head[14 + 124] {};
        if (source.read(head, 18) != 18)
            return std::nullopt;
        std::uint32_t const data_at = le32(head + 10);
        std::uint32_t const header = le32(head + 14);
        if (header != 12 && (header < 40 || header > 124))
            return std::nullopt;
        if (source.read(head + 18, header - 4) != header - 4)
            return std::nullopt;
        std::uint8_t const* dib = head + 14;
        // 64 bits wide, so that negating the smallest 32-bit height stays in range.
        std::int64_t width = 0;
        std::int64_t height = 0;
        unsigned bits = 0;
        std::uint32_t compression = 0;
        std::uint32_t colours_used = 0;
        if (header == 12) {
            width = le16(dib + 4);
            height = le16(dib + 6);
            bits = le16(dib + 10);
        } else {
            width = static_cast<std::int32_t>(le32(dib + 4));
            height = static_cast<std::int32_t>(le32(dib + 8));
            bits = le16(dib + 14);
            compression = le32(dib + 16);
            colours_used = le32(dib + 32);
        }
        bool const top_down = height < 0;
        height = height < 0 ? -height : height;
        if (width <= 0)
            return std::nullopt;
        Decoded out;
        out.full_width = static_cast<std::uint32_t>(width);
        out.full_height = static_cast<std::uint32_t>(height);
        if (!within(limits, out.full_width, out.full_height, 4))
            return std::nullopt;
        if (header_only)
            return out;

        // Masks: inside the larger headers, or after the 40-byte one.
        std::uint32_t masks[4] = { 0, 0, 0, 0 };
        bool const fields = compression == 3 || compression == 6;
        // Masks, then palette, are read in the order they lie in the file, since the source only
        // moves forward until the seek to the pixels.
        if (fields && header == 40) {
            std::size_t const count = compression == 6 ? 4 : 3;
            std::uint8_t raw[16] {};
            if (source.read(raw, count * 4) != count * 4)
                return std::nullopt;
            for (std::size_t i = 0; i < count; ++i)
                masks[i] = le32(raw + i * 4);
        } else if (header >= 52) {
            for (std::size_t i = 0; i < (header >= 56 ? 4u : 3u); ++i)
                masks[i] = le32(dib + 40 + i * 4);
        }
        if (compression != 0 && !fields)
            return std::nullopt;
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return std::nullopt;
        if (fields && bits != 16 && bits != 32)
            return std::nullopt;

        std::vector<std::array<std::uint8_t, 3>> palette;
        if (bits <= 8) {
            // Zero stands for the full table and a larger count is capped: at 4 bits, both 0 and
            // 300 give 16 entries.
            std::size_t const entries = colours_used ? std::min<std::uint32_t>(colours_used, 1u << bits) : 1u << bits;
            std::size_t const entry = header == 12 ? 3 : 4;
            palette.resize(entries);
            for (auto& colour : palette) {
                std::uint8_t raw[4] {};
                if (source.read(raw, entry) != entry)
                    return std::nullopt;
                colour = { raw[2], raw[1], raw[0] };
            }
        }
        // Only the three colour masks get defaults. Alpha keeps what the header gave, and where
        // that is 0 the pixels come out opaque.
        if (!fields) {
            if (bits == 16) {
                masks[0] = 0x7c00;
                masks[1] = 0x03e0;
                masks[2] = 0x001f;
            } else if (bits == 32) {
                masks[0] = 0x00ff0000;
                masks[1] = 0x0000ff00;
                masks[2] = 0x000000ff;
            }
        }
        BmpField const red(masks[0]);
        BmpField const green(masks[1]);
        BmpField const blue(masks[2]);
        BmpField const alpha(masks[3]);

        if (!source.seek(data_at))
            return std::nullopt;
        // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, and (120 + 31) / 32 * 4 =
        // 16 bytes, of which 15 hold pixels.
        std::uint64_t const row_bytes = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
        if (row_bytes > limits.bytes)
            return std::nullopt;
        // Uncompressed rows have a known size: a short file claiming a huge
        // picture is refused before its pixels are allocated.
        if (std::optional<std::uint64_t> const length = source.length();
            length && row_bytes * static_cast<std::uint64_t>(height) > *length)
            return std::nullopt;
        Raster& raster = out.raster;
        raster.width = out.full_width;
        raster.height = out.full_height;
        raster.layout = Layout::Rgba8;
        // Filled with 255 because the palette and 24-bit cases below write three bytes a pixel and
        // rely on alpha being opaque already.
        raster.bytes.assign(static_cast<std::size_t>(raster.width) * raster.height * 4, 255);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(row_bytes));
        for (std::uint32_t i = 0; i < raster.height; ++i) {
            if (source.read(row.data(), row.size()) != row.size())
                return std::nullopt;
            // Rows are stored bottom first unless the height was negative: of 4 rows, the first
            // one read goes to row 3.
            std::uint32_t const y = top_down ? i : raster.height - 1 - i;
            std::uint8_t* to = &raster.bytes[static_cast<std::size_t>(y) * raster.width * 4];
            for (std::uint32_t x = 0; x < raster.width; ++x, to += 4) {
                if (bits <= 8) {
                    std::size_t const bit = static_cast<std::size_t>(x) * bits;
                    // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit
                    // 12, so row[1] is shifted by 8 - 4 - 4 = 0 and masked with 15.
                    unsigned const index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                    if (index >= palette.size())
                        return std::nullopt;
                    std::copy(palette[index].begin(), palette[index].end(), to);
                } else if (bits == 24) {
                    to[0] = row[x * 3 + 2];
                    to[1] = row[x * 3 + 1];
                    to[2] = row[x * 3];
                } else {
                    std::uint32_t const value = bits == 16 ? le16(&row[x * 2]) : le32(&row[x * 4]);
                    to[0] = red.take(value);
                    to[1] = green.take(value);
                    to[2] = blue.take(value);
                    to[3] = alpha.take(value, 255);
                }
            }
        }
        return out;
    }

    // --- TIFF through libtiff's client callbacks.

    tmsize_t tiff_read(thandle_t handle, void* out, tmsize_t count)
    {
        auto* source = static_cast<Source*>(handle);
        if (count <= 0)
            return 0;
        return static_cast<tmsize_t>(source->read(out, static_cast<std::size_t>(count)));
    }
    tmsize_t tiff_write(thandle_t, void*, tmsize_t)
    {
        return -1;
    }
    toff_t tiff_seek(thandle_t handle, toff_t offset, int whence)
    {
        auto* source = static_cast<Source*>(handle);
        // Offsets are unsigned, yet a step back still works: it arrives as a huge number and the
        // sum wraps round, so -20 from position 100 gives 80.
        std::uint64_t target = offset;
        if (whence == SEEK_CUR)
            target = source->position() + offset;
        else if (whence == SEEK_END) {
            auto length = source->length();
            if (!length)
                return static_cast<toff_t>(-1);
            target = *length + offset;
        }
        if (!source->seek(target))
            return static_cast<toff_t>(-1);
        return target;
    }
    int tiff_close(thandle_t)
    {
        // The source belongs to the caller, so closing the TIFF leaves it alone.
        return 0;
    }
    toff_t tiff_size(thandle_t handle)
    {
        return static_cast<Source*>(handle)->length().value_or(0);
    }

    struct TiffCloser {
        void operator()(TIFF* tiff) const { TIFFClose(tiff); }
    };

    std::optional<Decoded> tiff_decode(Source& source, Limits const& limits, bool header_only)
    {
        // libtiff's handlers are shared by the whole process. Setting them once keeps threads from
        // racing here, but it also silences other code that relies on them.
        static std::once_flag quiet;
        std::call_once(quiet, [] {
            TIFFSetErrorHandler(nullptr);
            TIFFSetWarningHandler(nullptr);
        });
        // The `m` turns off memory mapping, so no mapping callbacks are needed. Later pictures in
        // the same file are not visited.
        std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpen(
            "picture", "rm", &source, &tiff_read, &tiff_write, &tiff_seek, &tiff_close, &tiff_size, nullptr, nullptr));
        if (!tiff)
            return std::nullopt;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width)
            || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height))
            return std::nullopt;
        Decoded out;
        out.full_width = width;
        out.full_height = height;
        if (!within(limits, width, height, 4))
            return std::nullopt;
        if (header_only)
            return out;
        char message[1024] {};
        if (!TIFFRGBAImageOK(tiff.get(), message))
            return std::nullopt;
        // Asking for the file's own orientation keeps the rows as stored.
        std::uint16_t orientation = ORIENTATION_TOPLEFT;
        TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
        std::uint16_t extra = 0;
        std::uint16_t* kinds = nullptr;
        TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_EXTRASAMPLES, &extra, &kinds);
        std::vector<std::uint32_t> packed(static_cast<std::size_t>(width) * height);
        // The final 0 tells libtiff to go on past errors in the image data, so a damaged file can
        // still give a picture.
        if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, packed.data(), orientation, 0))
            return std::nullopt;
        Raster& raster = out.raster;
        raster.width = width;
        raster.height = height;
        raster.layout = Layout::Rgba8;
        raster.bytes.resize(packed.size() * 4);
        for (std::size_t i = 0; i < packed.size(); ++i) {
            std::uint32_t const p = packed[i];
            std::uint8_t* to = &raster.bytes[i * 4];
            std::uint32_t const a = TIFFGetA(p);
            std::uint32_t channel[3] = { TIFFGetR(p), TIFFGetG(p), TIFFGetB(p) };
            for (int c = 0; c < 3; ++c) {
                // libtiff hands alpha pictures back premultiplied.
                std::uint32_t value = channel[c];
                // Undoes the premultiplying with rounding: 64 at alpha 128 gives (64 * 255 + 64) /
                // 128 = 128. Alpha 0 would divide by zero and 255 changes nothing, so both are
                // left alone. The cap is for a colour stored above its alpha.
                if (extra > 0 && a > 0 && a < 255)
                    value = std::min<std::uint32_t>(255, (value * 255 + a / 2) / a);
                to[c] = static_cast<std::uint8_t>(value);
            }
            to[3] = static_cast<std::uint8_t>(a);
        }
        return out;
    }

    // `header_only` asks a decoder for full_width and full_height alone and leaves the raster
    // empty.
    std::optional<Decoded> run(Source& source, Format format, Limits const& limits, bool header_only)
    {
        switch (format) {
        case Format::Png:
            return png_decode(source, limits, header_only);
        case Format::Jpeg:
            return jpeg_decode(source, limits, header_only);
        case Format::Gif:
            return gif_decode(source, limits, header_only);
        case Format::WebP:
            return webp_decode(source, limits, header_only);
        case Format::Bmp:
            return bmp_decode(source, limits, header_only);
        case Format::Tiff:
            return tiff_decode(source, limits, header_only);
        }
        return std::nullopt;
    }

} // namespace

// `line` must be exactly one frame row wide. It is overwritten for each row, so the callback has
// to use it before returning. Interlaced rows come in four passes: a height of 10 gives 0 8, then
// 4, then 2 6, then 1 3 5 7 9. On false, some rows may already have been handed out.
bool gif_rows(GifFileType* gif, std::span<unsigned char> line, int height, bool interlaced,
    std::function<void(int row)> const& row)
{
    int const width = static_cast<int>(line.size());
    if (interlaced) {
        constexpr int START[4] = { 0, 4, 2, 1 };
        constexpr int STEP[4] = { 8, 8, 4, 2 };
        for (int pass = 0; pass < 4; ++pass) {
            for (int at = START[pass]; at < height; at += STEP[pass]) {
                if (DGifGetLine(gif, line.data(), width) == GIF_ERROR)
                    return false;
                row(at);
            }
        }
        return true;
    }
    for (int at = 0; at < height; ++at) {
        if (DGifGetLine(gif, line.data(), width) == GIF_ERROR)
            return false;
        row(at);
    }
    return true;
}

// Reads on from where the source stands, so that must be the start of the picture. After
// header_size on the same source, seek back to 0 first.
std::optional<Decoded> decode(Source& source, Format format, Limits const& limits)
{
    return run(source, format, limits, false);
}

// Gives the full size, before any JPEG reduction. The limits count here too, so a picture that
// exceeds them has no size to report.
std::optional<std::pair<std::uint32_t, std::uint32_t>> header_size(Source& source, Format format, Limits const& limits)
{
    std::optional<Decoded> head = run(source, format, limits, true);
    if (!head || head->full_width == 0 || head->full_height == 0)
        return std::nullopt;
    return std::pair { head->full_width, head->full_height };
}

} // namespace wendle_ui::images::raster
