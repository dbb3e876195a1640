/*
 * Turns a path into pixels for the screen, or a short message saying why not. decode() chooses by
 * extension first, drawings and boards going through SVG and Cairo, then by the file's first
 * bytes, which part AVIF from the other raster formats. Raster pictures are reduced by a box
 * filter that works one target row at a time and hands each row to a callback, so reduced rows can
 * be premultiplied straight into the final image. File reads made here for drawings, boards and
 * AVIF are capped while reading as well as checked against the reported size, since a storage may
 * not know it. The helpers share little state: the dark flag, the board painter and a once-only
 * font setup.
 */
#include "wendle_ui/images/decode.hpp"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "wendle_core/board/board.hpp"
#include "wendle_core/excalidraw/drawing.hpp"
#include "wendle_core/excalidraw/svg.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/images/avif.hpp"
#include "wendle_ui/images/raster.hpp"
#include "wendle_ui/svg_document.hpp"

namespace wendle_ui::images {

namespace {

    constexpr std::string_view COULDNT_READ = "Couldn't read image";
    constexpr std::string_view UNSUPPORTED = "Unsupported image format";
    // How much of a file's start is looked at for AVIF brands; a brand listed further in isn't
    // seen, and such a file is then known only by its extension.
    constexpr std::size_t AVIF_HEAD = 64;

    std::uint32_t be32(char const* p)
    {
        // Plain char may be signed, and a byte of 0x80 or more would then widen with its high bits
        // set and spoil the bytes above it. The bytes 00 00 00 1c give 28.
        auto const* u = reinterpret_cast<unsigned char const*>(p);
        return static_cast<std::uint32_t>(u[0]) << 24 | static_cast<std::uint32_t>(u[1]) << 16
            | static_cast<std::uint32_t>(u[2]) << 8 | static_cast<std::uint32_t>(u[3]);
    }

    // Empty when the metadata can't be had. Callers take that as "size unknown", not as an error,
    // and lean on the capped reads instead.
    std::optional<std::uint64_t> length_of(wendle_fs::Fs const& fs, wendle_fs::VPath const& path)
    {
        auto meta = fs.metadata(path);
        if (!meta)
            return std::nullopt;
        return meta->size;
    }

    // TooLarge is kept apart from Failed because the two lead to different messages for the user.
    enum class Capped { Read, TooLarge, Failed };

    // The whole file, or TooLarge once more than `cap` bytes came: a file
    // whose size the storage can't tell still can't fill the memory.
    Capped read_capped(wendle_fs::FsFile& file, std::uint64_t cap, std::string* out)
    {
        // Gathered here and moved to `out` only at the end, so on TooLarge or Failed the caller's
        // string is left as it was. A null `out` asks only whether the file stays within the cap.
        std::string bytes;
        std::array<char, 65536> chunk {};
        for (;;) {
            auto got = file.read(chunk);
            if (!got)
                return Capped::Failed;
            // A read of zero bytes is the end of the file; a shorter read than the chunk is not,
            // and the loop goes on.
            if (*got == 0)
                break;
            // Tested before the chunk is added, so `bytes` doesn't grow past the cap. A file of
            // exactly `cap` bytes still passes.
            if (bytes.size() + *got > cap)
                return Capped::TooLarge;
            if (out)
                bytes.append(chunk.data(), *got);
            else
                bytes.resize(bytes.size() + *got);
        }
        if (out)
            *out = std::move(bytes);
        return Capped::Read;
    }

    // A file that can't be opened counts as Failed, the same as one that breaks off while being
    // read.
    Capped read_file_capped(wendle_fs::Fs const& fs, wendle_fs::VPath const& path, std::uint64_t cap, std::string* out)
    {
        auto file = fs.open(path);
        if (!file)
            return Capped::Failed;
        return read_capped(**file, cap, out);
    }

    Decoded drawing(wendle_fs::Fs const& fs, wendle_fs::VPath const& path, bool dark)
    {
        constexpr std::string_view UNREADABLE = "Couldn't read drawing";
        // Spares reading a file already known to be too large. An unknown size passes here and is
        // caught by the capped read below, with the same message.
        if (auto length = length_of(fs, path); length && *length > MAX_DRAWN_FILE)
            return tl::unexpected(std::string_view("Drawing too large"));
        std::string text;
        switch (read_file_capped(fs, path, MAX_DRAWN_FILE, &text)) {
        case Capped::TooLarge:
            return tl::unexpected(std::string_view("Drawing too large"));
        case Capped::Failed:
            return tl::unexpected(UNREADABLE);
        case Capped::Read:
            break;
        }
        // Checked before parsing, so the drawing reader is given only valid UTF-8.
        if (!wendle_shared::utf8::is_valid(text))
            return tl::unexpected(UNREADABLE);
        auto read = wendle_core::excalidraw::Drawing::read(text);
        if (!read)
            return tl::unexpected(UNREADABLE);
        // A drawing that parses but has no bounds has nothing to show; that gets its own message,
        // as the file isn't damaged.
        if (!read->bounds())
            return tl::unexpected(std::string_view("Nothing drawn yet"));
        std::optional<Picture> picture = drawn_svg(wendle_core::excalidraw::to_svg(*read, dark, 16.0f));
        if (!picture)
            return tl::unexpected(UNREADABLE);
        return std::move(*picture);
    }

