#pragma once
// SipHash-1-3: one compression round per 8-byte block, three at the end. Used
// where a keyed, well-mixed 64-bit hash of content is wanted inside one run
// (highlight keys, fold keys); nothing stores its values.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace wendle_shared::siphash {

/// A hash fed in pieces; the same bytes give the same value however they are
/// split between `write` calls.
class SipHasher13 {
public:
    explicit SipHasher13(uint64_t key0 = 0, uint64_t key1 = 0);

    void write(std::span<uint8_t const> bytes);
    void write(std::string_view bytes) { write({ reinterpret_cast<uint8_t const*>(bytes.data()), bytes.size() }); }
    void write_u64_le(uint64_t value);
    void write_u32_le(uint32_t value);

    /// The hash of everything written so far; the hasher can be fed on.
    uint64_t finish() const;

private:
    void compress(uint64_t block);

    uint64_t m_v0;
    uint64_t m_v1;
    uint64_t m_v2;
    uint64_t m_v3;
    /// Bytes waiting for a whole block, the low byte first.
    uint64_t m_tail = 0;
    size_t m_tail_len = 0;
    uint64_t m_length = 0;
};

/// The hash of one text in one call.
uint64_t siphash13(std::string_view bytes, uint64_t key0 = 0, uint64_t key1 = 0);

} // namespace wendle_shared::siphash
