#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace wendle_shared::hash {

/// The standard FNV-1a offset basis.
inline constexpr uint64_t FNV1A_64_BASIS = 0xcbf29ce484222325ull;

/// FNV-1a, 64 bits, one byte at a time, from `basis`. Stored in file formats
/// (the vault's head checksum, the index container's blob table): never
/// change it.
uint64_t fnv1a_64(std::span<uint8_t const> bytes, uint64_t basis = FNV1A_64_BASIS);
inline uint64_t fnv1a_64(std::string_view bytes, uint64_t basis = FNV1A_64_BASIS)
{
    return fnv1a_64({ reinterpret_cast<uint8_t const*>(bytes.data()), bytes.size() }, basis);
}

/// SipHash-1-3 with both keys zero, fed in pieces: the hash of the pieces'
/// bytes one after another. Names derived from it (preview folders, new
/// device ids) must stay the same between builds: never change it.
class SipHash13 {
public:
    SipHash13& write(std::span<uint8_t const> bytes);
    SipHash13& write(std::string_view bytes)
    {
        return write({ reinterpret_cast<uint8_t const*>(bytes.data()), bytes.size() });
    }
    /// Little-endian bytes of the number.
    SipHash13& write_u32(uint32_t value);
    SipHash13& write_u64(uint64_t value);
    /// The hash of everything written so far; more may be written after.
    uint64_t finish() const;

private:
    uint64_t m_v[4] = { 0x736f6d6570736575ull, 0x646f72616e646f6dull, 0x6c7967656e657261ull, 0x7465646279746573ull };
    uint64_t m_tail = 0;
    uint64_t m_length = 0;
};

/// SipHash-1-3 with zero keys of the bytes in one go.
inline uint64_t siphash13(std::string_view bytes)
{
    return SipHash13 {}.write(bytes).finish();
}

} // namespace wendle_shared::hash
