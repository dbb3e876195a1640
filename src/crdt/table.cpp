/*
 * Turns sorted entries into a table's bytes and back. Writing goes through a Builder that gathers
 * entries into one open block, stores each block with a checksum as it closes, and ends with the
 * meta and its offset. Reading starts from that offset at the end, checks the meta, then walks the
 * blocks in order and splits each into entries. A block's first key is held only in the meta, so a
 * block can't be read without its description.
 */
#include "crdt/table.hpp"

#include "crdt/bytes.hpp"
#include "crdt/envelope.hpp"

#include <lz4frame.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace crdt::table {

using wendle_shared::ErrorKind;
using wendle_shared::fail;
using wendle_shared::Result;

namespace {

    // The explicit length 5 keeps the zero byte, where a plain literal would end; read checks that
    // byte separately as the version.
    constexpr std::string_view HEADER = std::string_view("VEXA\0", 5);
    constexpr size_t MAX_KEY = 65535;
    constexpr size_t MAX_DATA = 65535;
    constexpr size_t MAX_ENTRIES = 65535;
    constexpr size_t MAX_PREFIX = 255;

    size_t shared_prefix(std::string_view a, std::string_view b)
    {
        size_t const limit = std::min({ a.size(), b.size(), MAX_PREFIX });
        size_t at = 0;
        while (at < limit && a[at] == b[at])
            ++at;
        return at;
    }

    // Takes entries in ascending key order through add, then one call of done. At most one block
    // is open at a time; its content gathers in m_data and m_offsets until finish writes it out.
    // build has already checked the order and the key lengths, which the 16-bit casts rely on.
    class Builder {
    public:
        Builder(Compression compression, size_t block_size)
            : m_compression(compression)
            , m_block_size(block_size)
        {
            m_out.raw(HEADER);
        }

        Result<void> add(Entry const& entry)
        {
            if (m_open && joins(entry)) {
                // The prefix is taken against the block's first key, not the previous entry's, so
                // each entry can be rebuilt alone. With the first key "apple", "apricot" is
                // written as prefix 2, rest length 5 and "ricot", followed by the value.
                size_t const prefix = shared_prefix(m_first_key, entry.key);
                m_offsets.push_back(static_cast<uint16_t>(m_data.size()));
                Writer rest;
                rest.byte(static_cast<uint8_t>(prefix));
                rest.u16le(static_cast<uint16_t>(entry.key.size() - prefix));
                rest.raw(std::string_view(entry.key).substr(prefix));
                rest.raw(entry.value);
                m_data += rest.out();
                m_last_key = entry.key;
                return {};
            }
            // The open block goes out before anything else is written, which keeps blocks in key
            // order even when a large value follows.
            if (m_open)
                WENDLE_TRY(finish());
            if (entry.value.size() > MAX_DATA || entry.value.size() > m_block_size)
                return store(entry.value, entry.key, {}, true);
            m_open = true;
            m_first_key = entry.key;
            m_last_key = entry.key;
            // The first entry is its bare value, with no prefix or length, since its key goes into
            // the block's description.
            m_data = entry.value;
            m_offsets.assign(1, 0);
            return {};
        }

        Result<std::string> done()
        {
            if (m_open)
                WENDLE_TRY(finish());
            // Taken after the last block is written, so it points just past that block's checksum;
            // for an empty table it is 5, right after the header.
            size_t const meta = m_out.size();
            if (meta > std::numeric_limits<uint32_t>::max())
                return fail(ErrorKind::FileTooLarge, "the page is too large to save");
            Writer descriptions;
            for (Block const& block : m_blocks) {
                descriptions.u32le(block.offset);
                descriptions.u16le(static_cast<uint16_t>(block.first_key.size()));
                descriptions.raw(block.first_key);
                // The top bit marks a large block and the low seven hold the compression, so a
                // large LZ4 block gets 0x81.
                descriptions.byte(
                    static_cast<uint8_t>((block.large ? 0x80 : 0) | static_cast<uint8_t>(block.compression)));
                if (!block.large) {
                    descriptions.u16le(static_cast<uint16_t>(block.last_key.size()));
                    descriptions.raw(block.last_key);
                }
            }
            m_out.u32le(static_cast<uint32_t>(m_blocks.size()));
            m_out.raw(descriptions.out());
            m_out.u32le(checksum(descriptions.out()));
            m_out.u32le(static_cast<uint32_t>(meta));
            return m_out.take();
        }

