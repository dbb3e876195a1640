/*
 * Fixes the formats and checks that packing and reading a package both depend on. File contents
 * are signed only indirectly: their digests stand in the listing, sha256_hex digests the whole
 * listing, signed_text puts that digest under a role, and Key signs the result for verify_with to
 * check. So one changed byte in a file shows as a wrong digest, and one changed byte in the
 * listing as a bad signature. Nothing here touches the disk, and refusals come back as sentences
 * for the user or as a plain false.
 */
#include "wendle_plugin/package/format.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/random.h>

#include <sodium.h>

#include "wendle_plugin/paths.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/hex.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_plugin::package {

namespace {

    /// Lines at LF with a CR before it dropped; a last line without LF counts,
    /// an empty last piece after a final LF doesn't.
    std::vector<std::string_view> listing_lines(std::string_view text)
    {
        std::vector<std::string_view> lines;
        while (!text.empty()) {
            std::size_t const end = text.find('\n');
            std::string_view line = text.substr(0, end);
            // A CR is dropped only as part of CR LF, so an unterminated last line keeps its own:
            // "a\r\nb\r" gives "a" and "b\r".
            if (end != std::string_view::npos && line.ends_with('\r'))
                line.remove_suffix(1);
            lines.push_back(line);
            if (end == std::string_view::npos)
                break;
            text.remove_prefix(end + 1);
        }
        return lines;
    }

