/*
 * Holds the vault's key handling: a passphrase becomes a Key through Argon2id, keys are wrapped
 * into slots under other keys, and data is sealed and opened with XChaCha20-Poly1305. Settings
 * pass check_kdf() before key_from() spends memory or time on them, and Kdf::calibrated() picks
 * settings by timing one key_from() call. The functions that encrypt, decrypt or derive go through
 * sodium_ready() first, as libsodium has to be initialised before use.
 */
#include "wendle_fs/wvault/crypto.hpp"

#include <argon2.h>
#include <sodium.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace wendle_fs::wvault {

namespace {

    bool sodium_ready()
    {
        // The static runs sodium_init once, even with several threads arriving together. A result
        // of 1 means it was already initialised, so only negative values are failures.
        static bool const ready = sodium_init() >= 0;
        return ready;
    }

    std::string format(char const* pattern, auto... values)
    {
        char buffer[160];
        // snprintf cuts longer text at 159 characters and still ends it with a NUL.
        std::snprintf(buffer, sizeof buffer, pattern, values...);
        return buffer;
    }

    uint8_t const* as_bytes(std::string_view text)
    {
        return reinterpret_cast<uint8_t const*>(text.data());
    }

} // namespace

// The braces zero the block, so a key that has not been filled yet holds no leftover heap bytes.
Key::Key()
    : m_block(new std::array<uint8_t, KEY_SIZE> {})
{
}

Key::Key(std::span<uint8_t const, KEY_SIZE> bytes)
    : Key()
{
    std::copy(bytes.begin(), bytes.end(), m_block->begin());
}

void Key::Wipe::operator()(std::array<uint8_t, KEY_SIZE>* block) const
{
    // sodium_memzero is used because a compiler may drop a plain memset on memory that is about to
    // be freed.
    sodium_memzero(block->data(), block->size());
    delete block;
}

std::span<uint8_t const, KEY_SIZE> Key::bytes() const
{
    assert(m_block && "a moved-from key was used");
    return *m_block;
}

std::span<uint8_t, KEY_SIZE> Key::bytes()
{
    assert(m_block && "a moved-from key was used");
    return *m_block;
}

bool operator==(Key const& a, Key const& b)
{
    // Compares in constant time, so how long it takes doesn't tell where two keys first differ.
    return sodium_memcmp(a.data(), b.data(), KEY_SIZE) == 0;
}

void wipe(std::string& bytes)
{
    // The whole buffer: a short string moved away leaves its characters in
    // the buffer it keeps, beyond its now empty size. Growing within the
    // capacity never moves the buffer.
    std::size_t const size = bytes.size();
    bytes.resize(bytes.capacity());
    sodium_memzero(bytes.data(), bytes.size());
    bytes.resize(size);
}

Result<void> random_bytes(std::span<uint8_t> out)
{
    // getentropy hands out at most 256 bytes per call.
    while (!out.empty()) {
        size_t chunk = std::min<size_t>(out.size(), 256);
        // A failure partway leaves the earlier chunks filled, so `out` is of no use unless the
        // whole call succeeds.
        if (getentropy(out.data(), chunk) != 0)
            return failure("there is no randomness to be had: " + std::string(std::strerror(errno)));
        out = out.subspan(chunk);
    }
    return wendle_shared::ok();
}