    private:
        // Joining adds 3 bytes of prefix and rest length, s key bytes, v value bytes and a 2-byte
        // offset. The first test keeps offsets within 16 bits, the second keeps the content with
        // its offsets and count under the block size. With d = 4000, n = 10, s = 5 and v = 60 the
        // sum is 4094, which fits 4096; v = 63 gives 4097 and starts a new block.
        bool joins(Entry const& entry) const
        {
            size_t const d = m_data.size();
            size_t const n = m_offsets.size();
            size_t const s = entry.key.size() - shared_prefix(m_first_key, entry.key);
            size_t const v = entry.value.size();
            return d + s + v + 3 <= MAX_DATA && d + 2 * n + s + v + 9 <= m_block_size && n < MAX_ENTRIES;
        }

        // Lays out the content as data, then offsets, then the count last, so a reader can find
        // the offsets from the end.
        Result<void> finish()
        {
            Writer content;
            content.raw(m_data);
            for (uint16_t offset : m_offsets)
                content.u16le(offset);
            content.u16le(static_cast<uint16_t>(m_offsets.size()));
            m_open = false;
            return store(content.out(), m_first_key, m_last_key, false);
        }

        Result<void> store(std::string_view content, std::string const& first_key, std::string last_key, bool large)
        {
            if (m_out.size() > std::numeric_limits<uint32_t>::max())
                return fail(ErrorKind::FileTooLarge, "the page is too large to save");
            Block block;
            block.offset = static_cast<uint32_t>(m_out.size());
            block.first_key = first_key;
            block.last_key = std::move(last_key);
            block.large = large;
            std::string framed;
            if (m_compression == Compression::Lz4) {
                framed = lz4_frame(content);
                // A frame of equal size still counts as LZ4; a longer one is dropped and the
                // content is stored as it is.
                if (framed.size() <= content.size())
                    block.compression = Compression::Lz4;
            }
            std::string_view const stored = block.compression == Compression::Lz4 ? framed : content;
            block.stored = static_cast<uint32_t>(stored.size());
            m_out.raw(stored);
            // Summed over the stored bytes, so read can check them before unpacking.
            m_out.u32le(checksum(stored));
            m_blocks.push_back(std::move(block));
            return {};
        }

        Compression m_compression;
        size_t m_block_size;
        Writer m_out;
        std::vector<Block> m_blocks;
        bool m_open = false;
        std::string m_first_key;
        std::string m_last_key;
        std::string m_data;
        std::vector<uint16_t> m_offsets;
    };

    // Appends the block's entries to those of earlier blocks. A normal block is split from its
    // end: with 20 bytes and a count of 3, the last 2 are the count, the 6 before them the offsets
    // and the first 12 the data. Success means at least one entry was added, which read relies on.
    Result<void> read_block_entries(Block const& block, std::string_view content, std::vector<Entry>& out)
    {
        if (block.large) {
            out.push_back({ block.first_key, std::string(content) });
            return {};
        }
        if (content.size() < 2)
            return damaged("a table block is too short");
        Reader tail(content.substr(content.size() - 2));
        uint16_t const count = tail.u16le().value();
        if (count == 0 || size_t { count } * 2 + 2 > content.size())
            return damaged("a table block's entry count doesn't fit it");
        std::string_view const data = content.substr(0, content.size() - 2 - size_t { count } * 2);
        Reader offsets_in(content.substr(data.size(), size_t { count } * 2));
        std::vector<size_t> offsets;
        offsets.reserve(count);
        for (uint16_t index = 0; index < count; ++index)
            offsets.push_back(offsets_in.u16le().value());
        if (offsets.front() != 0)
            return damaged("a table block's first entry doesn't start it");
        for (size_t index = 0; index < offsets.size(); ++index) {
            size_t const start = offsets[index];
            // An entry runs to the next offset, or to the data's end for the last. Offsets 0, 30,
            // 20 are refused at the second entry, whose end would lie before its start.
            size_t const end = index + 1 < offsets.size() ? offsets[index + 1] : data.size();
            if (end < start || end > data.size())
                return damaged("a table block's entries overlap");
            std::string_view const bytes = data.substr(start, end - start);
            if (index == 0) {
                out.push_back({ block.first_key, std::string(bytes) });
                continue;
            }
            Reader in(bytes);
            uint8_t const prefix = WENDLE_TRY(in.byte());
            uint16_t const rest = WENDLE_TRY(in.u16le());
            if (prefix > block.first_key.size())
                return damaged("a table key shares more than the block's first key has");
            std::string_view const tail_key = WENDLE_TRY(in.take(rest));
            std::string key = block.first_key.substr(0, prefix);
            key += tail_key;
            // No value length is stored; what follows the key is the value, possibly empty.
            out.push_back({ std::move(key), std::string(in.rest()) });
        }
        if (out.back().key != block.last_key)
            return damaged("a table block's last key differs from its description");
        return {};
    }

