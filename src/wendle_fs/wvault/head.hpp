#pragma once

#include "wendle_fs/wvault/crypto.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace wendle_fs::wvault {

/// The readable head region at the start of every vault file.
inline constexpr size_t HEAD_SIZE = 4096;
/// The version every write puts.
inline constexpr uint16_t HEAD_VERSION = 2;
/// Bit 0 of the flags: plugins may run in this vault.
inline constexpr uint16_t PLUGINS_MAY = 1;

using Id = std::array<uint8_t, 16>;

/// A vault file's head as read or about to be written. The magic, reserved
/// bytes, checksum and padding are made again at every write.
struct Head {
    Id uuid {};
    Kdf kdf;
    std::array<uint8_t, 16> salt {};
    Slot wrapped_key {};
    /// All zeros when no key is kept on a computer.
    Slot kept_key {};
    /// Who last wrote the file.
    Id writer {};
    Nonce nonce {};
    /// The sealed body's length: the serialised body plus the tag.
    uint64_t body_len = 0;
    /// Raised by one at every write of the file.
    uint64_t generation = 0;
    uint16_t version = HEAD_VERSION;
    /// Bit 0 is PLUGINS_MAY; other bits are kept as read.
    uint16_t flags = 0;

    friend bool operator==(Head const&, Head const&) = default;

    /// Reads the head from the file's first 4096 bytes. Version 1 heads (no
    /// generation, no writer) are read too.
    static Result<Head> parse(std::string_view file);

    /// The 4096-byte head region in the version-2 layout, checksum included.
    std::string to_bytes() const;

    bool key_kept() const;
};

} // namespace wendle_fs::wvault
