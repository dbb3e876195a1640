/*
 * Writes a vault's contents as one flat run of bytes and reads them back. append_body() and
 * read_body() have to agree on the order and width of each field, and body_size() has to count the
 * same fields, so a change to one needs the others changed too. Reading goes through Reader, whose
 * take() holds the bounds check that u32(), u64() and name() rely on.
 */
#include "wendle_fs/wvault/body.hpp"

#include "wendle_fs/wvault/crypto.hpp"
#include "wendle_shared/utf8.hpp"

#include <cassert>
#include <limits>

namespace wendle_fs::wvault {

namespace {

    // Shifting out the lowest byte first gives the same bytes on any processor: a 32-bit
    // 0x01020304 is written as 04 03 02 01.
    template<typename T> void put(std::string& out, T value)
    {
        for (size_t i = 0; i < sizeof(T); ++i)
            out.push_back(static_cast<char>(static_cast<uint8_t>(value >> (8 * i))));
    }

    void put_name(std::string& out, std::string_view name)
    {
        assert(name.size() <= std::numeric_limits<uint32_t>::max() && "a vault path longer than 4 GiB");
        put<uint32_t>(out, static_cast<uint32_t>(name.size()));
        out.append(name);
    }

} // namespace

size_t body_size(Contents const& contents)
{
    // 16 is the two u64 counts, and 12 is a file's u32 and u64 lengths. A file "a.md" of 5 bytes
    // and a folder "x" make 16 + 21 + 5 = 42.
    size_t size = 16;
    for (auto const& [path, bytes] : contents.files)
        size += 12 + path.size() + bytes.size();
    for (auto const& folder : contents.folders)
        size += 4 + folder.size();
    return size;
}

void append_body(std::string& out, Contents const& contents)
{
    put<uint64_t>(out, contents.files.size());
    for (auto const& [path, bytes] : contents.files) {
        put_name(out, path);
        put<uint64_t>(out, bytes.size());
        out.append(bytes);
    }
    put<uint64_t>(out, contents.folders.size());
    for (auto const& folder : contents.folders)
        put_name(out, folder);
}

std::string body(Contents const& contents)
{
    // One exact allocation: the body of a large vault runs to megabytes.
    std::string out;
    out.reserve(body_size(contents));
    append_body(out, contents);
    return out;
}

wendle_shared::Result<std::string_view> Reader::take(uint64_t count, std::string_view what)
{
    // Comparing with what is left, instead of adding `count` to the position, can't overflow even
    // for a damaged length near the 64-bit limit. On failure the position stays put.
    if (count > remaining())
        return failure("its " + std::string(what) + " runs past the end of it");
    std::string_view taken = m_bytes.substr(m_pos, count);
    m_pos += count;
    return taken;
}

wendle_shared::Result<uint32_t> Reader::u32(std::string_view what)
{
    auto bytes = WENDLE_TRY(take(4, what));
    uint32_t value = 0;
    // The cast to uint8_t comes first because char may be signed: a byte FF would otherwise widen
    // to all ones and spoil the higher bytes.
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
    return value;
}

wendle_shared::Result<uint64_t> Reader::u64(std::string_view what)
{
    auto bytes = WENDLE_TRY(take(8, what));
    uint64_t value = 0;
    for (size_t i = 0; i < 8; ++i)
        value |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
    return value;
}

wendle_shared::Result<std::string> Reader::name(std::string_view what)
{
    uint32_t length = WENDLE_TRY(u32(what));
    auto text = WENDLE_TRY(take(length, what));
    if (!wendle_shared::utf8::is_valid(text))
        return failure("a " + std::string(what) + " in it isn't text");
    return std::string(text);
}

wendle_shared::Result<Contents> read_body(std::string_view bytes)
{
    Reader reader(bytes);
    Contents contents;
    uint64_t files = WENDLE_TRY(reader.u64("count of notes"));
    // A count far too large does no more than run until a read meets the end and fails.
    for (uint64_t i = 0; i < files; ++i) {
        auto path = WENDLE_TRY(reader.name("note's name"));
        uint64_t length = WENDLE_TRY(reader.u64("note's length"));
        auto content = WENDLE_TRY(reader.take(length, "note"));
        contents.files.emplace_back(std::move(path), std::string(content));
    }
    uint64_t folders = WENDLE_TRY(reader.u64("count of folders"));
    for (uint64_t i = 0; i < folders; ++i)
        contents.folders.push_back(WENDLE_TRY(reader.name("folder's name")));
    // The body must be used up exactly; trailing bytes mean that the counts and the data disagree.
    if (reader.remaining() > 0)
        return failure(std::to_string(reader.remaining()) + " bytes of it are left over");
    return contents;
}

} // namespace wendle_fs::wvault