    Decoded board(wendle_fs::Fs const& fs, wendle_fs::VPath const& path, bool dark)
    {
        constexpr std::string_view TOO_LARGE = "Board too large";
        std::optional<std::uint64_t> const length = length_of(fs, path);
        if (length && *length > MAX_DRAWN_FILE)
            return tl::unexpected(TOO_LARGE);
        // The board painter reads the file itself; without a size from the
        // storage, count it first so it never takes in more than the limit.
        if (!length && read_file_capped(fs, path, MAX_DRAWN_FILE, nullptr) == Capped::TooLarge)
            return tl::unexpected(TOO_LARGE);
        // Two things can be absent: the painter may not have been set, or the function held may be
        // empty. Calling an empty one would throw if it is a std::function, so both are tested.
        std::optional<BoardPainter> const painter = BOARD_SVG.get();
        if (!painter || !*painter)
            return tl::unexpected(std::string_view("Couldn't show board"));
        std::optional<std::string> svg = (*painter)(fs, path, dark);
        if (!svg) {
            // Cards or none can only be told of a board that reads: one
            // damaged couldn't be read.
            std::string text;
            // The steps run in this order and stop at the first that fails: `text` is only whole
            // after Read, and only valid UTF-8 goes to the parser. The file is read again here
            // because the painter gives back no reason.
            bool const reads = read_file_capped(fs, path, MAX_DRAWN_FILE, &text) == Capped::Read
                && wendle_shared::utf8::is_valid(text) && wendle_core::board::Board::parse(text).has_value();
            return tl::unexpected(std::string_view(reads ? "Nothing on this board yet" : "Couldn't read board"));
        }
        std::optional<Picture> picture = drawn_svg(*svg);
        if (!picture)
            return tl::unexpected(std::string_view("Couldn't read board"));
        return std::move(*picture);
    }

    // `too_large` is what the caller learned from the metadata. It is false for an unknown size
    // too, so the read below keeps its own cap.
    Decoded avif_file(wendle_fs::FsFile& file, bool too_large)
    {
        if (too_large)
            return tl::unexpected(std::string_view("Image too large"));
        // The caller has already read the head from this same handle to recognise the format;
        // without going back, the decoder would get the file minus its first bytes.
        if (!file.rewind())
            return tl::unexpected(COULDNT_READ);
        std::string bytes;
        switch (read_capped(file, MAX_AVIF_FILE, &bytes)) {
        case Capped::TooLarge:
            return tl::unexpected(std::string_view("Image too large"));
        case Capped::Failed:
            return tl::unexpected(COULDNT_READ);
        case Capped::Read:
            break;
        }
        auto frames = avif::decode(bytes);
        if (!frames)
            return tl::unexpected(frames.error());
        return picture::Frames { std::move(*frames) };
    }

    // Whether a file of a format the decoders read, that didn't decode, is
    // damaged (cut short, or its data broken) rather than over the limits:
    // its header fits them, or can't be read at all.
    bool damaged(
        wendle_fs::Fs const& fs, wendle_fs::VPath const& path, raster::Format format, raster::Limits const& limits)
    {
        // Opens the file anew for each try, because reading a header moves the source on and the
        // second try must begin at the first byte again. A file that won't open counts as having
        // no readable header.
        auto const header = [&](raster::Limits const& within) {
            auto file = fs.open(path);
            if (!file)
                return false;
            raster::Source source(**file);
            return raster::header_size(source, format, within).has_value();
        };
        // The header is within the limits and yet the decode failed, so the fault lies in the data
        // after it.
        if (header(limits))
            return true;
        raster::Limits unlimited;
        unlimited.side.reset();
        unlimited.bytes = std::numeric_limits<std::uint64_t>::max();
        // With the limits lifted, a header that now reads means the first refusal was about size:
        // not damaged. One that still doesn't read means the file is. So a picture refused only
        // for its huge sides ends as unsupported, a truncated header as unreadable.
        return !header(unlimited);
    }

    Decoded raster_file(wendle_fs::Fs const& fs, wendle_fs::VPath const& path)
    {
        auto file = fs.open(path);
        if (!file)
            return tl::unexpected(COULDNT_READ);
        raster::Source source(**file);
        // Peeked rather than read, since the same source is handed to the decoder below and has to
        // start with these bytes.
        std::optional<raster::Format> const format = raster::sniff(source.peek(16));
        // Asked before looking at `format`: after a read error the bytes may be too few to
        // recognise, and the user would be told the format is unsupported when the storage failed.
        if (source.failed())
            return tl::unexpected(COULDNT_READ);
        if (!format)
            return tl::unexpected(UNSUPPORTED);
        if (*format == raster::Format::Gif || *format == raster::Format::WebP) {
            Animated const kind = *format == raster::Format::Gif ? Animated::Gif : Animated::WebP;
            // No animation isn't an error. A GIF or WebP that gives none falls through and is
            // decoded as a still like any other format.
            if (std::optional<Picture> animated = animation(fs, path, kind))
                return std::move(*animated);
        }
        raster::Limits limits;
        // Tells the decoder what size is wanted in the end, so it may hand back a raster already
        // smaller than the picture.
        limits.fit = LONGEST_SIDE;
        std::optional<raster::Decoded> decoded = raster::decode(source, *format, limits);
        if (!decoded)
            return tl::unexpected(damaged(fs, path, *format, limits) ? COULDNT_READ : UNSUPPORTED);
        // Worked out from the full size, not from the raster's, so the shown size follows the
        // picture's true proportions even when the decoder has reduced it. color_image_at then
        // does what reduction is left.
        auto const [width, height] = fitted_size(decoded->full_width, decoded->full_height);
        picture::Frames frames;
        frames.frames.push_back({ color_image_at(decoded->raster, width, height), 0.0 });
        return frames;
    }

