/*
 * Turns a vault's 4096-byte head region into a `Head` and back, as little-endian fields at fixed
 * offsets. `Head::parse` refuses a short file, a foreign magic, a later version and a wrong
 * checksum, in that order, before it fills the other fields. `Head::to_bytes` writes the version-2
 * layout whatever version was read, so an old head is upgraded by its next write. The settings and
 * slots come back unjudged; the caller derives keys and unwraps with them.
 */
#include "wendle_fs/wvault/head.hpp"

#include "wendle_shared/hash.hpp"

#include <algorithm>
#include <cstring>

namespace wendle_fs::wvault {

namespace {

    // Holds a zero byte, so it is compared byte by byte over its full length and never as a C
    // string.
    constexpr uint8_t MAGIC[8] = { 'w', 'e', 'n', 'd', 'l', 'e', 0, 'v' };

    // Offsets of the head's fields.
    constexpr size_t AT_VERSION = 8;
    constexpr size_t AT_FLAGS = 10;
    constexpr size_t AT_UUID = 12;
    constexpr size_t AT_KIND = 28;
    // The kind takes one byte at 28; bytes 29 to 31 stay zero, so the memory setting starts at 32.
    constexpr size_t AT_MEMORY = 32;
    constexpr size_t AT_PASSES = 36;
    constexpr size_t AT_LANES = 40;
    constexpr size_t AT_SALT = 44;
    constexpr size_t AT_WRAPPED = 60;
    constexpr size_t AT_KEPT = 132;
    // Each offset is the one before plus its field's size: the two 72-byte slots start at 60 and
    // 132, which puts the nonce at 204. Moving one shifts the rest and makes existing files
    // unreadable.
    constexpr size_t AT_NONCE = 204;
    constexpr size_t AT_BODY_LEN = 228;
    constexpr size_t AT_GENERATION = 236;
    constexpr size_t AT_WRITER = 244;
    constexpr size_t AT_CHECKSUM = 260;
    // A version 0 or 1 head ends its checked part where the generation now starts.
    constexpr size_t AT_OLD_CHECKSUM = 236;

    // Does no bounds check: `parse` has made sure of 4096 bytes first. Bytes 02 01 read as a
    // uint16_t give 0x0102, on a machine of either byte order.
    template<typename T> T read_le(std::string_view bytes, size_t at)
    {
        T value = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            value |= static_cast<T>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
        return value;
    }

    template<typename T> void write_le(std::string& bytes, size_t at, T value)
    {
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes[at + i] = static_cast<char>(static_cast<uint8_t>(value >> (8 * i)));
    }

    template<size_t N> void read_into(std::array<uint8_t, N>& out, std::string_view bytes, size_t at)
    {
        std::memcpy(out.data(), bytes.data() + at, N);
    }

    template<size_t N> void write_from(std::string& bytes, size_t at, std::array<uint8_t, N> const& in)
    {
        std::memcpy(bytes.data() + at, in.data(), N);
    }

    uint64_t checksum(std::string_view bytes, size_t length)
    {
        return wendle_shared::hash::fnv1a_64(bytes.substr(0, length));
    }

} // namespace

Result<Head> Head::parse(std::string_view file)
{
    if (file.size() < HEAD_SIZE)
        return failure("it stops after " + std::to_string(file.size()) + " bytes, before a vault's head is through");
    if (!std::equal(std::begin(MAGIC), std::end(MAGIC), reinterpret_cast<uint8_t const*>(file.data())))
        return failure("it isn't a wendle vault");
    Head head;
    head.version = read_le<uint16_t>(file, AT_VERSION);
    if (head.version > HEAD_VERSION)
        return failure("it was written by a later wendle (vault version " + std::to_string(head.version)
            + "); this one reads up to 2");
    // The version has to be known by now, since it decides where the checksum lies.
    size_t checked = head.version == HEAD_VERSION ? AT_CHECKSUM : AT_OLD_CHECKSUM;
    if (checksum(file, checked) != read_le<uint64_t>(file, checked))
        return failure("its head is damaged");

    head.flags = read_le<uint16_t>(file, AT_FLAGS);
    read_into(head.uuid, file, AT_UUID);
    head.kdf.kind = static_cast<uint8_t>(file[AT_KIND]);
    head.kdf.memory = read_le<uint32_t>(file, AT_MEMORY);
    head.kdf.passes = read_le<uint32_t>(file, AT_PASSES);
    head.kdf.lanes = read_le<uint32_t>(file, AT_LANES);
    read_into(head.salt, file, AT_SALT);
    read_into(head.wrapped_key, file, AT_WRAPPED);
    read_into(head.kept_key, file, AT_KEPT);
    read_into(head.nonce, file, AT_NONCE);
    head.body_len = read_le<uint64_t>(file, AT_BODY_LEN);
    // In an older head the bytes at 236 are the checksum, so reading them as a generation would
    // give nonsense; generation and writer stay zero instead.
    if (head.version == HEAD_VERSION) {
        head.generation = read_le<uint64_t>(file, AT_GENERATION);
        read_into(head.writer, file, AT_WRITER);
    }
    return head;
}

std::string Head::to_bytes() const
{
    std::string bytes(HEAD_SIZE, '\0');
    std::memcpy(bytes.data(), MAGIC, sizeof MAGIC);
    write_le<uint16_t>(bytes, AT_VERSION, HEAD_VERSION);
    write_le<uint16_t>(bytes, AT_FLAGS, flags);
    write_from(bytes, AT_UUID, uuid);
    bytes[AT_KIND] = static_cast<char>(kdf.kind);
    write_le<uint32_t>(bytes, AT_MEMORY, kdf.memory);
    write_le<uint32_t>(bytes, AT_PASSES, kdf.passes);
    write_le<uint32_t>(bytes, AT_LANES, kdf.lanes);
    write_from(bytes, AT_SALT, salt);
    write_from(bytes, AT_WRAPPED, wrapped_key);
    write_from(bytes, AT_KEPT, kept_key);
    write_from(bytes, AT_NONCE, nonce);
    write_le<uint64_t>(bytes, AT_BODY_LEN, body_len);
    write_le<uint64_t>(bytes, AT_GENERATION, generation);
    write_from(bytes, AT_WRITER, writer);
    // Comes last, because the sum covers the 260 bytes before it. What follows the sum, from 268
    // on, stays zero.
    write_le<uint64_t>(bytes, AT_CHECKSUM, checksum(bytes, AT_CHECKSUM));
    return bytes;
}

bool Head::key_kept() const
{
    // `wrap` starts a slot with a random nonce, so a filled slot has non-zero bytes.
    return std::any_of(kept_key.begin(), kept_key.end(), [](uint8_t byte) { return byte != 0; });
}

} // namespace wendle_fs::wvault
