/*
 * Finds a picture's width and height from the start of its file, without decoding the image.
 * picture_dimensions reads just enough bytes to tell the format, then hands them, together with
 * the Reader they came from, to that format's parser. The Reader moves forward only, so a parser
 * copies the bytes already taken to the front of its own array and reads on from there, which
 * keeps array indexes equal to file offsets. A short file, an unknown format, a malformed header
 * or a side of zero gives no size.
 */
#include "wendle_ui/sidebar/picture_header.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>

namespace wendle_ui::sidebar {

namespace {

    /// Reads a file forward through one fixed buffer; skipping past what the
    /// buffer holds seeks instead of reading.
    class Reader {
    public:
        // The file is borrowed and read from where it stands, so its position has to be the
        // picture's first byte.
        explicit Reader(wendle_fs::FsFile& file)
            : m_file(file)
        {
        }

        /// Exactly `out.size()` bytes; false when the file ends or fails first.
        bool take(std::span<std::uint8_t> out)
        {
            // A request may span refills: with 3 bytes left in the buffer and 5 wanted, 3 are
            // copied, the buffer is filled again and 2 more follow.
            std::size_t done = 0;
            while (done < out.size()) {
                if (m_at == m_end && !fill())
                    return false;
                std::size_t const n = std::min(out.size() - done, m_end - m_at);
                std::memcpy(out.data() + done, m_buffer.data() + m_at, n);
                m_at += n;
                done += n;
            }
            return true;
        }

        // The file's position is already past what the buffer holds, so the seek covers just the
        // rest: skipping 2000 bytes with 500 held seeks 1500 forward. Whether the place reached
        // lies within the file is not checked here.
        bool skip(std::uint64_t count)
        {
            std::uint64_t const held = m_end - m_at;
            if (count <= held) {
                m_at += static_cast<std::size_t>(count);
                return true;
            }
            // Emptied so that the next read fills the buffer from the new position instead of
            // serving old bytes.
            m_at = m_end = 0;
            auto moved = m_file.seek(static_cast<std::int64_t>(count - held), wendle_fs::SeekFrom::Current);
            return moved.has_value();
        }

        std::optional<std::uint8_t> byte()
        {
            std::uint8_t b = 0;
            if (!take({ &b, 1 }))
                return std::nullopt;
            return b;
        }

    private:
        // Called only once the buffer is used up, since it overwrites from the front. A read error
        // and the file's end are treated alike.
        bool fill()
        {
            auto got = m_file.read({ m_buffer.data(), m_buffer.size() });
            if (!got || *got == 0)
                return false;
            m_at = 0;
            m_end = *got;
            return true;
        }

        wendle_fs::FsFile& m_file;
        std::array<char, HEADER_BUFFER> m_buffer {};
        std::size_t m_at = 0;
        std::size_t m_end = 0;
    };

    // These put numbers together byte by byte, so the result does not depend on the machine's byte
    // order or on alignment: the bytes 01 02 give 258 here and 513 in little16.
    std::uint32_t big16(std::uint8_t const* p)
    {
        return std::uint32_t { p[0] } << 8 | p[1];
    }
    std::uint32_t big32(std::uint8_t const* p)
    {
        return big16(p) << 16 | big16(p + 2);
    }
    std::uint32_t little16(std::uint8_t const* p)
    {
        return std::uint32_t { p[1] } << 8 | p[0];
    }
    std::uint32_t little24(std::uint8_t const* p)
    {
        return std::uint32_t { p[2] } << 16 | little16(p);
    }
    std::uint32_t little32(std::uint8_t const* p)
    {
        return little16(p + 2) << 16 | little16(p);
    }

    // The length is compared first, so a short span is a mismatch and is not read past its end.
    bool starts(std::span<std::uint8_t const> bytes, std::string_view magic)
    {
        return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
    }

    std::optional<Dimensions> sized(std::uint32_t width, std::uint32_t height)
    {
        if (width == 0 || height == 0)
            return std::nullopt;
        return Dimensions { width, height };
    }

    // Width and height follow the signature and the IHDR chunk's length and type.
    std::optional<Dimensions> png(Reader& in, std::span<std::uint8_t const> head)
    {
        // 8 bytes of signature, 4 of chunk length, 4 of chunk type, then two sides of 4 bytes
        // each.
        std::array<std::uint8_t, 24> h {};
        std::copy(head.begin(), head.end(), h.begin());
        if (!in.take(std::span(h).subspan(head.size())) || !starts(std::span(h).subspan(12), "IHDR"))
            return std::nullopt;
        return sized(big32(&h[16]), big32(&h[20]));
    }

    std::optional<Dimensions> gif(Reader& in, std::span<std::uint8_t const> head)
    {
        // 6 bytes of signature and version, then two 16-bit sides. The caller matched just the
        // first four, so the version is checked here.
        std::array<std::uint8_t, 10> h {};
        std::copy(head.begin(), head.end(), h.begin());
        if (!in.take(std::span(h).subspan(head.size())))
            return std::nullopt;
        if (!starts(h, "GIF87a") && !starts(h, "GIF89a"))
            return std::nullopt;
        return sized(little16(&h[6]), little16(&h[8]));
    }