    // What each channel of a layout takes, turned to 8 bits as most
    // decoders' own conversion does: 16-bit and float values rounded.
    std::uint8_t from16(std::uint8_t const* p)
    {
        // Copied out with memcpy because the byte buffer gives no promise of 16-bit alignment.
        std::uint16_t v = 0;
        std::memcpy(&v, p, 2);
        // Adding 32767, half the divisor, rounds to nearest: 128 gives 65407 / 65535 = 0, while
        // 129 gives 65662 / 65535 = 1. The largest value times 255 is about 16.7 million, well
        // within 32 bits.
        return static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) * 255 + 32767) / 65535);
    }
    std::uint8_t from_float(std::uint8_t const* p)
    {
        float v = 0.0f;
        std::memcpy(&v, p, 4);
        // Written as a negated test so that NaN, which compares false with everything, lands here
        // as 0 along with zero and negatives.
        if (!(v > 0.0f))
            return 0;
        // Values over 1, infinity included, are cut to 1 before scaling, so the result fits a
        // byte. 0.5 gives 127.5, which lround takes to 128.
        return static_cast<std::uint8_t>(std::lround(std::min(v, 1.0f) * 255.0f));
    }

    // Expects `raster.bytes` to hold every pixel of its layout; there is no check in here, so
    // callers compare the size with bytes_per_pixel first.
    std::vector<std::uint8_t> rgba8_of(Raster const& raster)
    {
        std::size_t const pixels = static_cast<std::size_t>(raster.width) * raster.height;
        // Filled with 255 so that layouts without an alpha channel come out opaque; their cases
        // below write only the three colours.
        std::vector<std::uint8_t> out(pixels * 4, 255);
        std::uint8_t const* in = raster.bytes.data();
        for (std::size_t i = 0; i < pixels; ++i) {
            std::uint8_t* to = &out[i * 4];
            switch (raster.layout) {
            case Layout::Gray8:
                to[0] = to[1] = to[2] = in[i];
                break;
            case Layout::GrayAlpha8:
                to[0] = to[1] = to[2] = in[i * 2];
                to[3] = in[i * 2 + 1];
                break;
            case Layout::Rgb8:
                std::copy_n(in + i * 3, 3, to);
                break;
            case Layout::Rgba8:
                std::copy_n(in + i * 4, 4, to);
                break;
            case Layout::Gray16:
                to[0] = to[1] = to[2] = from16(in + i * 2);
                break;
            case Layout::GrayAlpha16:
                to[0] = to[1] = to[2] = from16(in + i * 4);
                to[3] = from16(in + i * 4 + 2);
                break;
            case Layout::Rgb16:
                for (int c = 0; c < 3; ++c)
                    to[c] = from16(in + i * 6 + c * 2);
                break;
            case Layout::Rgba16:
                for (int c = 0; c < 4; ++c)
                    to[c] = from16(in + i * 8 + c * 2);
                break;
            case Layout::RgbF32:
                for (int c = 0; c < 3; ++c)
                    to[c] = from_float(in + i * 12 + c * 4);
                break;
            case Layout::RgbaF32:
                for (int c = 0; c < 4; ++c)
                    to[c] = from_float(in + i * 16 + c * 4);
                break;
            }
        }
        return out;
    }

    // Has to agree with the strides used in rgba8_of: the size checks made with these numbers are
    // what keeps its reads inside the buffer.
    std::size_t bytes_per_pixel(Layout layout)
    {
        switch (layout) {
        case Layout::Gray8:
            return 1;
        case Layout::GrayAlpha8:
        case Layout::Gray16:
            return 2;
        case Layout::Rgb8:
            return 3;
        case Layout::Rgba8:
        case Layout::GrayAlpha16:
            return 4;
        case Layout::Rgb16:
            return 6;
        case Layout::Rgba16:
            return 8;
        case Layout::RgbF32:
            return 12;
        case Layout::RgbaF32:
            return 16;
        }
        return 4;
    }

    using Span = BoxSpan;

    // Where each target pixel's box begins and ends along one side; at least
    // one source pixel each, positions worked out in 64 bits.
    std::vector<Span> box_spans(std::uint32_t source, std::uint32_t target)
    {
        std::vector<Span> spans(target);
        for (std::uint64_t i = 0; i < target; ++i) {
            std::uint64_t const start = i * source / target;
            // Reducing 5 pixels to 2 gives boxes 0–2 and 2–5, each beginning where the last ended.
            // When the target is larger, `start + 1` keeps a box from being empty: 3 to 5 begins
            // with 0–1 twice. The summing loops read a box's first pixel untested and rely on
            // this.
            std::uint64_t const end = std::min<std::uint64_t>(source, std::max(start + 1, (i + 1) * source / target));
            spans[i] = { static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end) };
        }
        return spans;
    }

    // Boxes of up to this many pixels divide by a float multiply:
    // ⌊(sum + 0.5) × (1 / count)⌋ is the exact floor of the mean while the
    // product's rounding stays well under half of 1 / count.
    constexpr std::uint64_t QUICK_BOX = 4096;

    // The sums of one target row's boxes across `row` (8-bit pixels or the
    // 32-bit sums of a band of rows).
    template<unsigned Channels, typename Value>
    void box_sums_across(Value const* row, std::vector<Span> const& columns, unsigned channels, std::uint32_t* sums)
    {
        // `Channels` fixes the count at compile time so the inner loops can be unrolled; 0 means
        // it is known only at run time and comes from `channels`.
        unsigned const n = Channels ? Channels : channels;
#if defined(__SSE2__)
        if constexpr (Channels == 4) {
            // A pixel's four channels summed in one register.
            auto lanes = [](Value const* p) {
                if constexpr (sizeof(Value) == 1) {
                    std::int32_t packed = 0;
                    std::memcpy(&packed, p, 4);
                    __m128i const zero = _mm_setzero_si128();
                    // Interleaving with zeros twice widens the four bytes to four 32-bit lanes,
                    // still in channel order.
                    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero), zero);
                } else {
                    // The unaligned load is needed because a pixel's sums may start anywhere in
                    // the vector, whose storage isn't promised to be 16-byte aligned.
                    return _mm_loadu_si128(reinterpret_cast<__m128i const*>(p));
                }
            };
            for (Span const& column : columns) {
                Value const* p = row + static_cast<std::size_t>(column.start) * 4;
                Value const* const end = row + static_cast<std::size_t>(column.end) * 4;
                // Starts from the box's first pixel instead of zero, which is sound because
                // box_spans makes no empty box.
                __m128i sum = lanes(p);
                for (p += 4; p < end; p += 4)
                    sum = _mm_add_epi32(sum, lanes(p));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(sums), sum);
                sums += 4;
            }
            return;
        }