Result<void> check_kdf(Kdf const& kdf)
{
    if (kdf.kind != 1)
        return failure(
            format("this vault is locked in a way this wendle doesn't know of (kdf %u)", unsigned(kdf.kind)));
    auto unusable = [](std::string reason) { return failure("what it asks for isn't usable: " + reason); };
    // Argon2's own bounds come first and borrow its messages; the lower ceilings that a vault may
    // ask for follow.
    if (kdf.lanes < ARGON2_MIN_LANES)
        return unusable(argon2_error_message(ARGON2_LANES_TOO_FEW));
    if (kdf.lanes > ARGON2_MAX_LANES)
        return unusable(argon2_error_message(ARGON2_LANES_TOO_MANY));
    // Argon2 needs 8 KiB for each lane, so 4 lanes ask for at least 32 KiB.
    if (kdf.memory < ARGON2_MIN_MEMORY || uint64_t(kdf.memory) < 8 * uint64_t(kdf.lanes))
        return unusable(argon2_error_message(ARGON2_MEMORY_TOO_LITTLE));
    if (kdf.passes < ARGON2_MIN_TIME)
        return unusable(argon2_error_message(ARGON2_TIME_TOO_SMALL));
    if (kdf.memory > MAX_MEMORY_KIB)
        return unusable(
            format("%u KiB of memory is more than the %u KiB a vault may ask for", kdf.memory, MAX_MEMORY_KIB));
    if (kdf.passes > MAX_PASSES)
        return unusable(format("%u passes are more than the %u a vault may ask for", kdf.passes, MAX_PASSES));
    if (kdf.lanes > MAX_LANES)
        return unusable(format("%u lanes are more than the %u a vault may ask for", kdf.lanes, MAX_LANES));
    return wendle_shared::ok();
}

Result<Key> key_from(std::string_view passphrase, std::span<uint8_t const, 16> salt, Kdf const& kdf)
{
    // The settings are checked first because Argon2 allocates the memory they name.
    WENDLE_TRY(check_kdf(kdf));
    Key key;
    int status = argon2id_hash_raw(kdf.passes, kdf.memory, kdf.lanes, passphrase.data(), passphrase.size(), salt.data(),
        salt.size(), key.bytes().data(), KEY_SIZE);
    if (status != ARGON2_OK)
        return failure("the passphrase couldn't be made into a key: " + std::string(argon2_error_message(status)));
    return key;
}

Result<Slot> wrap(Key const& key, Key const& wrapping)
{
    Slot slot {};
    // A slot is laid out as the nonce, the encrypted key and the tag. The nonce is drawn afresh
    // for every wrap and stored in the clear, since unwrap() needs it.
    auto nonce = std::span(slot).first<NONCE_SIZE>();
    WENDLE_TRY(random_bytes(nonce));
    if (!sodium_ready())
        return failure("the key couldn't be wrapped");
    unsigned long long written = 0;
    int status = crypto_aead_xchacha20poly1305_ietf_encrypt(
        slot.data() + NONCE_SIZE, &written, key.data(), KEY_SIZE, nullptr, 0, nullptr, nonce.data(), wrapping.data());
    if (status != 0 || written != KEY_SIZE + TAG_SIZE)
        return failure("the key couldn't be wrapped");
    return slot;
}

std::optional<Key> unwrap(Slot const& slot, Key const& wrapping)
{
    // A slot of nothing but zeros counts as empty and is passed over without trying the cipher.
    if (std::all_of(slot.begin(), slot.end(), [](uint8_t byte) { return byte == 0; }))
        return std::nullopt;
    if (!sodium_ready())
        return std::nullopt;
    Key key;
    unsigned long long written = 0;
    int status = crypto_aead_xchacha20poly1305_ietf_decrypt(key.bytes().data(), &written, nullptr,
        slot.data() + NONCE_SIZE, KEY_SIZE + TAG_SIZE, nullptr, 0, slot.data(), wrapping.data());
    // A wrong wrapping key and a damaged slot look the same here: the tag doesn't match, and the
    // caller gets no key.
    if (status != 0 || written != KEY_SIZE)
        return std::nullopt;
    return key;
}

// Writes the ciphertext and its tag into `out`, which must have room for both, and returns the
// bytes written. `associated` is authenticated but not stored, so open() must be given the same
// bytes. A nonce must not serve twice with one key, or the cipher loses its secrecy.
Result<size_t> seal_into(
    std::string_view plain, Key const& key, Nonce const& nonce, std::string_view associated, std::span<char> out)
{
    assert(out.size() >= plain.size() + TAG_SIZE);
    if (!sodium_ready())
        return failure("the vault couldn't be sealed");
    unsigned long long written = 0;
    int status = crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<uint8_t*>(out.data()), &written,
        as_bytes(plain), plain.size(), as_bytes(associated), associated.size(), nullptr, nonce.data(), key.data());
    if (status != 0)
        return failure("the vault couldn't be sealed");
    return static_cast<size_t>(written);
}

