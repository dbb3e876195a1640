#pragma once
// What a plugin package is made of, fixed in one place for the packer, the
// reader and the signer log: the listing of its files, the text a signature
// covers, signing keys and the checks of keys and signatures, the names a
// package may hold and its limits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace wendle_plugin::package {

using Bytes = std::vector<std::uint8_t>;

/// Entries a package's archive may have: the plugin's files, PACKAGE and SIGNATURE.
inline constexpr std::size_t MAX_ENTRIES = 2002;
/// Files of a plugin, as its messages name the limit.
inline constexpr std::size_t MAX_FILES = 2000;
/// Bytes a package unpacks to, and bytes of a plugin's files.
inline constexpr std::uint64_t MAX_BYTES = 20ull * 1024 * 1024;

/// The listing's first line.
inline constexpr std::string_view LISTING_TAG = "wendle-package 1";
/// The signature file's `format`.
inline constexpr std::string_view SIGNATURE_FORMAT = "wendle-signature 2";

struct ListingEntry {
    /// As written; compared as text with the file's lowercase digest.
    std::string sha256;
    std::uint64_t size = 0;
    std::string path;

    bool operator==(ListingEntry const&) const = default;
};

/// The PACKAGE entry read.
struct Listing {
    std::string id;
    std::string version;
    std::vector<ListingEntry> entries;

    bool operator==(Listing const&) const = default;
};

/// The listing of PACKAGE's text, or the sentence about its first line that
/// doesn't read. LF or CR LF line ends; a last line without one counts.
tl::expected<Listing, std::string> parse_listing(std::string_view text);

/// The 64 lowercase hex digits of the bytes' SHA-256.
std::string sha256_hex(std::span<std::uint8_t const> bytes);
std::string sha256_hex(std::string_view bytes);

/// What a signature in the given role covers: the role and the listing's
/// digest, never the archive, so that repacking the same files keeps it.
std::string signed_text(std::string_view role, std::span<std::uint8_t const> listing);

/// A key as people compare it by eye, "xxxx xxxx xxxx xxxx": the first 8 bytes
/// of the SHA-256 of its bytes (the text's own bytes when it isn't hex).
std::string fingerprint(std::string_view key);

/// Why a package may not hold this relative path, or none when it may: a path
/// that leaves the plugin's folder, or native code and scripts a shell runs.
std::optional<std::string> refused(std::string_view path);

/// An Ed25519 signing key. Its seed is the secret: never logged or shown,
/// and wiped when the key goes.
class Key {
public:
    static constexpr std::size_t SEED_BYTES = 32;

    /// The key whose seed is these 64 hex digits, blanks around them allowed.
    static tl::expected<Key, std::string> from_hex(std::string_view text);
    /// A new key from the system's randomness.
    static tl::expected<Key, std::string> generate();
    static Key from_seed(std::span<std::uint8_t const, SEED_BYTES> seed);

    Key(Key const& other);
    Key& operator=(Key const& other);
    ~Key();

    std::span<std::uint8_t const, SEED_BYTES> seed() const;
    std::span<std::uint8_t const, 32> public_key() const;
    /// The public key as 64 lowercase hex digits, as signer lists keep it.
    std::string public_hex() const;
    /// The 64-byte signature, the same every time for the same message.
    std::array<std::uint8_t, 64> sign(std::span<std::uint8_t const> message) const;
    /// The signature as 128 lowercase hex digits.
    std::string sign_hex(std::string_view message) const;

private:
    Key() = default;
    /// The seed, then the public key.
    std::array<std::uint8_t, 64> m_secret {};
};

/// Whether the text, unchanged, is a public key: 64 hex digits that are a
/// point on the curve of a large order.
tl::expected<void, std::string> check_key(std::string_view key);

/// Whether the signature text is the key's over the message. Strict: keys and
/// signature points of small order and scalars not below the group order fail.
bool verify_with(std::string_view key, std::span<std::uint8_t const> message, std::string_view signature);
bool verify_with(std::string_view key, std::string_view message, std::string_view signature);

} // namespace wendle_plugin::package
