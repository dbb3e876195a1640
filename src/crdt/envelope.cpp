/*
 * Wraps a body of bytes in a 22-byte header and opens it again, checking the header on the way.
 * The magic takes bytes 0 to 3, twelve zero bytes follow, the checksum sits at 16 and the mode at
 * 20. Sealing and opening must agree on these offsets and on the checksum covering the mode and
 * the body.
 */
#include "crdt/envelope.hpp"

#include "crdt/bytes.hpp"

#include <xxhash.h>

namespace crdt {

using wendle_shared::ErrorKind;
using wendle_shared::fail;
using wendle_shared::Result;

namespace {

    constexpr std::string_view MAGIC = "vexa";
    constexpr size_t CHECKSUM_AT = 16;
    constexpr size_t MODE_AT = 20;

} // namespace

uint32_t checksum(std::string_view bytes)
{
    return XXH32(bytes.data(), bytes.size(), CHECKSUM_SEED);
}

std::string seal(Mode mode, std::string_view body)
{
    Writer out;
    out.raw(MAGIC);
    // The length is given because a view made from the literal alone would end at its first zero
    // byte.
    out.raw(std::string_view("\0\0\0\0\0\0\0\0\0\0\0\0", 12));
    out.u32le(0);
    out.u16be(static_cast<uint16_t>(mode));
    out.raw(body);
    std::string bytes = out.take();
    // The sum can be taken only once mode and body are written; its four bytes then go in lowest
    // first, as the reader expects.
    uint32_t const sum = checksum(std::string_view(bytes).substr(MODE_AT));
    for (size_t index = 0; index < 4; ++index)
        bytes[CHECKSUM_AT + index] = static_cast<char>(sum >> (8 * index));
    return bytes;
}

Result<Envelope> open_envelope(std::string_view bytes)
{
    if (bytes.size() < ENVELOPE_SIZE)
        return fail(ErrorKind::InvalidData,
            "the page's data is too short: " + std::to_string(bytes.size()) + " bytes, where at least 22 are needed");
    if (bytes.substr(0, MAGIC.size()) != MAGIC)
        return fail(ErrorKind::InvalidData, "these bytes aren't a page's data: they don't start with “vexa”");
    Reader header(bytes.substr(CHECKSUM_AT));
    uint32_t const stored = header.u32le().value();
    uint16_t const mode = header.u16be().value();
    if (mode == 1 || mode == 2)
        return fail(ErrorKind::InvalidData,
            "the page's data is in an older form this program can't read (mode " + std::to_string(mode) + ")");
    if (mode != static_cast<uint16_t>(Mode::Snapshot) && mode != static_cast<uint16_t>(Mode::Updates))
        return fail(
            ErrorKind::InvalidData, "the page's data is of an unknown kind (mode " + std::to_string(mode) + ")");
    if (checksum(bytes.substr(MODE_AT)) != stored)
        return fail(ErrorKind::InvalidData, "the page's data is damaged: its checksum doesn't match");
    return Envelope { static_cast<Mode>(mode), bytes.substr(ENVELOPE_SIZE) };
}

} // namespace crdt