    struct LZ4Context {
        LZ4F_dctx* context = nullptr;
        ~LZ4Context() { LZ4F_freeDecompressionContext(context); }
    };

} // namespace

std::string lz4_frame(std::string_view bytes)
{
    std::string framed(LZ4F_compressFrameBound(bytes.size(), nullptr), '\0');
    size_t const size = LZ4F_compressFrame(framed.data(), framed.size(), bytes.data(), bytes.size(), nullptr);
    // Compressing into a buffer of the bound can't fail.
    framed.resize(LZ4F_isError(size) ? 0 : size);
    return framed;
}

Result<std::string> lz4_unframe(std::string_view frame, size_t limit)
{
    LZ4Context holder;
    if (LZ4F_isError(LZ4F_createDecompressionContext(&holder.context, LZ4F_VERSION)))
        return fail(ErrorKind::OutOfMemory, "no memory to read the page");
    LZ4F_frameInfo_t info {};
    size_t consumed = frame.size();
    size_t hint = LZ4F_getFrameInfo(holder.context, &info, frame.data(), &consumed);
    if (LZ4F_isError(hint))
        return damaged("a table block isn't a readable LZ4 frame");
    // A frame that doesn't declare its content size reports 0 here and passes, so the loop checks
    // the real output too.
    if (info.contentSize > limit)
        return damaged("a table block unpacks to more than a page may hold");
    std::string out;
    size_t produced = 0;
    while (hint != 0) {
        // Room for one byte past the limit shows a frame that goes over it.
        if (out.size() == produced)
            out.resize(std::min(limit + 1, std::max<size_t>(produced * 2, 65536)));
        // At least 1, because a full buffer was just grown and produced is at most limit here. For
        // a normal block the buffer grows to 65536, 131072 and 196608, the last being the limit
        // plus one.
        size_t room = out.size() - produced;
        size_t input = frame.size() - consumed;
        // room and input go in as what is available and come back as what was used; a hint of 0
        // means the frame is complete.
        hint = LZ4F_decompress(holder.context, out.data() + produced, &room, frame.data() + consumed, &input, nullptr);
        if (LZ4F_isError(hint))
            return damaged("a table block's LZ4 frame is damaged");
        produced += room;
        consumed += input;
        if (produced > limit)
            return damaged("a table block unpacks to more than a page may hold");
        // Without progress in either direction the loop would run forever on a frame whose end is
        // missing.
        if (hint != 0 && room == 0 && input == 0)
            return damaged("a table block's LZ4 frame is cut off");
    }
    if (consumed != frame.size())
        return damaged("a table block has bytes after its LZ4 frame");
    out.resize(produced);
    return out;
}

Result<std::string> build(std::span<Entry const> entries, Compression compression, size_t block_size)
{
    // All entries are checked before any is added. The strict comparison refuses duplicates as
    // well as disorder.
    for (size_t index = 0; index < entries.size(); ++index) {
        if (entries[index].key.size() > MAX_KEY)
            return fail(ErrorKind::InvalidInput, "a table key is longer than 65,535 bytes");
        if (index > 0 && !(entries[index - 1].key < entries[index].key))
            return fail(ErrorKind::InvalidInput, "table keys must ascend, each once");
    }
    Builder builder(compression, block_size);
    for (Entry const& entry : entries)
        WENDLE_TRY(builder.add(entry));
    return builder.done();
}

