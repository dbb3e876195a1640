/*
 * Computes FNV-1a in one pass and SipHash-1-3 piece by piece. Writes pack bytes little-endian into
 * 64-bit words and compress each full word into the four-word state; leftover bytes wait in
 * m_tail, and m_length modulo 8 tells how many. The final mixing works on a copy, so the stream
 * can go on afterwards.
 */
#include "wendle_shared/hash.hpp"

namespace wendle_shared::hash {

uint64_t fnv1a_64(std::span<uint8_t const> bytes, uint64_t basis)
{
    uint64_t hash = basis;
    for (uint8_t byte : bytes) {
        // XOR before the multiplication is what sets FNV-1a apart from FNV-1; the product wraps
        // modulo 2^64.
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

namespace {

    constexpr uint64_t rotl(uint64_t x, int b)
    {
        // `b` must lie between 1 and 63, since a shift by 64 is undefined.
        return (x << b) | (x >> (64 - b));
    }

    void round(uint64_t (&v)[4])
    {
        v[0] += v[1];
        v[1] = rotl(v[1], 13);
        v[1] ^= v[0];
        v[0] = rotl(v[0], 32);
        v[2] += v[3];
        v[3] = rotl(v[3], 16);
        v[3] ^= v[2];
        v[0] += v[3];
        v[3] = rotl(v[3], 21);
        v[3] ^= v[0];
        v[2] += v[1];
        v[1] = rotl(v[1], 17);
        v[1] ^= v[2];
        v[2] = rotl(v[2], 32);
    }

    void compress(uint64_t (&v)[4], uint64_t m)
    {
        v[3] ^= m;
        round(v);
        v[0] ^= m;
    }

} // namespace

SipHash13& SipHash13::write(std::span<uint8_t const> bytes)
{
    size_t at = 0;
    // Top up a partial word first, then take whole little-endian words
    // straight from the input: long texts are hashed on every keystroke.
    while (at < bytes.size() && m_length % 8 != 0) {
        m_tail |= static_cast<uint64_t>(bytes[at++]) << (8 * (m_length % 8));
        if (++m_length % 8 == 0) {
            compress(m_v, m_tail);
            m_tail = 0;
        }
    }
    // By now the input is used up, or m_length is a multiple of 8 and the tail is zero. With 3
    // bytes pending, a write of 10 takes 5 above, none here and 5 below.
    for (; at + 8 <= bytes.size(); at += 8) {
        uint64_t word = 0;
        for (int i = 0; i < 8; ++i)
            word |= static_cast<uint64_t>(bytes[at + i]) << (8 * i);
        compress(m_v, word);
        m_length += 8;
    }
    for (; at < bytes.size(); ++at) {
        m_tail |= static_cast<uint64_t>(bytes[at]) << (8 * (m_length % 8));
        ++m_length;
    }
    return *this;
}

SipHash13& SipHash13::write_u32(uint32_t value)
{
    uint8_t bytes[4];
    // Shifts give the same bytes whatever the host's byte order.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return write(bytes);
}

SipHash13& SipHash13::write_u64(uint64_t value)
{
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return write(bytes);
}

uint64_t SipHash13::finish() const
{
    uint64_t v[4] = { m_v[0], m_v[1], m_v[2], m_v[3] };
    // The tail holds at most 7 bytes, so its top byte is free for the total length modulo 256; the
    // shift drops the higher bits.
    compress(v, m_tail | (m_length << 56));
    v[2] ^= 0xff;
    for (int i = 0; i < 3; ++i)
        round(v);
    return v[0] ^ v[1] ^ v[2] ^ v[3];
}

} // namespace wendle_shared::hash
