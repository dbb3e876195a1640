#include "wendle_shared/hash.hpp"

namespace wendle_shared::hash {

uint64_t fnv1a_64(std::span<uint8_t const> bytes)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

} // namespace wendle_shared::hash