Result<Table> read(std::string_view bytes)
{
    // The smallest table has no blocks: 5 header bytes, then 4 each for count, checksum and meta
    // offset, 17 in all.
    if (bytes.size() < HEADER.size() + 12)
        return damaged("a table is too short");
    if (bytes.substr(0, 4) != HEADER.substr(0, 4))
        return damaged("a table doesn't start with “VEXA”");
    if (bytes[4] != 0)
        return damaged("a table is of an unknown version");
    Reader tail(bytes.substr(bytes.size() - 4));
    size_t const meta = tail.u32le().value();
    if (meta < HEADER.size() || meta > bytes.size() - 12)
        return damaged("a table's meta offset is out of range");
    Reader in(bytes.substr(meta, bytes.size() - 4 - meta));
    uint32_t const count = WENDLE_TRY(in.u32le());
    // A description takes at least seven bytes.
    if (count > in.remaining() / 7)
        return damaged("a table claims more blocks than it describes");
    size_t const descriptions_start = meta + 4;
    Table table;
    table.blocks.reserve(count);
    for (uint32_t index = 0; index < count; ++index) {
        Block block;
        block.offset = WENDLE_TRY(in.u32le());
        uint16_t const first_length = WENDLE_TRY(in.u16le());
        block.first_key = std::string(WENDLE_TRY(in.take(first_length)));
        uint8_t const flags = WENDLE_TRY(in.byte());
        block.large = (flags & 0x80) != 0;
        uint8_t const compression = flags & 0x7F;
        if (compression > static_cast<uint8_t>(Compression::Lz4))
            return damaged("a table block is compressed in an unknown way");
        block.compression = static_cast<Compression>(compression);
        if (!block.large) {
            uint16_t const last_length = WENDLE_TRY(in.u16le());
            block.last_key = std::string(WENDLE_TRY(in.take(last_length)));
        }
        table.blocks.push_back(std::move(block));
    }
    size_t const descriptions_end = meta + in.position();
    uint32_t const stored_sum = WENDLE_TRY(in.u32le());
    if (!in.at_end())
        return damaged("a table's meta has bytes after its checksum");
    if (checksum(bytes.substr(descriptions_start, descriptions_end - descriptions_start)) != stored_sum)
        return damaged("a table's meta checksum doesn't match");

    // Blocks must cover the bytes from header to meta with no gap or overlap. A block at 5
    // followed by one at 105 stores 96 bytes, with its checksum at 101 to 104.
    size_t expected = HEADER.size();
    for (size_t index = 0; index < table.blocks.size(); ++index) {
        Block& block = table.blocks[index];
        size_t const end = index + 1 < table.blocks.size() ? table.blocks[index + 1].offset : meta;
        if (block.offset != expected || end < expected + 4 || end > meta)
            return damaged("a table's blocks don't follow one another");
        expected = end;
        block.stored = static_cast<uint32_t>(end - 4 - block.offset);
        std::string_view const stored = bytes.substr(block.offset, block.stored);
        Reader sum_in(bytes.substr(end - 4, 4));
        if (checksum(stored) != sum_in.u32le().value())
            return damaged("a table block's checksum doesn't match");
        // Declared out here because content may view it until the entries have been copied out.
        std::string unpacked;
        std::string_view content = stored;
        if (block.compression == Compression::Lz4) {
            unpacked = WENDLE_TRY(lz4_unframe(stored, block.large ? LARGE_BLOCK_LIMIT : NORMAL_BLOCK_LIMIT));
            content = unpacked;
        }
        size_t const first_entry = table.entries.size();
        WENDLE_TRY(read_block_entries(block, content, table.entries));
        if (first_entry > 0 && !(table.entries[first_entry - 1].key < table.entries[first_entry].key))
            return damaged("a table's keys don't ascend");
        for (size_t at = first_entry + 1; at < table.entries.size(); ++at) {
            if (!(table.entries[at - 1].key < table.entries[at].key))
                return damaged("a table's keys don't ascend");
        }
    }
    // The last block's end is the meta itself, so this can fail only for a table without blocks,
    // whose meta must follow the header directly.
    if (expected != meta)
        return damaged("a table's blocks don't reach its meta");
    return table;
}

} // namespace crdt::table
