#include "crdt/bytes.hpp"

#include "wendle_shared/utf8.hpp"

#include <limits>

namespace crdt {

using wendle_shared::ErrorKind;
using wendle_shared::Result;

tl::unexpected<wendle_shared::Error> damaged(std::string_view detail)
{
    return wendle_shared::fail(ErrorKind::InvalidData, "the page's data is damaged: " + std::string(detail));
}

void Writer::varint(uint64_t value)
{
    while (value >= 0x80) {
        m_out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    m_out.push_back(static_cast<char>(value));
}

void Writer::varint128(UInt128 value)
{
    while (value >= 0x80) {
        m_out.push_back(static_cast<char>((static_cast<uint8_t>(value) & 0x7F) | 0x80));
        value >>= 7;
    }
    m_out.push_back(static_cast<char>(value));
}

void Writer::u16le(uint16_t value)
{
    byte(static_cast<uint8_t>(value));
    byte(static_cast<uint8_t>(value >> 8));
}

void Writer::u32le(uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        byte(static_cast<uint8_t>(value >> shift));
}

void Writer::u64le(uint64_t value)
{
    for (int shift = 0; shift < 64; shift += 8)
        byte(static_cast<uint8_t>(value >> shift));
}

void Writer::u16be(uint16_t value)
{
    byte(static_cast<uint8_t>(value >> 8));
    byte(static_cast<uint8_t>(value));
}

void Writer::u32be(uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        byte(static_cast<uint8_t>(value >> shift));
}

void Writer::u64be(uint64_t value)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        byte(static_cast<uint8_t>(value >> shift));
}

void Writer::bytes(std::string_view bytes)
{
    varint(static_cast<uint64_t>(bytes.size()));
    m_out.append(bytes);
}

Result<uint8_t> Reader::byte()
{
    if (m_at == m_bytes.size())
        return damaged("it ends too early");
    return static_cast<uint8_t>(m_bytes[m_at++]);
}

Result<uint64_t> Reader::varint()
{
    uint64_t value = 0;
    for (int index = 0; index < 10; ++index) {
        if (m_at == m_bytes.size())
            return damaged("a number is cut off");
        auto const part = static_cast<uint8_t>(m_bytes[m_at++]);
        // The tenth byte holds the 64th bit alone.
        if (index == 9 && part > 1)
            return damaged("a number is too large");
        value |= static_cast<uint64_t>(part & 0x7F) << (7 * index);
        if ((part & 0x80) == 0)
            return value;
    }
    return damaged("a number is too long");
}

Result<uint32_t> Reader::varint32()
{
    uint64_t const value = WENDLE_TRY(varint());
    if (value > std::numeric_limits<uint32_t>::max())
        return damaged("a number is too large");
    return static_cast<uint32_t>(value);
}

Result<UInt128> Reader::varint128()
{
    UInt128 value = 0;
    for (int index = 0; index < 19; ++index) {
        if (m_at == m_bytes.size())
            return damaged("a number is cut off");
        auto const part = static_cast<uint8_t>(m_bytes[m_at++]);
        // 18 groups of seven bits leave two for the nineteenth byte.
        if (index == 18 && part > 3)
            return damaged("a number is too large");
        value |= static_cast<UInt128>(part & 0x7F) << (7 * index);
        if ((part & 0x80) == 0)
            return value;
    }
    return damaged("a number is too long");
}

Result<int64_t> Reader::svarint()
{
    return unzigzag(WENDLE_TRY(varint()));
}

Result<int32_t> Reader::svarint32()
{
    uint64_t const value = WENDLE_TRY(varint());
    if (value > std::numeric_limits<uint32_t>::max())
        return damaged("a number is too large");
    return unzigzag(static_cast<uint32_t>(value));
}

Result<Int128> Reader::svarint128()
{
    return unzigzag(WENDLE_TRY(varint128()));
}

Result<std::string_view> Reader::take(size_t count)
{
    if (count > remaining())
        return damaged("a length runs past the end");
    std::string_view const taken = m_bytes.substr(m_at, count);
    m_at += count;
    return taken;
}

Result<uint16_t> Reader::u16le()
{
    std::string_view const b = WENDLE_TRY(take(2));
    return static_cast<uint16_t>(static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8);
}

Result<uint32_t> Reader::u32le()
{
    std::string_view const b = WENDLE_TRY(take(4));
    uint32_t value = 0;
    for (int index = 3; index >= 0; --index)
        value = value << 8 | static_cast<uint8_t>(b[static_cast<size_t>(index)]);
    return value;
}

Result<uint64_t> Reader::u64le()
{
    std::string_view const b = WENDLE_TRY(take(8));
    uint64_t value = 0;
    for (int index = 7; index >= 0; --index)
        value = value << 8 | static_cast<uint8_t>(b[static_cast<size_t>(index)]);
    return value;
}

Result<uint16_t> Reader::u16be()
{
    std::string_view const b = WENDLE_TRY(take(2));
    return static_cast<uint16_t>(static_cast<uint8_t>(b[0]) << 8 | static_cast<uint8_t>(b[1]));
}

Result<uint32_t> Reader::u32be()
{
    std::string_view const b = WENDLE_TRY(take(4));
    uint32_t value = 0;
    for (char c : b)
        value = value << 8 | static_cast<uint8_t>(c);
    return value;
}

Result<uint64_t> Reader::u64be()
{
    std::string_view const b = WENDLE_TRY(take(8));
    uint64_t value = 0;
    for (char c : b)
        value = value << 8 | static_cast<uint8_t>(c);
    return value;
}

Result<std::string_view> Reader::bytes()
{
    uint64_t const length = WENDLE_TRY(varint());
    if (length > remaining())
        return damaged("a length runs past the end");
    return take(static_cast<size_t>(length));
}

Result<std::string_view> Reader::text()
{
    std::string_view const text = WENDLE_TRY(bytes());
    if (!wendle_shared::utf8::is_valid(text))
        return damaged("a text isn't UTF-8");
    return text;
}

Result<bool> Reader::option()
{
    uint8_t const flag = WENDLE_TRY(byte());
    if (flag > 1)
        return damaged("an option is marked " + std::to_string(flag) + ", not 0 or 1");
    return flag == 1;
}

} // namespace crdt