#endif
        for (Span const& column : columns) {
            Value const* p = row + static_cast<std::size_t>(column.start) * n;
            Value const* const end = row + static_cast<std::size_t>(column.end) * n;
            for (unsigned c = 0; c < n; ++c)
                sums[c] = p[c];
            for (p += n; p < end; p += n) {
                for (unsigned c = 0; c < n; ++c)
                    sums[c] += p[c];
            }
            sums += n;
        }
    }

    // `sums` must already have one entry for each output byte, since its size sets how many are
    // written, and `inverse` must be as long and hold 1 / count at the same places.
    template<typename Value>
    void box_row(Value const* row, std::vector<Span> const& columns, unsigned channels,
        std::vector<std::uint32_t>& sums, std::vector<float> const& inverse, std::uint8_t* to)
    {
        switch (channels) {
        case 3:
            box_sums_across<3>(row, columns, channels, sums.data());
            break;
        case 4:
            box_sums_across<4>(row, columns, channels, sums.data());
            break;
        default:
            box_sums_across<0>(row, columns, channels, sums.data());
            break;
        }
        // Apart from the sums, through plain pointers (the bytes written
        // could alias a vector's own), so that it runs several values at once.
        std::uint32_t const* __restrict sum = sums.data();
        float const* __restrict by = inverse.data();
        std::uint8_t* __restrict out = to;
        for (std::size_t i = 0, n = sums.size(); i < n; ++i) {
            // Sums stay far below 2^31, so the signed conversion is exact.
            auto const value = static_cast<float>(static_cast<std::int32_t>(sum[i]));
            // The added half makes up for 1 / count being inexact. A sum of 6 over 3 pixels could
            // otherwise come out just under 2 and be cut to 1; 6.5 / 3 = 2.17 gives 2. A sum of 7
            // over 2 gives 3.75, cut to 3, the same floor.
            out[i] = static_cast<std::uint8_t>(static_cast<std::int32_t>((value + 0.5f) * by[i]));
        }
    }

    // Four bytes' ⌊(a + b) / 2⌋ at once, no carry between them.
    std::uint32_t mean_of(std::uint32_t a, std::uint32_t b)
    {
        // `a + b` is twice the common bits plus the differing ones, so half of it needs no ninth
        // bit. For 7 and 10: 2 + (13 >> 1) = 8. The mask clears the bit that each byte's shift
        // lets fall into the byte below.
        return (a & b) + (((a ^ b) >> 1) & 0x7f7f7f7fu);
    }

    // Four 16-bit sums of two rows, ⌊(a + b) / 4⌋ packed in bytes: sums of at
    // most 1020 carry into no neighbour, and the mask drops what the shift
    // moved across.
    std::uint32_t mean_of(std::uint64_t a, std::uint64_t b)
    {
        std::uint64_t packed = ((a + b) >> 2) & 0x00ff00ff00ff00ffu;
        // Closes the gaps between the four means: first they pair up in the low halves of each
        // 32-bit word, then the upper pair moves down beside the lower. Channel order stays as it
        // was.
        packed = (packed | packed >> 8) & 0x0000ffff0000ffffu;
        return static_cast<std::uint32_t>(packed | packed >> 16);
    }

    // A box of one or two pixels each way, as every box is when the picture
    // is less than twice its frame: a sum of 1, 2 or 4 values, so the floor
    // of the mean is a shift. A box's first and last pixel summed twice
    // over counts a one-pixel box double and divides it by the same two,
    // which makes every box the same two reads. `row` is 8-bit pixels, or
    // the 16-bit column sums of a band of two rows.
    template<typename Value>
    void small_boxes_across(
        Value const* row, std::vector<Span> const& columns, unsigned channels, std::uint8_t* __restrict to)
    {
        // A whole pixel is handled as one integer. Its byte order doesn't matter, because every
        // lane gets the same arithmetic and is stored back where it was loaded from.
        if (channels == 4) {
            using Pixel = std::conditional_t<sizeof(Value) == 1, std::uint32_t, std::uint64_t>;
            for (Span const& column : columns) {
                Pixel a = 0;
                Pixel b = 0;
                std::memcpy(&a, row + static_cast<std::size_t>(column.start) * 4, sizeof a);
                // `end` is one past the box, so this is its last pixel, and the same as `a` when
                // the box is one wide. A wider box than two would lose its middle, so callers must
                // have checked the spans.
                std::memcpy(&b, row + static_cast<std::size_t>(column.end - 1) * 4, sizeof b);
                std::uint32_t const mean = mean_of(a, b);
                std::memcpy(to, &mean, 4);
                to += 4;
            }
            return;
        }
        // Two 8-bit values are halved; two column sums, each of two rows, are quartered. Columns
        // summing to 4 and 7 give 11 >> 2 = 2.
        constexpr unsigned SHIFT = sizeof(Value) == 1 ? 1 : 2;
        for (Span const& column : columns) {
            Value const* a = row + static_cast<std::size_t>(column.start) * channels;
            Value const* b = row + static_cast<std::size_t>(column.end - 1) * channels;
            for (unsigned c = 0; c < channels; ++c)
                *to++ = static_cast<std::uint8_t>((a[c] + b[c]) >> SHIFT);
        }
    }

    // One target row of small boxes into `to`, from the first of the one or
    // two source rows it covers.
    void small_box_row(std::uint8_t const* first, bool two_rows, std::size_t source_row,
        std::vector<Span> const& columns, unsigned channels, std::vector<std::uint16_t>& pairs, std::uint8_t* to)
    {
        // A one-row box reads only that row. At the bottom of the picture there may be no row
        // after it.
        if (!two_rows) {
            small_boxes_across(first, columns, channels, to);
            return;
        }
        // Scratch owned by the caller, so that its storage is reused from one target row to the
        // next. Each entry is at most 510.
        pairs.resize(source_row);
        std::uint8_t const* __restrict a = first;
        std::uint8_t const* __restrict b = first + source_row;
        std::uint16_t* __restrict sum = pairs.data();
        for (std::size_t i = 0; i < source_row; ++i)
            sum[i] = static_cast<std::uint16_t>(a[i] + b[i]);
        small_boxes_across(pairs.data(), columns, channels, to);
    }

    // The box filter, one target row at a time: `emit(y, row)` gets
    // target_width × channels 8-bit means. Rows of a band are first summed
    // down their columns, which runs over whole rows at once, then across.
    template<typename Emit>
    void box_rows(std::uint8_t const* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t target_width,
        std::uint32_t target_height, unsigned channels, Emit&& emit)
    {
        // Rows and columns are independent, so the boxes are laid out once for each side and every
        // target pixel's box is one pair of spans.
        std::vector<Span> const columns = box_spans(width, target_width);
        std::vector<Span> const rows = box_spans(height, target_height);
        std::uint64_t widest = 0;
        for (Span const& column : columns)
            widest = std::max<std::uint64_t>(widest, column.end - column.start);
        std::uint64_t tallest = 0;
        for (Span const& row : rows)
            tallest = std::max<std::uint64_t>(tallest, row.end - row.start);
        std::size_t const source_row = static_cast<std::size_t>(width) * channels;
        // One buffer serves all target rows. `emit` has to copy or use the row before it returns,
        // as the next row overwrites it.
        std::vector<std::uint8_t> means(static_cast<std::size_t>(target_width) * channels);
        // There are three ways through, all giving the floor of the mean: shifts for boxes up to 2
        // × 2, integer division for very large boxes or more than four channels, and the float
        // multiply for the rest. Changing the rounding in one would make pictures differ by their
        // scale.
        if (widest <= 2 && tallest <= 2) {
            std::vector<std::uint16_t> pairs;
            for (std::uint32_t y = 0; y < target_height; ++y) {
                small_box_row(pixels + rows[y].start * source_row, rows[y].end - rows[y].start == 2, source_row,
                    columns, channels, pairs, means.data());
                emit(y, means.data());
            }
            return;
        }
        if (widest * tallest > QUICK_BOX || channels > 4) {
            // Far past what a fitted picture needs: plain 64-bit sums.
            std::vector<std::uint64_t> sums(means.size());
            for (std::uint32_t y = 0; y < target_height; ++y) {
                std::fill(sums.begin(), sums.end(), std::uint64_t { 0 });
                for (std::uint32_t sy = rows[y].start; sy < rows[y].end; ++sy) {
                    std::uint8_t const* row = pixels + sy * source_row;
                    for (std::uint32_t x = 0; x < target_width; ++x) {
                        for (std::uint32_t sx = columns[x].start; sx < columns[x].end; ++sx) {
                            for (unsigned c = 0; c < channels; ++c)
                                sums[x * channels + c] += row[sx * channels + c];
                        }
                    }
                }
                for (std::uint32_t x = 0; x < target_width; ++x) {
                    std::uint64_t const count
                        = std::uint64_t { rows[y].end - rows[y].start } * (columns[x].end - columns[x].start);
                    for (unsigned c = 0; c < channels; ++c)
                        means[x * channels + c] = static_cast<std::uint8_t>(sums[x * channels + c] / count);
                }
                emit(y, means.data());
            }
            return;
        }
        // 1 / count for every value of a target row, made once for each
        // band height (a fitted picture's rows have two or three).
        std::vector<std::vector<float>> inverses(tallest + 1);
        auto inverse_for = [&](std::uint32_t band) -> std::vector<float> const& {
            std::vector<float>& inverse = inverses[band];
            // Empty means this height hasn't come up yet. The reference handed back stays valid
            // because `inverses` isn't resized after this.
            if (inverse.empty()) {
                inverse.resize(means.size());
                for (std::size_t x = 0; x < columns.size(); ++x) {
                    float const value = 1.0f / static_cast<float>(band * (columns[x].end - columns[x].start));
                    // Repeated for each channel so the list lines up with the interleaved sums and
                    // box_row can run through both with one index.
                    std::fill_n(inverse.begin() + static_cast<std::ptrdiff_t>(x * channels), channels, value);
                }
            }
            return inverse;
        };
        std::vector<std::uint32_t> sums(means.size());
        std::vector<std::uint32_t> band;
        for (std::uint32_t y = 0; y < target_height; ++y) {
            std::uint32_t const y0 = rows[y].start;
            std::uint32_t const y1 = rows[y].end;
            std::uint8_t const* first = pixels + y0 * source_row;
            // A single row needs no column sums and goes across as 8-bit pixels.
            if (y1 - y0 == 1) {
                box_row(first, columns, channels, sums, inverse_for(1), means.data());
            } else {
                // The first row is copied in, widened to 32 bits, which also clears the sums of
                // the band before; the loop then adds the others.
                band.assign(first, first + source_row);
                for (std::uint32_t sy = y0 + 1; sy < y1; ++sy) {
                    std::uint8_t const* row = pixels + sy * source_row;
                    std::uint32_t* sum = band.data();
                    for (std::size_t i = 0; i < source_row; ++i)
                        sum[i] += row[i];
                }
                box_row(band.data(), columns, channels, sums, inverse_for(y1 - y0), means.data());
            }
            emit(y, means.data());
        }
    }

    void fonts_once()
    {
        // Pango finds the system's fonts through fontconfig; setting it up
        // once spares every worker's first drawing the wait.
        static std::once_flag once;
        // Workers arriving while the first is still in here wait until it is done, so none draws
        // with a half-made setup.
        std::call_once(once, [] { (void)FcInit(); });
    }

} // namespace

