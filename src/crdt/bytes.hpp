#pragma once

#include "wendle_shared/result.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace crdt {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

/// The ranges of the format's 32-bit fields, as the 64-bit numbers readers
/// check them in.
inline constexpr int64_t I32_MAX = std::numeric_limits<int32_t>::max();
inline constexpr int64_t I32_MIN = std::numeric_limits<int32_t>::min();
inline constexpr int64_t U32_MAX = std::numeric_limits<uint32_t>::max();

/// Zigzag maps signed numbers to unsigned ones so that small magnitudes of
/// either sign stay small: 0, -1, 1, -2 become 0, 1, 2, 3. The shifts run on
/// unsigned values, where every bit pattern is defined.
constexpr uint32_t zigzag(int32_t value)
{
    return (static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31);
}
constexpr uint64_t zigzag(int64_t value)
{
    return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
}
constexpr UInt128 zigzag(Int128 value)
{
    return (static_cast<UInt128>(value) << 1) ^ static_cast<UInt128>(value >> 127);
}
constexpr int32_t unzigzag(uint32_t value)
{
    return static_cast<int32_t>((value >> 1) ^ (0u - (value & 1u)));
}
constexpr int64_t unzigzag(uint64_t value)
{
    return static_cast<int64_t>((value >> 1) ^ (0ull - (value & 1ull)));
}
constexpr Int128 unzigzag(UInt128 value)
{
    return static_cast<Int128>((value >> 1) ^ (static_cast<UInt128>(0) - (value & 1u)));
}

/// The error every reader below gives for bytes that don't hold what they
/// should: kind invalid data, "the page's data is damaged: " and the detail.
tl::unexpected<wendle_shared::Error> damaged(std::string_view detail);

/// Appends the primitive encodings of page bytes to a string.
class Writer {
public:
    void byte(uint8_t value) { m_out.push_back(static_cast<char>(value)); }
    void raw(std::string_view bytes) { m_out.append(bytes); }
    /// Unsigned LEB128: seven bits a byte, least significant group first.
    void varint(uint64_t value);
    void varint128(UInt128 value);
    /// Zigzag, then varint.
    void svarint(int64_t value) { varint(zigzag(value)); }
    void svarint128(Int128 value) { varint128(zigzag(value)); }
    void u16le(uint16_t value);
    void u32le(uint32_t value);
    void u64le(uint64_t value);
    void u16be(uint16_t value);
    void u32be(uint32_t value);
    void u64be(uint64_t value);
    /// Varint length, then the bytes.
    void bytes(std::string_view bytes);
    /// Varint byte length, then the UTF-8 (the caller hands valid UTF-8).
    void text(std::string_view text) { bytes(text); }

    size_t size() const { return m_out.size(); }
    std::string const& out() const { return m_out; }
    std::string take() { return std::move(m_out); }

private:
    std::string m_out;
};

/// Reads the primitive encodings from a byte span. Every read checks the
/// bytes left first, so damaged input gives an error and never a read past
/// the end; a failed read leaves the position unspecified.
class Reader {
public:
    explicit Reader(std::string_view bytes)
        : m_bytes(bytes)
    {
    }
    // The reader only views its bytes: a temporary would be gone at once.
    explicit Reader(std::string&&) = delete;

    wendle_shared::Result<uint8_t> byte();
    /// A varint of at most ten bytes whose value fits 64 bits; longer,
    /// overflowing or cut-off varints are errors, never wrapped.
    wendle_shared::Result<uint64_t> varint();
    /// A varint whose value fits 32 bits.
    wendle_shared::Result<uint32_t> varint32();
    /// A varint of at most nineteen bytes whose value fits 128 bits.
    wendle_shared::Result<UInt128> varint128();
    wendle_shared::Result<int64_t> svarint();
    /// A signed varint whose value fits 32 bits.
    wendle_shared::Result<int32_t> svarint32();
    wendle_shared::Result<Int128> svarint128();
    wendle_shared::Result<uint16_t> u16le();
    wendle_shared::Result<uint32_t> u32le();
    wendle_shared::Result<uint64_t> u64le();
    wendle_shared::Result<uint16_t> u16be();
    wendle_shared::Result<uint32_t> u32be();
    wendle_shared::Result<uint64_t> u64be();
    /// The next `count` bytes.
    wendle_shared::Result<std::string_view> take(size_t count);
    /// A byte string: varint length, then that many bytes.
    wendle_shared::Result<std::string_view> bytes();
    /// A text: a byte string that must be valid UTF-8.
    wendle_shared::Result<std::string_view> text();
    /// An option's flag: byte 0 (absent) or 1 (present); any other byte is
    /// an error.
    wendle_shared::Result<bool> option();

    size_t remaining() const { return m_bytes.size() - m_at; }
    bool at_end() const { return m_at == m_bytes.size(); }
    size_t position() const { return m_at; }
    std::string_view rest() const { return m_bytes.substr(m_at); }
    /// Moves the position forward; `count` must not pass the end.
    void skip(size_t count) { m_at += count; }

private:
    std::string_view m_bytes;
    size_t m_at = 0;
};

} // namespace crdt