Result<Key> derived(Key const& key, std::string_view purpose)
{
    if (!sodium_ready())
        return failure("the cipher library couldn't start");
    Key out;
    // A keyed BLAKE2b hash of the purpose: the same key and purpose give the same result each
    // time, while another purpose gives an unrelated key.
    if (crypto_generichash(out.bytes().data(), KEY_SIZE, as_bytes(purpose), purpose.size(), key.data(), KEY_SIZE) != 0)
        return failure("a key couldn't be made");
    return out;
}

Result<std::string> seal(std::string_view plain, Key const& key, Nonce const& nonce, std::string_view associated)
{
    std::string sealed(plain.size() + TAG_SIZE, '\0');
    size_t written = WENDLE_TRY(seal_into(plain, key, nonce, associated, sealed));
    sealed.resize(written);
    return sealed;
}

Result<std::string> open(std::string_view sealed, Key const& key, Nonce const& nonce, std::string_view associated)
{
    constexpr char const* WOULDNT_OPEN
        = "it wouldn't open: either the passphrase is wrong, or the file has been changed";
    // The size test keeps the subtraction below from wrapping when the input is shorter than a
    // tag.
    if (sealed.size() < TAG_SIZE || !sodium_ready())
        return failure(WOULDNT_OPEN);
    std::string plain(sealed.size() - TAG_SIZE, '\0');
    unsigned long long written = 0;
    int status = crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<uint8_t*>(plain.data()), &written, nullptr,
        as_bytes(sealed), sealed.size(), as_bytes(associated), associated.size(), nonce.data(), key.data());
    // The tag can't tell a wrong key from altered bytes, hence one message for both.
    if (status != 0)
        return failure(WOULDNT_OPEN);
    plain.resize(written);
    return plain;
}

uint32_t Kdf::lanes_here()
{
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 when it can't tell, and one lane is used then.
    if (online < 1)
        return 1;
    return static_cast<uint32_t>(std::min<long>(online, 4));
}

Kdf Kdf::from_probe(std::optional<double> seconds, uint32_t lanes)
{
    constexpr uint32_t STEP_KIB = 65536;
    if (!seconds)
        return { .memory = 4 * STEP_KIB, .passes = 4, .lanes = lanes, .kind = 1 };
    // The tiny floor avoids dividing by zero when the clock saw no time pass.
    double time = std::max(*seconds, std::ldexp(1.0, -52));
    double factor = std::floor(0.75 / time);
    // Counts how many probes fit into 0.75 seconds, from 1 to 64. Memory grows first, up to 4
    // steps, and the rest goes into passes: a probe of 0.02 s gives 37 steps, so 256 MiB and 37 /
    // 4 = 9 passes; one of 0.3 s gives 2 steps, so 128 MiB and 1 pass.
    auto steps = static_cast<uint32_t>(std::clamp(factor, 1.0, 64.0));
    uint32_t memory_steps = std::min<uint32_t>(steps, 4);
    return { .memory = memory_steps * STEP_KIB, .passes = steps / memory_steps, .lanes = lanes, .kind = 1 };
}

Kdf Kdf::calibrated()
{
    uint32_t lanes = lanes_here();
    // The probe has to use one pass over the same 65536 KiB as STEP_KIB, because from_probe()
    // scales its time in those units.
    Kdf probe { .memory = 65536, .passes = 1, .lanes = lanes, .kind = 1 };
    // Only the time counts, so the probe's passphrase and salt are fixed.
    std::array<uint8_t, 16> const salt { 'w', 'e', 'n', 'd', 'l', 'e', ' ', 'p', 'r', 'o', 'b', 'e', ' ', 's', 'l',
        't' };
    // The steady clock doesn't jump when the system time is set, which would distort the
    // measurement.
    auto started = std::chrono::steady_clock::now();
    auto key = key_from("wendle calibration probe", salt, probe);
    auto took = std::chrono::steady_clock::now() - started;
    if (!key)
        return from_probe(std::nullopt, lanes);
    double seconds = std::chrono::duration<double>(took).count();
    return from_probe(std::max(seconds, 0.0), lanes);
}

} // namespace wendle_fs::wvault
