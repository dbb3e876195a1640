#pragma once

// The raster decoders behind `decode`, `dimensions` and `png_bytes`: PNG,
// JPEG, GIF, WebP, BMP and TIFF told apart by their first bytes and read
// through a small buffer, with every size checked before pixels are
// allocated.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

#include "wendle_fs/fs.hpp"
#include "wendle_ui/images/decode.hpp"

struct GifFileType;

namespace wendle_ui::images::raster {

enum class Format { Png, Jpeg, Gif, WebP, Bmp, Tiff };

/// The format the first bytes belong to; none when no decoder takes them.
std::optional<Format> sniff(std::span<char const> head);

/// A file read through one 8 KiB buffer; remembers a failed read.
class Source {
public:
    static constexpr std::size_t BUFFER = 8192;

    explicit Source(wendle_fs::FsFile& file)
        : m_file(file)
    {
    }
    /// Up to `count` bytes into `out`; fewer at the end or after a failure.
    std::size_t read(void* out, std::size_t count);
    /// What is buffered from the current place on, refilling an empty buffer
    /// first, all taken as read; empty at the end or after a failure.
    std::span<char const> next_chunk();
    /// The first `count` bytes from the current place (fewer near the end)
    /// without taking them; at most BUFFER.
    std::span<char const> peek(std::size_t count);
    bool seek(std::uint64_t position);
    std::uint64_t position() const { return m_base + m_at; }
    std::optional<std::uint64_t> length();
    /// A read or seek of the file failed (not merely its end).
    bool failed() const { return m_failed; }

private:
    bool refill(std::size_t keep_from);

    wendle_fs::FsFile& m_file;
    std::array<char, BUFFER> m_buffer {};
    std::size_t m_at = 0;
    std::size_t m_end = 0;
    std::uint64_t m_base = 0;
    bool m_failed = false;
};

/// A file kept in memory, read as an opened vault file is.
class MemoryFile final : public wendle_fs::FsFile {
public:
    explicit MemoryFile(std::string_view bytes)
        : m_bytes(bytes)
    {
    }
    wendle_shared::Result<std::size_t> read(std::span<char> buffer) override;
    wendle_shared::Result<std::uint64_t> seek(std::int64_t offset, wendle_fs::SeekFrom from) override;

private:
    std::string_view m_bytes;
    std::uint64_t m_at = 0;
};

struct Limits {
    /// No side larger; none leaves sides unchecked.
    std::optional<std::uint32_t> side = MAX_RASTER_SIDE;
    std::uint64_t bytes = MAX_RASTER_BYTES;
    /// The picture is shown at most this large a side, so a decoder that can
    /// shrink while reading may (the result keeps at least the fitted size).
    std::optional<std::uint32_t> fit;
};

/// A decoded raster and the size of the picture it was read from (larger
/// when the decoder shrank it on the way).
struct Decoded {
    Raster raster;
    std::uint32_t full_width = 0;
    std::uint32_t full_height = 0;
};

/// The first picture of the file (the first frame of an animation), or none
/// when it can't be decoded within the limits.
std::optional<Decoded> decode(Source& source, Format format, Limits const& limits);

/// The size in the file's header; none when unreadable or outside the limits.
std::optional<std::pair<std::uint32_t, std::uint32_t>> header_size(Source& source, Format format, Limits const& limits);

/// Reads the rows of the GIF image whose descriptor was just read into
/// `line` (its width) in the order they are stored, an interlaced image in
/// its four passes, calling `row` with each row's place; false when a row
/// can't be read.
bool gif_rows(GifFileType* gif, std::span<unsigned char> line, int height, bool interlaced,
    std::function<void(int row)> const& row);

/// Whether `width` by `height` at `bytes_per_pixel` stays inside the limits,
/// counted in 64 bits.
bool within(Limits const& limits, std::uint64_t width, std::uint64_t height, std::uint64_t bytes_per_pixel);

} // namespace wendle_ui::images::raster