    // The old core header holds 16-bit sides; every later one 32-bit signed
    // ones, with a negative height for rows stored top down.
    std::optional<Dimensions> bmp(Reader& in, std::span<std::uint8_t const> head)
    {
        std::array<std::uint8_t, 26> h {};
        std::copy(head.begin(), head.end(), h.begin());
        // 22 bytes reach the end of the core header's sides, which is as much as can be read
        // before the header's own size, at offset 14, tells which kind it is.
        if (!in.take(std::span(h).subspan(head.size(), 22 - head.size())))
            return std::nullopt;
        std::uint32_t const info = little32(&h[14]);
        if (info == 12)
            return sized(little16(&h[18]), little16(&h[20]));
        if (info < 40 || !in.take(std::span(h).subspan(22)))
            return std::nullopt;
        auto const width = static_cast<std::int32_t>(little32(&h[18]));
        auto const height = static_cast<std::int32_t>(little32(&h[22]));
        // INT32_MIN is refused because its negation does not fit in 32 bits. Other negative
        // heights lose their sign below: -600 gives 600.
        if (width <= 0 || height == 0 || height == INT32_MIN)
            return std::nullopt;
        return sized(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height < 0 ? -height : height));
    }

    std::optional<Dimensions> webp(Reader& in, std::span<std::uint8_t const> head)
    {
        // 12 bytes of RIFF header, 8 of chunk header, then the first 10 bytes of the chunk's data.
        // The first chunk alone decides the size.
        std::array<std::uint8_t, 30> h {};
        std::copy(head.begin(), head.end(), h.begin());
        if (!in.take(std::span(h).subspan(head.size())) || !starts(std::span(h).subspan(8), "WEBP"))
            return std::nullopt;
        std::span<std::uint8_t const> const chunk = std::span(h).subspan(12);
        if (starts(chunk, "VP8 ")) {
            // A key frame's start code, then 14-bit sides with 2 bits of scale.
            if (h[23] != 0x9d || h[24] != 0x01 || h[25] != 0x2a)
                return std::nullopt;
            // The mask drops the scale bits: 0x4280 becomes 0x0280, a side of 640.
            return sized(little16(&h[26]) & 0x3fff, little16(&h[28]) & 0x3fff);
        }
        if (starts(chunk, "VP8L")) {
            if (h[20] != 0x2f)
                return std::nullopt;
            // Two 14-bit fields packed one after the other, each holding the side minus one: 639
            // stands for 640. A side of zero therefore cannot occur here.
            std::uint32_t const bits = little32(&h[21]);
            return sized((bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1);
        }
        // The extended header gives the canvas as 24-bit sides, again stored minus one.
        if (starts(chunk, "VP8X"))
            return sized(little24(&h[24]) + 1, little24(&h[27]) + 1);
        return std::nullopt;
    }

    // The frame headers share this range with three markers that are not frames: Huffman tables
    // (c4), a reserved one (c8) and arithmetic coding conditions (cc).
    bool is_frame_start(std::uint8_t marker)
    {
        return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    }

    // Segments are walked, skipping each by its length, up to the first frame
    // header; the scan's start or the image's end before it means no size.
    std::optional<Dimensions> jpeg(Reader& in)
    {
        while (true) {
            std::optional<std::uint8_t> b = in.byte();
            if (!b || *b != 0xff)
                return std::nullopt;
            // A marker may be preceded by any number of 0xff fill bytes.
            while (b && *b == 0xff)
                b = in.byte();
            if (!b)
                return std::nullopt;
            std::uint8_t const marker = *b;
            // These markers stand alone, with no length after them. Reading one would swallow the
            // start of the next segment.
            if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
                continue;
            if (marker == 0xd9 || marker == 0xda)
                return std::nullopt;
            std::array<std::uint8_t, 2> length {};
            if (!in.take(length))
                return std::nullopt;
            // The length counts its own two bytes. That is why less than 2 is refused, as the
            // subtraction before the skip would wrap round, and why a segment of 16 skips 14.
            std::uint32_t const size = big16(length.data());
            if (size < 2)
                return std::nullopt;
            if (is_frame_start(marker)) {
                // One byte of sample precision, then height before width, which is why the two are
                // swapped in the call below. With the length's own two bytes this needs a size of
                // at least 7.
                std::array<std::uint8_t, 5> frame {};
                if (size < 7 || !in.take(frame))
                    return std::nullopt;
                return sized(big16(&frame[3]), big16(&frame[1]));
            }
            if (!in.skip(size - 2))
                return std::nullopt;
        }
    }

} // namespace

std::optional<Dimensions> picture_dimensions(wendle_fs::FsFile& file)
{
    Reader in(file);
    std::array<std::uint8_t, 8> head {};
    // Two bytes tell JPEG and BMP; the others need more before they are known.
    if (!in.take(std::span(head).first(2)))
        return std::nullopt;
    if (head[0] == 0xff && head[1] == 0xd8)
        return jpeg(in);
    if (head[0] == 'B' && head[1] == 'M')
        return bmp(in, std::span(head).first(2));
    // GIF and RIFF show in the first four bytes. Six are read, and both parsers are told that six
    // are already taken.
    if (!in.take(std::span(head).subspan(2, 4)))
        return std::nullopt;
    if (starts(head, "GIF8"))
        return gif(in, std::span(head).first(6));
    if (starts(head, "RIFF"))
        return webp(in, std::span(head).first(6));
    if (!in.take(std::span(head).subspan(6)))
        return std::nullopt;
    // The PNG signature is compared over its full eight bytes, so the whole of head has to be
    // filled first.
    if (starts(head, "\x89PNG\r\n\x1a\n"))
        return png(in, head);
    return std::nullopt;
}

} // namespace wendle_ui::sidebar
