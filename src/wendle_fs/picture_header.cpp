/*
 * Finds a picture's pixel size by reading its leading bytes and handing over to the parser for the
 * format they name. dimensions() tests two, then six, then eight bytes, and passes on what it has
 * consumed as `head`, because Reader runs forward and can't give bytes back. The fixed-layout
 * parsers copy `head` to the front of their own array, so an index into `h` equals the offset in
 * the picture. JPEG and AVIF are walked segment by segment or box by box instead. A mismatch, a
 * short read and a failed read all end as an empty optional.
 */
#include "wendle_fs/picture_header.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace wendle_fs::picture_header {

namespace {

    /// Reads a file forward through one fixed buffer; skipping past what the
    /// buffer holds seeks instead of reading.
    class Reader {
    public:
        explicit Reader(wendle_fs::FsFile& file)
            : m_file(file)
        {
        }

        /// Exactly `out.size()` bytes; false when the file ends or fails first.
        bool take(std::span<std::uint8_t> out)
        {
            std::size_t done = 0;
            while (done < out.size()) {
                // A request may span refills: with 3 bytes left and 8 asked for, the loop copies
                // 3, fills, then copies 5. A false return can leave `out` partly written.
                if (m_at == m_end && !fill())
                    return false;
                std::size_t const n = std::min(out.size() - done, m_end - m_at);
                std::memcpy(out.data() + done, m_buffer.data() + m_at, n);
                m_at += n;
                done += n;
            }
            return true;
        }

        // The file itself already stands at the end of the buffer, so only the part beyond it is
        // sought: with 100 bytes held, skipping 300 seeks 200 ahead. Success doesn't prove that
        // the skipped bytes exist, since Bytes lets a seek land past its end; the next take()
        // fails then.
        bool skip(std::uint64_t count)
        {
            std::uint64_t const held = m_end - m_at;
            if (count <= held) {
                m_at += static_cast<std::size_t>(count);
                return true;
            }
            // seek() takes a signed offset, so a longer distance is refused before the cast could
            // make it negative.
            if (count - held > static_cast<std::uint64_t>(INT64_MAX))
                return false;
            // Emptying the buffer makes the next take() read at the new position instead of
            // serving bytes from the old one.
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
        // Overwrites the buffer from its start, so it may run only once m_at has reached m_end, as
        // take() checks. The end of the file and a read error both give false and leave the
        // indexes equal.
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
        // The bytes not yet handed out are those from m_at up to m_end. m_at stays at or below
        // m_end, which keeps m_end - m_at from wrapping.
        std::size_t m_at = 0;
        std::size_t m_end = 0;
    };

    // The first byte is widened to 32 unsigned bits before the shift, so big32 can move a whole
    // half up by 16 without touching a sign bit. Bytes 01 2C give 300. The caller makes sure that
    // the bytes at `p` exist.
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

    // The length is compared first so that memcmp stays inside `bytes`. Longer input still
    // matches, which lets callers pass everything from some offset onwards.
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
        std::array<std::uint8_t, 24> h {};
        std::copy(head.begin(), head.end(), h.begin());
        // Eight signature bytes are in place and 16 more follow: the chunk length at 8, its type
        // at 12, width at 16 and height at 20.
        if (!in.take(std::span(h).subspan(head.size())) || !starts(std::span(h).subspan(12), "IHDR"))
            return std::nullopt;
        return sized(big32(&h[16]), big32(&h[20]));
    }