    std::optional<std::uint64_t> listed_size(std::string_view text)
    {
        // One leading plus is let through: "+12" reads as 12, while "+" alone and "++1" are
        // refused.
        if (text.starts_with('+'))
            text.remove_prefix(1);
        if (text.empty())
            return std::nullopt;
        std::uint64_t value = 0;
        for (char const c : text) {
            if (c < '0' || c > '9')
                return std::nullopt;
            auto const digit = static_cast<std::uint64_t>(c - '0');
            // Tested before multiplying, because unsigned overflow would wrap silently. With value
            // at 1844674407370955161 a next digit 5 still fits, giving exactly UINT64_MAX, and a 6
            // is refused.
            if (value > (UINT64_MAX - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
        return value;
    }

    // Lowercase and without the dot, since refused() lowercases a path's extension before
    // searching here; an entry with a capital would never match.
    constexpr std::string_view NATIVE_EXTENSIONS[] = {
        "so",
        "sh",
        "dll",
        "exe",
        "bin",
        "com",
        "bat",
        "cmd",
        "ps1",
        "msi",
        "wasm",
        "dylib",
    };

    // Run by Key::from_seed and verify_with ahead of their signature calls. The local static makes
    // the first caller do the work, while callers on other threads wait for it.
    void package_sodium_ready()
    {
        // sodium_init is safe to call from several threads and more than once.
        static int const once = sodium_init();
        (void)once;
    }

    std::string in_quotes(std::string_view text)
    {
        return "\u201c" + std::string(text) + "\u201d";
    }

} // namespace

// Goes by position: tag, id, version, then entries, with empty lines skipped only among the
// entries. It checks shape alone: the digest stays raw text and repeated paths are all kept, so
// matching entries to files is the caller's work.
tl::expected<Listing, std::string> parse_listing(std::string_view text)
{
    std::vector<std::string_view> const lines = listing_lines(text);
    if (lines.empty() || lines[0] != LISTING_TAG)
        return tl::unexpected(std::string("its list isn't one wendle knows (another version of the packer?)"));
    Listing listing;
    if (lines.size() < 2 || !lines[1].starts_with("id "))
        return tl::unexpected(std::string("its list doesn't say which plugin it's for"));
    listing.id = lines[1].substr(3);
    if (lines.size() < 3 || !lines[2].starts_with("version "))
        return tl::unexpected(std::string("its list doesn't say which version it is"));
    listing.version = lines[2].substr(8);
    for (std::size_t i = 3; i < lines.size(); ++i) {
        std::string_view const line = lines[i];
        if (line.empty())
            continue;
        // Only the first two spaces split the line, so a path may hold spaces: "ab12 5 my
        // notes.txt" gives the digest "ab12", the size 5 and the path "my notes.txt".
        std::size_t const first = line.find(' ');
        std::size_t const second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        if (second == std::string_view::npos)
            return tl::unexpected("its list has a line wendle can't read: " + in_quotes(line));
        std::string_view const size_text = line.substr(first + 1, second - first - 1);
        std::optional<std::uint64_t> const size = listed_size(size_text);
        if (!size)
            return tl::unexpected("its list has a size that isn't one: " + in_quotes(size_text));
        listing.entries.push_back({ std::string(line.substr(0, first)), *size, std::string(line.substr(second + 1)) });
    }
    return listing;
}

std::string sha256_hex(std::span<std::uint8_t const> bytes)
{
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest {};
    crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
    return wendle_shared::hex::encode(digest);
}

std::string sha256_hex(std::string_view bytes)
{
    return sha256_hex({ reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size() });
}

std::string signed_text(std::string_view role, std::span<std::uint8_t const> listing)
{
    // The exact bytes are the contract: altering a space or line end here makes signatures made
    // before fail. With the role inside the text, a signature made as "author" doesn't verify for
    // another role.
    return "wendle package 2\nrole " + std::string(role) + "\nlist " + sha256_hex(listing) + "\n";
}

std::string fingerprint(std::string_view key)
{
    std::optional<std::vector<std::uint8_t>> const decoded = wendle_shared::hex::decode(key);
    std::string const digest = decoded ? sha256_hex(*decoded) : sha256_hex(key);
    // Shows 16 of the 64 digits: a digest starting 0123456789abcdef reads "0123 4567 89ab cdef".
    // Two keys could share those, so compare whole keys in code and keep this for people.
    return digest.substr(0, 4) + " " + digest.substr(4, 4) + " " + digest.substr(8, 4) + " " + digest.substr(12, 4);
}

std::optional<std::string> refused(std::string_view path)
{
    if (!inside(path))
        return in_quotes(path) + " isn't a path inside the plugin's folder";
    // The last dot of the whole path counts: "tools/Run.SH" has the extension "sh" and is refused,
    // while "notes" and "notes." have none and pass.
    std::size_t const dot = path.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == path.size())
        return std::nullopt;
    std::string const extension = wendle_shared::ascii::lower(path.substr(dot + 1));
    if (std::ranges::find(NATIVE_EXTENSIONS, extension) != std::end(NATIVE_EXTENSIONS))
        return in_quotes(path) + " is native code or something that runs; plugins never run those";
    return std::nullopt;
}

tl::expected<Key, std::string> Key::from_hex(std::string_view text)
{
    std::string_view const trimmed = wendle_shared::utf8::trim(text);
    std::optional<std::vector<std::uint8_t>> seed = wendle_shared::hex::decode(trimmed);
    if (!seed)
        return tl::unexpected(std::string("that isn't hex"));
    if (seed->size() != SEED_BYTES) {
        // Wiped by hand on this way out as well as after the key is made, because a vector frees
        // its memory without clearing it.
        sodium_memzero(seed->data(), seed->size());
        return tl::unexpected(std::string("a key is 64 hex digits"));
    }
    Key key = from_seed(std::span<std::uint8_t const, SEED_BYTES>(seed->data(), SEED_BYTES));
    sodium_memzero(seed->data(), seed->size());
    return key;
}

tl::expected<Key, std::string> Key::generate()
{
    std::array<std::uint8_t, SEED_BYTES> seed {};
    if (getentropy(seed.data(), seed.size()) != 0)
        return tl::unexpected("no randomness to make a key with: " + std::string(std::strerror(errno)));
    Key key = from_seed(seed);
    sodium_memzero(seed.data(), seed.size());
    return key;
}

Key Key::from_seed(std::span<std::uint8_t const, SEED_BYTES> seed)
{
    package_sodium_ready();
    Key key;
    std::array<std::uint8_t, 32> public_key {};
    // libsodium's 64-byte secret key is the seed followed by the public key, so the separate
    // public copy can be dropped; seed() and public_key() rely on that layout.
    crypto_sign_seed_keypair(public_key.data(), key.m_secret.data(), seed.data());
    return key;
}

// With the copy operations and destructor declared, Key has no implicit move: returning or moving
// one may copy the secret, and each copy wipes its own bytes when destroyed.
Key::Key(Key const& other)
    : m_secret(other.m_secret)
{
}

Key& Key::operator=(Key const& other)
{
    m_secret = other.m_secret;
    return *this;
}

Key::~Key()
{
    sodium_memzero(m_secret.data(), m_secret.size());
}

// A view into the key itself, as public_key() gives too; it must not outlive the key, whose
// destructor zeroes those bytes.
std::span<std::uint8_t const, Key::SEED_BYTES> Key::seed() const
{
    return std::span<std::uint8_t const, SEED_BYTES>(m_secret.data(), SEED_BYTES);
}

std::span<std::uint8_t const, 32> Key::public_key() const
{
    return std::span<std::uint8_t const, 32>(m_secret.data() + SEED_BYTES, 32);
}

std::string Key::public_hex() const
{
    return wendle_shared::hex::encode(public_key());
}

std::array<std::uint8_t, 64> Key::sign(std::span<std::uint8_t const> message) const
{
    std::array<std::uint8_t, 64> signature {};
    // The length output is left null because a detached Ed25519 signature always has 64 bytes.
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), m_secret.data());
    return signature;
}

