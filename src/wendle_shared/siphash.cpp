/*
 * Hashes a stream of bytes to 64 bits under two key words. `write` cuts the stream into 8-byte
 * little-endian blocks for `compress`, while a remainder of up to seven bytes waits in m_tail for
 * the next call. `finish` mixes that remainder and the length into copies of the four state words,
 * so it changes nothing and can be called midway.
 */
#include "wendle_shared/siphash.hpp"

#include <bit>

namespace wendle_shared::siphash {

namespace {

    void round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3)
    {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    // Shifts each byte into place instead of copying memory, so the value is the same on hosts of
    // either byte order.
    uint64_t load_le(uint8_t const* bytes)
    {
        uint64_t value = 0;
        for (size_t i = 0; i < 8; ++i)
            value |= uint64_t { bytes[i] } << (8 * i);
        return value;
    }

} // namespace

SipHasher13::SipHasher13(uint64_t key0, uint64_t key1)
    : m_v0(key0 ^ 0x736f6d6570736575ull)
    , m_v1(key1 ^ 0x646f72616e646f6dull)
    , m_v2(key0 ^ 0x6c7967656e657261ull)
    , m_v3(key1 ^ 0x7465646279746573ull)
{
}

void SipHasher13::compress(uint64_t block)
{
    m_v3 ^= block;
    round(m_v0, m_v1, m_v2, m_v3);
    m_v0 ^= block;
}

void SipHasher13::write(std::span<uint8_t const> bytes)
{
    m_length += bytes.size();
    size_t at = 0;
    // With five bytes waiting and twelve arriving, three complete the pending block here, eight go
    // through as a whole block and one is left in the tail.
    while (m_tail_len != 0 && at < bytes.size()) {
        m_tail |= uint64_t { bytes[at++] } << (8 * m_tail_len);
        if (++m_tail_len == 8) {
            compress(m_tail);
            m_tail = 0;
            m_tail_len = 0;
        }
    }
    for (; at + 8 <= bytes.size(); at += 8)
        compress(load_le(bytes.data() + at));
    for (; at < bytes.size(); ++at)
        m_tail |= uint64_t { bytes[at] } << (8 * m_tail_len++);
}

void SipHasher13::write_u64_le(uint64_t value)
{
    uint8_t bytes[8];
    for (size_t i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    write(std::span<uint8_t const>(bytes, 8));
}

void SipHasher13::write_u32_le(uint32_t value)
{
    uint8_t bytes[4];
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    write(std::span<uint8_t const>(bytes, 4));
}

uint64_t SipHasher13::finish() const
{
    uint64_t v0 = m_v0, v1 = m_v1, v2 = m_v2, v3 = m_v3;
    // The tail holds at most seven bytes, so its top byte is free for the length modulo 256. That
    // keeps texts apart that differ only in trailing zero bytes.
    uint64_t last = (m_length << 56) | m_tail;
    v3 ^= last;
    round(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xff;
    round(v0, v1, v2, v3);
    round(v0, v1, v2, v3);
    round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

uint64_t siphash13(std::string_view bytes, uint64_t key0, uint64_t key1)
{
    SipHasher13 hasher(key0, key1);
    hasher.write(bytes);
    return hasher.finish();
}

} // namespace wendle_shared::siphash