    std::optional<Dimensions> gif(Reader& in, std::span<std::uint8_t const> head)
    {
        std::array<std::uint8_t, 10> h {};
        std::copy(head.begin(), head.end(), h.begin());
        if (!in.take(std::span(h).subspan(head.size())))
            return std::nullopt;
        // dimensions() matched no more than "GIF8", so the full version is checked here.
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
        // Reading stops at byte 22 at first: 14 bytes of file header, the info header's 4-byte
        // size, and the two 16-bit sides of the core form. The later form needs four more bytes,
        // because its height runs from 22 to 25.
        if (!in.take(std::span(h).subspan(head.size(), 22 - head.size())))
            return std::nullopt;
        std::uint32_t const info = little32(&h[14]);
        if (info == 12)
            return sized(little16(&h[18]), little16(&h[20]));
        if (info < 40 || !in.take(std::span(h).subspan(22)))
            return std::nullopt;
        auto const width = static_cast<std::int32_t>(little32(&h[18]));
        auto const height = static_cast<std::int32_t>(little32(&h[22]));
        // INT32_MIN has no positive counterpart in 32 bits, so it is turned away before the
        // negation below could overflow. A height of -600 comes out as 600.
        if (width <= 0 || height == 0 || height == INT32_MIN)
            return std::nullopt;
        return sized(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height < 0 ? -height : height));
    }

    std::optional<Dimensions> webp(Reader& in, std::span<std::uint8_t const> head)
    {
        std::array<std::uint8_t, 30> h {};
        std::copy(head.begin(), head.end(), h.begin());
        if (!in.take(std::span(h).subspan(head.size())) || !starts(std::span(h).subspan(8), "WEBP"))
            return std::nullopt;
        // The first chunk's type is at 12 and its length at 16, so its payload starts at byte 20
        // of `h` in all three forms.
        std::span<std::uint8_t const> const chunk = std::span(h).subspan(12);
        if (starts(chunk, "VP8 ")) {
            // A key frame's start code, then 14-bit sides with 2 bits of scale.
            if (h[23] != 0x9d || h[24] != 0x01 || h[25] != 0x2a)
                return std::nullopt;
            // The mask drops the two scale bits: a stored 0x4320 becomes 0x0320, which is 800.
            return sized(little16(&h[26]) & 0x3fff, little16(&h[28]) & 0x3fff);
        }
        if (starts(chunk, "VP8L")) {
            if (h[20] != 0x2f)
                return std::nullopt;
            std::uint32_t const bits = little32(&h[21]);
            // Both sides are packed from the low end, each stored less one: 799 in the low 14 bits
            // means a width of 800. Neither result can be zero.
            return sized((bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1);
        }
        // The extended form gives the canvas as two 24-bit sides, also stored less one, after a
        // byte of flags and three reserved bytes.
        if (starts(chunk, "VP8X"))
            return sized(little24(&h[24]) + 1, little24(&h[27]) + 1);
        return std::nullopt;
    }

    bool is_frame_start(std::uint8_t marker)
    {
        // C4, C8 and CC lie inside the range but aren't frame headers: they are Huffman tables, a
        // reserved code and arithmetic coding conditions.
        return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    }

    // Segments are walked, skipping each by its length, up to the first frame
    // header; the scan's start or the image's end before it means no size.
    std::optional<Dimensions> jpeg(Reader& in)
    {
        while (true) {
            std::optional<std::uint8_t> b = in.byte();
            // Each segment has to begin exactly where the one before it ended, so any other byte
            // here means the walk has lost its place.
            if (!b || *b != 0xff)
                return std::nullopt;
            // A marker may be preceded by any number of FF fill bytes; the first other byte is its
            // code.
            while (b && *b == 0xff)
                b = in.byte();
            if (!b)
                return std::nullopt;
            std::uint8_t const marker = *b;
            // These markers stand alone. Reading a length after one would take the next marker's
            // bytes for it.
            if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
                continue;
            if (marker == 0xd9 || marker == 0xda)
                return std::nullopt;
            std::array<std::uint8_t, 2> length {};
            if (!in.take(length))
                return std::nullopt;
            std::uint32_t const size = big16(length.data());
            // The length counts its own two bytes. A smaller value would make size - 2 wrap round
            // in the skip below.
            if (size < 2)
                return std::nullopt;
            if (is_frame_start(marker)) {
                std::array<std::uint8_t, 5> frame {};
                // After the two length bytes come the sample precision, the height and then the
                // width, five bytes in all; hence the least size of 7 and the height being read
                // from before the width.
                if (size < 7 || !in.take(frame))
                    return std::nullopt;
                return sized(big16(&frame[3]), big16(&frame[1]));
            }
            // A segment of length 16 has 14 bytes left here, and the next marker follows them.
            if (!in.skip(size - 2))
                return std::nullopt;
        }
    }

    // ISO boxes (AVIF): a 32-bit size counting the 8-byte header (1: a 64-bit
    // size follows the type; 0: the box runs to the end of what holds it).
    // The picture's size is the first "ispe" property, under meta / iprp /
    // ipco; that chain is all that is entered, so nesting stops at four, and
    // at most AVIF_BOXES boxes are looked at in all.
    constexpr int AVIF_BOXES = 4096;
    // Stands for a room or body with no known end. It is compared for before any subtraction,
    // since taking something off it would leave an ordinary, wrong number.
    constexpr std::uint64_t TO_THE_END = UINT64_MAX;
    constexpr std::array<std::string_view, 4> AVIF_CHAIN { "meta", "iprp", "ipco", "ispe" };

    // Looks through the boxes of one level for AVIF_CHAIN[depth]. `room` is what is left of the
    // enclosing box, and `budget` is shared by reference, so boxes met at every level count
    // against the same limit.
    std::optional<Dimensions> avif_within(Reader& in, std::uint64_t room, std::size_t depth, int& budget)
    {
        while (room == TO_THE_END || room >= 8) {
            // Without this, a file made of endless tiny boxes would be walked to its end, as an
            // open-ended room never shrinks.
            if (--budget < 0)
                return std::nullopt;
            std::array<std::uint8_t, 8> header {};
            if (!in.take(header))
                return std::nullopt;
            std::uint64_t size = big32(header.data());
            std::uint64_t used = 8;
            if (size == 1) {
                std::array<std::uint8_t, 8> large {};
                // The long header takes 16 bytes, so the room is checked before the second half is
                // read; this also keeps room - used below from wrapping.
                if ((room != TO_THE_END && room < 16) || !in.take(large))
                    return std::nullopt;
                size = std::uint64_t { big32(large.data()) } << 32 | big32(&large[4]);
                used = 16;
            }
            std::uint64_t body = 0;
            if (size == 0)
                body = room == TO_THE_END ? TO_THE_END : room - used;
            else if (size < used || (room != TO_THE_END && size > room))
                return std::nullopt;
            else
                body = size - used;
            if (std::memcmp(&header[4], AVIF_CHAIN[depth].data(), 4) == 0) {
                // "meta" and "ispe" are full boxes: a version and flags first.
                bool const full = depth == 0 || depth == 3;
                std::array<std::uint8_t, 4> version {};
                // An "ispe" box of 20 bytes has a body of 12; the version and flags take 4,
                // leaving exactly the 8 bytes of the two sides.
                if (full && (body < 4 || !in.take(version)))
                    return std::nullopt;
                std::uint64_t const inner = body == TO_THE_END ? TO_THE_END : body - (full ? 4 : 0);
                if (depth + 1 == AVIF_CHAIN.size()) {
                    std::array<std::uint8_t, 8> sides {};
                    if (inner < 8 || !in.take(sides))
                        return std::nullopt;
                    return sized(big32(sides.data()), big32(&sides[4]));
                }
                // The result is returned as it is, so boxes after the first match are not tried,
                // and the reader needn't be moved to the end of this one.
                return avif_within(in, inner, depth + 1, budget);
            }
            // Nothing can follow a box that runs to the end, so the search stops there.
            if (body == TO_THE_END || !in.skip(body))
                return std::nullopt;
            if (room != TO_THE_END)
                room -= size;
        }
        return std::nullopt;
    }

    // The file type box first, naming AVIF as its brand or among those it
    // is compatible with.
    std::optional<Dimensions> avif(Reader& in, std::span<std::uint8_t const> head)
    {
        std::uint32_t const size = big32(head.data());
        // Checked before the allocation, which therefore stays at or below 1016 bytes. It also
        // turns away the special sizes 0 and 1.
        if (size < 16 || size > 1024)
            return std::nullopt;
        std::vector<std::uint8_t> brands(size - 8);
        if (!in.take(brands))
            return std::nullopt;
        bool named = false;
        // The first step is 8 to pass over the minor version behind the main brand. A box of 32
        // bytes leaves 24 here, looked at from 0, 8, 12, 16 and 20.
        for (std::size_t at = 0; at + 4 <= brands.size(); at += at == 0 ? 8 : 4) {
            std::span<std::uint8_t const> const brand = std::span(brands).subspan(at, 4);
            named = named || starts(brand, "avif") || starts(brand, "avis");
        }
        if (!named)
            return std::nullopt;
        int budget = AVIF_BOXES;
        // The file type box has been consumed to its last byte, so the walk starts on a box
        // boundary.
        return avif_within(in, TO_THE_END, 0, budget);
    }

    // A picture held in memory, read as a file.
    class Bytes final : public wendle_fs::FsFile {
    public:
        explicit Bytes(std::string_view bytes)
            : m_bytes(bytes)
        {
        }
        wendle_shared::Result<std::size_t> read(std::span<char> buffer) override
        {
            // A seek may have gone past the end; returning 0 here keeps the subtraction below from
            // wrapping, and Reader takes 0 as the end.
            if (m_at >= m_bytes.size())
                return std::size_t { 0 };
            std::size_t const n = std::min(buffer.size(), m_bytes.size() - static_cast<std::size_t>(m_at));
            std::memcpy(buffer.data(), m_bytes.data() + m_at, n);
            m_at += n;
            return n;
        }
        wendle_shared::Result<std::uint64_t> seek(std::int64_t offset, wendle_fs::SeekFrom from) override
        {
            std::int64_t const base = from == wendle_fs::SeekFrom::Start ? 0
                : from == wendle_fs::SeekFrom::End                       ? static_cast<std::int64_t>(m_bytes.size())
                                                                         : static_cast<std::int64_t>(m_at);
            // The sum is tested before it is made: a move to before the start, or one beyond
            // INT64_MAX, fails and leaves the position alone.
            if (offset < 0 ? base < -offset : base > INT64_MAX - offset)
                return wendle_shared::fail(wendle_shared::ErrorKind::InvalidInput, "invalid seek");
            m_at = static_cast<std::uint64_t>(base + offset);
            return m_at;
        }

    private:
        std::string_view m_bytes;
        std::uint64_t m_at = 0;
    };

} // namespace

std::optional<Dimensions> dimensions(wendle_fs::FsFile& file)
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
    if (!in.take(std::span(head).subspan(2, 4)))
        return std::nullopt;
    if (starts(head, "GIF8"))
        return gif(in, std::span(head).first(6));
    if (starts(head, "RIFF"))
        return webp(in, std::span(head).first(6));
    // The last two bytes are read only now, so that `gif` and `webp` receive just the six that
    // they expect to find consumed.
    if (!in.take(std::span(head).subspan(6)))
        return std::nullopt;
    if (starts(head, "\x89PNG\r\n\x1a\n"))
        return png(in, head);
    if (starts(std::span(head).subspan(4), "ftyp"))
        return avif(in, head);
    return std::nullopt;
}

std::optional<Dimensions> dimensions(std::string_view bytes)
{
    Bytes file(bytes);
    return dimensions(file);
}

} // namespace wendle_fs::picture_header
