#pragma once

#include "wendle_shared/result.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wendle_fs::wvault {

using wendle_shared::Result;

inline constexpr size_t KEY_SIZE = 32;
inline constexpr size_t NONCE_SIZE = 24;
inline constexpr size_t TAG_SIZE = 16;
/// A wrapped key: its own nonce, the sealed 32-byte key, the tag.
inline constexpr size_t SLOT_SIZE = NONCE_SIZE + KEY_SIZE + TAG_SIZE;

using Nonce = std::array<uint8_t, NONCE_SIZE>;
using Slot = std::array<uint8_t, SLOT_SIZE>;

/// A 32-byte secret key. It lives in one heap block that is wiped with zeros
/// when released, and can be moved but not copied, so no stray copy of a key
/// is left in memory. A moved-from key is empty and must not be used.
class Key {
public:
    /// A key of 32 zero bytes, to be filled in.
    Key();
    explicit Key(std::span<uint8_t const, KEY_SIZE> bytes);
    Key(Key&&) noexcept = default;
    Key& operator=(Key&&) noexcept = default;
    Key(Key const&) = delete;
    Key& operator=(Key const&) = delete;

    /// An explicit copy, for the few places that must hold the same key twice.
    Key duplicate() const { return Key(bytes()); }

    std::span<uint8_t const, KEY_SIZE> bytes() const;
    std::span<uint8_t, KEY_SIZE> bytes();
    uint8_t const* data() const { return bytes().data(); }

    friend bool operator==(Key const& a, Key const& b);

private:
    struct Wipe {
        void operator()(std::array<uint8_t, KEY_SIZE>* block) const;
    };
    std::unique_ptr<std::array<uint8_t, KEY_SIZE>, Wipe> m_block;
};

/// Argon2id settings of a vault.
struct Kdf {
    /// Memory in KiB.
    uint32_t memory = 0;
    /// Passes (time cost).
    uint32_t passes = 0;
    /// Lanes (parallelism).
    uint32_t lanes = 0;
    /// The key-derivation kind: 1 is Argon2id, the only one known.
    uint8_t kind = 1;

    friend bool operator==(Kdf const&, Kdf const&) = default;

    /// Settings for a new vault that take about 0.75 seconds to derive on this
    /// computer, measured by deriving one key at 64 MiB.
    static Kdf calibrated();
    /// The settings for a probe that took `seconds` (none: the probe failed).
    static Kdf from_probe(std::optional<double> seconds, uint32_t lanes);
    /// The processors online, at most 4; 1 when unknown.
    static uint32_t lanes_here();
};

/// The most a vault may ask of the key derivation. Well above what calibration
/// ever picks (256 MiB, 16 passes, 4 lanes); a head asking for more is damaged
/// or crafted, and is refused before anything is allocated.
inline constexpr uint32_t MAX_MEMORY_KIB = 1024 * 1024;
inline constexpr uint32_t MAX_PASSES = 64;
inline constexpr uint32_t MAX_LANES = 64;

/// Fills `out` from the system's entropy source.
Result<void> random_bytes(std::span<uint8_t> out);

/// Checks settings before any derivation: the kind, Argon2's own limits, and
/// the ceiling above.
Result<void> check_kdf(Kdf const& kdf);

/// Derives the passphrase key with Argon2id (version 0x13), no secret and no
/// associated data.
Result<Key> key_from(std::string_view passphrase, std::span<uint8_t const, 16> salt, Kdf const& kdf);

/// Wraps `key` under `wrapping` into a slot with a fresh random nonce.
Result<Slot> wrap(Key const& key, Key const& wrapping);

/// The key in a slot; none when the slot is empty (all zeros), was changed, or
/// `wrapping` is the wrong key.
std::optional<Key> unwrap(Slot const& slot, Key const& wrapping);

/// A key for another purpose made from `key` (keyed BLAKE2b of the
/// purpose's words), so one secret never serves two kinds of file.
Result<Key> derived(Key const& key, std::string_view purpose);

/// XChaCha20-Poly1305: the ciphertext with its tag appended.
Result<std::string> seal(std::string_view plain, Key const& key, Nonce const& nonce, std::string_view associated);

/// Like seal, writing the ciphertext and tag into `out`, which must be at
/// least 16 bytes longer than `plain`; gives the number of bytes written.
/// `plain` may lie at the start of `out`, to seal in place.
Result<size_t> seal_into(
    std::string_view plain, Key const& key, Nonce const& nonce, std::string_view associated, std::span<char> out);

/// The plaintext, or the failure text of a wrong key or any changed byte.
Result<std::string> open(std::string_view sealed, Key const& key, Nonce const& nonce, std::string_view associated);

/// Overwrites a buffer that held secrets with zeros: all of its room, also
/// what lies past its size. The size stays.
void wipe(std::string& bytes);

/// A failure of the vault format, worded as the system shows it.
inline tl::unexpected<wendle_shared::Error> failure(std::string text)
{
    return wendle_shared::fail(wendle_shared::ErrorKind::Other, std::move(text));
}

} // namespace wendle_fs::wvault