std::optional<std::string> extension_of(std::string_view path)
{
    // Only the last part of the path is searched, so a dot in a folder's name doesn't count:
    // "a.b/c" has no extension. A name ending in a dot gives an empty one, which is not the same
    // as none.
    std::size_t const slash = path.rfind('/');
    std::string_view const name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t const dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) {
        // Lowers ASCII letters only, whatever the locale; bytes of other UTF-8 letters are left
        // alone.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

Kind kind_of(std::string_view path)
{
    std::optional<std::string> const extension = extension_of(path);
    if (extension == "excalidraw")
        return Kind::Drawing;
    if (extension == "canvas")
        return Kind::Board;
    return Kind::Other;
}

bool is_avif_head(std::span<char const> head)
{
    // The file begins with a box: four bytes of size, the type "ftyp", the major brand at 8, a
    // version at 12, and the compatible brands from 16. The size test comes first, as both this
    // and be32 read from the head.
    if (head.size() < 8 || std::string_view(head.data() + 4, 4) != "ftyp")
        return false;
    auto brand = [&](std::size_t at) {
        std::string_view const name(head.data() + at, 4);
        return name == "avif" || name == "avis";
    };
    if (head.size() >= 12 && brand(8))
        return true;
    std::uint32_t const box = be32(head.data());
    // A box this short has no room for a list of compatible brands, so the major brand above was
    // the only chance.
    if (box < 16)
        return false;
    // The box may be longer than the head that was read, or end before it; going past either would
    // read outside the buffer or take later data for brands. A box of 28 bytes has its brands at
    // 16, 20 and 24.
    std::size_t const end = std::min<std::size_t>(box, head.size());
    for (std::size_t at = 16; at + 4 <= end; at += 4) {
        if (brand(at))
            return true;
    }
    return false;
}

std::array<std::uint32_t, 2> fitted_size(std::uint32_t width, std::uint32_t height)
{
    if (width <= LONGEST_SIDE && height <= LONGEST_SIDE)
        return { width, height };
    // One factor for both sides, taken from the longer, which keeps the proportions: four times
    // LONGEST_SIDE by LONGEST_SIDE becomes LONGEST_SIDE by a quarter of it.
    double const s = static_cast<double>(LONGEST_SIDE) / static_cast<double>(std::max(width, height));
    auto side = [&](std::uint32_t length) {
        double const scaled = std::round(static_cast<double>(length) * s);
        // A very thin picture's short side would round to 0; it is held at one pixel so there is
        // something to show.
        double const limited = std::clamp(scaled, 1.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max()));
        return static_cast<std::uint32_t>(limited);
    };
    return { side(width), side(height) };
}

