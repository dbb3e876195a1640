#pragma once

#include "wendle_shared/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace crdt {

/// The seed of every checksum in page bytes: "VEXA" read as a u32le.
inline constexpr uint32_t CHECKSUM_SEED = 0x41584556;

/// XXH32 with CHECKSUM_SEED.
uint32_t checksum(std::string_view bytes);

/// What the body of update or snapshot bytes holds.
enum class Mode : uint16_t {
    Snapshot = 3,
    Updates = 4,
};

inline constexpr size_t ENVELOPE_SIZE = 22;

/// "vexa", twelve zero bytes, the checksum of everything from offset 20 on,
/// the mode as u16be, then the body.
std::string seal(Mode mode, std::string_view body);

struct Envelope {
    Mode mode;
    std::string_view body;
};

/// Checks the envelope: at least 22 bytes, the magic, a mode of 3 or 4 (1
/// and 2 are older forms this program doesn't read) and the checksum. Each
/// refusal is kind invalid data with a sentence saying which.
wendle_shared::Result<Envelope> open_envelope(std::string_view bytes);

} // namespace crdt
