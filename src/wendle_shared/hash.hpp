#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace wendle_shared::hash {

/// FNV-1a, 64 bits, one byte at a time. Stored in file formats (the vault's
/// head checksum, the index container's blob table): never change it.
uint64_t fnv1a_64(std::span<uint8_t const> bytes);

inline uint64_t fnv1a_64(std::string_view bytes)
{
    return fnv1a_64({ reinterpret_cast<uint8_t const*>(bytes.data()), bytes.size() });
}

} // namespace wendle_shared::hash