std::vector<std::uint8_t> box_down(std::span<std::uint8_t const> pixels, std::uint32_t width, std::uint32_t height,
    std::uint32_t target_width, std::uint32_t target_height, unsigned channels)
{
    std::size_t const out_size = static_cast<std::size_t>(target_width) * target_height * channels;
    std::vector<std::uint8_t> out(out_size, 0);
    // Unusable input gives zeros in the size asked for, not an empty vector, so the caller can
    // index the result all the same. Rows are taken to be packed without padding.
    if (out_size == 0 || width == 0 || height == 0 || channels == 0
        || pixels.size() < static_cast<std::size_t>(width) * height * channels)
        return out;
    std::size_t const row_bytes = static_cast<std::size_t>(target_width) * channels;
    box_rows(pixels.data(), width, height, target_width, target_height, channels,
        [&](std::uint32_t y, std::uint8_t const* row) { std::copy_n(row, row_bytes, out.data() + y * row_bytes); });
    return out;
}

std::optional<SmallBoxes> SmallBoxes::of(
    std::uint32_t width, std::uint32_t height, std::uint32_t target_width, std::uint32_t target_height)
{
    // Only for keeping or reducing each side. An empty target would also leave no rows for
    // source_rows to look up.
    if (target_width == 0 || target_height == 0 || target_width > width || target_height > height)
        return std::nullopt;
    SmallBoxes boxes;
    boxes.m_width = width;
    boxes.m_columns = box_spans(width, target_width);
    boxes.m_rows = box_spans(height, target_height);
    auto small = [](std::vector<Span> const& spans) {
        return std::ranges::all_of(spans, [](Span const& span) { return span.end - span.start <= 2; });
    };
    // Every box must be one or two pixels each way, because opaque_rows reads just the first and
    // last. 5 to 3 passes with boxes 0–1, 1–3 and 3–5; 5 to 2 has a box of three and gives
    // nothing.
    if (!small(boxes.m_columns) || !small(boxes.m_rows))
        return std::nullopt;
    return boxes;
}