std::string Key::sign_hex(std::string_view message) const
{
    return wendle_shared::hex::encode(sign({ reinterpret_cast<std::uint8_t const*>(message.data()), message.size() }));
}

// Unlike Key::from_hex, nothing is trimmed here, so a key that passes can be stored and compared
// as the text it is.
tl::expected<void, std::string> check_key(std::string_view key)
{
    std::optional<std::vector<std::uint8_t>> const bytes = wendle_shared::hex::decode(key, 33);
    if (!bytes || bytes->size() != crypto_sign_PUBLICKEYBYTES)
        return tl::unexpected(std::string("a key is 64 hex digits"));
    if (crypto_core_ed25519_is_valid_point(bytes->data()) != 1)
        return tl::unexpected(std::string("that isn't a key"));
    return {};
}

bool verify_with(std::string_view key, std::span<std::uint8_t const> message, std::string_view signature)
{
    std::optional<std::vector<std::uint8_t>> const key_bytes = wendle_shared::hex::decode(key, 33);
    std::optional<std::vector<std::uint8_t>> const signature_bytes = wendle_shared::hex::decode(signature, 65);
    // Malformed hex or a wrong length gives the same false as a bad signature. These tests also
    // have to come first, since libsodium takes bare pointers and reads 32 key bytes and 64
    // signature bytes whatever the vectors hold.
    if (!key_bytes || key_bytes->size() != crypto_sign_PUBLICKEYBYTES || !signature_bytes
        || signature_bytes->size() != crypto_sign_BYTES)
        return false;
    package_sodium_ready();
    if (crypto_core_ed25519_is_valid_point(key_bytes->data()) != 1)
        return false;
    // libsodium's check is the strict one: small-order R and keys, and S not
    // below the group order, fail.
    return crypto_sign_verify_detached(signature_bytes->data(), message.data(), message.size(), key_bytes->data()) == 0;
}

bool verify_with(std::string_view key, std::string_view message, std::string_view signature)
{
    return verify_with(key, { reinterpret_cast<std::uint8_t const*>(message.data()), message.size() }, signature);
}

} // namespace wendle_plugin::package