std::array<std::uint32_t, 2> SmallBoxes::source_rows(std::uint32_t from, std::uint32_t to) const
{
    // Needs `from` < `to`, both within the target's rows, as the last row is looked up at `to -
    // 1`. With 5 rows reduced to 3, target rows 1 to 3 need source rows 1 to 5, the end not
    // included.
    return { m_rows[from].start, m_rows[to - 1].end };
}

void SmallBoxes::opaque_rows(
    std::uint8_t const* band, std::uint32_t top, std::uint32_t from, std::uint32_t to, gui::Color32* out) const
{
    // The means are written over the colours as plain bytes, four to a pixel, so the type may not
    // have any other size.
    static_assert(sizeof(gui::Color32) == 4);
    std::size_t const source_row = static_cast<std::size_t>(m_width) * 4;
    // One for each thread, so several can fill different bands from the same object without
    // sharing scratch space.
    thread_local std::vector<std::uint16_t> pairs;
    for (std::uint32_t y = from; y < to; ++y, out += m_columns.size()) {
        // Opaque means are their own premultiplied colours.
        small_box_row(band + (m_rows[y].start - top) * source_row, m_rows[y].end - m_rows[y].start == 2, source_row,
            m_columns, 4, pairs, reinterpret_cast<std::uint8_t*>(out));
    }
}

std::vector<std::uint8_t> straight_rgba(Raster const& raster)
{
    // Too few bytes for the stated size gives an empty result rather than a read past the end;
    // extra bytes are ignored.
    if (raster.bytes.size() < static_cast<std::size_t>(raster.width) * raster.height * bytes_per_pixel(raster.layout))
        return {};
    if (raster.layout == Layout::Rgba8)
        return raster.bytes;
    return rgba8_of(raster);
}

gui::ColorImage color_image_at(Raster const& raster, std::uint32_t width, std::uint32_t height)
{
    if (raster.bytes.size() < static_cast<std::size_t>(raster.width) * raster.height * bytes_per_pixel(raster.layout))
        return {};
    // Pictures are only ever made smaller here. Asking for more than the raster has leaves that
    // side as it is.
    width = std::min(width, raster.width);
    height = std::min(height, raster.height);
    // Without any reduction the box filter is skipped and the pixels are only converted and
    // premultiplied.
    if (width == raster.width && height == raster.height) {
        if (raster.layout == Layout::Rgba8)
            return gui::ColorImage::from_rgba_unmultiplied(width, height, raster.bytes.data());
        std::vector<std::uint8_t> const rgba = straight_rgba(raster);
        return gui::ColorImage::from_rgba_unmultiplied(width, height, rgba.data());
    }
    // The reduced rows go straight into the image, premultiplied on the way.
    gui::ColorImage image(width, height);
    auto into_image = [&](unsigned channels) {
        // `image` is held by reference and must outlive the callback, which it does as box_rows
        // finishes before the return. `channels` is copied, since the outer lambda's parameter is
        // gone by the time a row comes.
        return [&image, width, channels](std::uint32_t y, std::uint8_t const* row) {
            gui::Color32* to = image.pixels.data() + static_cast<std::size_t>(y) * width;
            if (channels == 3) {
                for (std::uint32_t x = 0; x < width; ++x, row += 3)
                    to[x] = gui::Color32 { row[0], row[1], row[2], 255 };
                return;
            }
            bool opaque = true;
            // Looks at the whole row without stopping early, which keeps the loop free of
            // branches; one alpha below 255 sends the row the slower way.
            for (std::uint32_t x = 0; x < width; ++x)
                opaque &= row[x * 4 + 3] == 255;
            if (opaque) {
                // Premultiplying by 255 changes nothing.
                std::memcpy(static_cast<void*>(to), row, static_cast<std::size_t>(width) * 4);
                return;
            }
            for (std::uint32_t x = 0; x < width; ++x, row += 4)
                to[x] = gui::Color32::from_rgba_unmultiplied(row[0], row[1], row[2], row[3]);
        };
    };
    // These two layouts are 8-bit already and are reduced where they lie, which saves a second
    // full-size copy. The others are first turned into RGBA as a whole.
    if (raster.layout == Layout::Rgb8 || raster.layout == Layout::Rgba8) {
        unsigned const channels = raster.layout == Layout::Rgb8 ? 3 : 4;
        box_rows(raster.bytes.data(), raster.width, raster.height, width, height, channels, into_image(channels));
        return image;
    }
    std::vector<std::uint8_t> const full = straight_rgba(raster);
    box_rows(full.data(), raster.width, raster.height, width, height, 4, into_image(4));
    return image;
}

gui::ColorImage color_image(Raster const& raster)
{
    auto const [width, height] = fitted_size(raster.width, raster.height);
    return color_image_at(raster, width, height);
}

std::optional<Picture> drawn_svg(std::string_view svg)
{
    fonts_once();
    std::optional<svg_document::Document> const document = svg_document::open(svg);
    if (!document)
        return std::nullopt;
    auto const w = static_cast<float>(document->width);
    auto const h = static_cast<float>(document->height);
    // Scales the longer side to LONGEST_SIDE, but enlarges at most twice, so a small drawing
    // doesn't become a huge image: one a tenth as long as LONGEST_SIDE is drawn at a fifth of it.
    float const s = std::min(static_cast<float>(LONGEST_SIDE) / std::fmax(w, h), 2.0f);
    auto side = [&](float length) {
        float const pixels = std::ceil(length * s);
        // Negated so that NaN counts as too small as well, instead of reaching the conversion to
        // an integer, which would be undefined for it.
        if (!(pixels >= 1.0f))
            return std::uint32_t { 1 };
        // Rounding up keeps a last partial pixel, but float error could carry the longer side one
        // past the limit, so it is cut back.
        return static_cast<std::uint32_t>(std::min(pixels, static_cast<float>(LONGEST_SIDE)));
    };
    std::uint32_t const width = side(w);
    std::uint32_t const height = side(h);
    std::optional<svg_document::Surface> const drawn = svg_document::draw(*document, width, height, s);
    if (!drawn)
        return std::nullopt;
    cairo_surface_t* surface = drawn->get();
    // Cairo keeps premultiplied ARGB in native-endian words, which is what
    // the texture wants once the bytes are in RGBA order.
    unsigned char const* data = cairo_image_surface_get_data(surface);
    // Cairo may pad its rows, so the step to the next is this many bytes and not `width * 4`.
    auto const stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    gui::ColorImage image(width, height);
    for (std::size_t y = 0; y < height; ++y) {
        auto const* row = reinterpret_cast<std::uint32_t const*>(data + y * stride);
        for (std::size_t x = 0; x < width; ++x) {
            std::uint32_t const argb = row[x];
            // The shifts pick channels by value from the word, so they hold on either byte order.
            // Nothing is multiplied here, the colours being premultiplied already.
            image.pixels[y * width + x]
                = gui::Color32 { static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                      static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24) };
        }
    }
    picture::Frames frames;
    frames.frames.push_back({ std::move(image), 0.0 });
    return frames;
}

Decoded decode(wendle_fs::Fs const& fs, wendle_fs::VPath const& path)
{
    // Read once, so the whole picture is drawn for one theme even if the setting changes
    // meanwhile. Relaxed is enough, as no other data is passed along with the flag.
    bool const dark = DARK.load(std::memory_order_relaxed);
    switch (kind_of(path.text())) {
    case Kind::Drawing:
        return drawing(fs, path, dark);
    case Kind::Board:
        return board(fs, path, dark);
    case Kind::Other:
        break;
    }
    auto file = fs.open(path);
    if (!file)
        return tl::unexpected(COULDNT_READ);
    std::optional<std::uint64_t> const length = length_of(fs, path);
    // Only noted for now: the limit is AVIF's, and the file may turn out to be another format,
    // which has limits of its own.
    bool const too_large = length && *length > MAX_AVIF_FILE;
    std::array<char, AVIF_HEAD> head {};
    std::size_t got = 0;
    // A read may give fewer bytes than asked for, so it is repeated until the head is full or the
    // file ends. A file shorter than the head is fine; only the `got` bytes are looked at.
    while (got < head.size()) {
        auto n = (*file)->read(std::span<char>(head.data() + got, head.size() - got));
        if (!n)
            return tl::unexpected(COULDNT_READ);
        if (*n == 0)
            break;
        got += *n;
    }
    // The extension alone is enough, so a file named .avif whose head isn't recognised gets the
    // AVIF decoder's error instead of the raster path's.
    if (is_avif_head(std::span<char const>(head.data(), got)) || extension_of(path.text()) == "avif")
        return avif_file(**file, too_large);
    // Lets go of this handle before raster_file opens its own, which also starts again at the
    // first byte.
    file->reset();
    return raster_file(fs, path);
}

// Reads no more than the header and gives the size it states, before any fitting. Drawings and
// boards have no such header, and they, like unreadable or unknown files, give nothing.
std::optional<std::pair<float, float>> dimensions(wendle_fs::Fs const& fs, wendle_fs::VPath const& path)
{
    if (kind_of(path.text()) != Kind::Other)
        return std::nullopt;
    auto file = fs.open(path);
    if (!file)
        return std::nullopt;
    raster::Source source(**file);
    std::optional<raster::Format> const format = raster::sniff(source.peek(16));
    if (!format)
        return std::nullopt;
    auto size = raster::header_size(source, *format, raster::Limits {});
    if (!size)
        return std::nullopt;
    return std::pair { static_cast<float>(size->first), static_cast<float>(size->second) };
}

} // namespace wendle_ui::images
