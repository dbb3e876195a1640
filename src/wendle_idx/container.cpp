/*
 * Packs versioned sections into one index file and reads them back on demand. Writing turns each
 * section into a blob, its pool followed by its contents, which goes either into the shared body
 * or back to the caller for a side file; a table entry records which. Opening checks the header
 * and key and decodes only the table, and a section's pool is decoded when that section is asked
 * for. A spilled blob must be supplied before its section can be found.
 */
#include "wendle_idx/container.hpp"

#include "wendle_shared/hash.hpp"

#include <algorithm>

namespace wendle_idx {

namespace {

    constexpr uint8_t MAGIC[] = { 'w', 'i', 'd', 'x' };
    constexpr uint8_t VERSION = 2;

} // namespace

Container::Finished Container::finish() &&
{
    bytes::Bytes table;
    bytes::Bytes body;
    std::vector<Spilled> spilled;
    bytes::put_uint(table, sections.size());
    for (auto& section : sections) {
        bytes::Bytes blob;
        blob.reserve(section.bytes.size() + 64);
        section.pool.write_to(blob);
        blob.insert(blob.end(), section.bytes.begin(), section.bytes.end());

        bool spilled_last_time
            = std::find(spilled_before.begin(), spilled_before.end(), section.id) != spilled_before.end();
        // At the default threshold, a blob of 100000 bytes stays inline unless its section spilled
        // last time, when the limit is 65536. A blob exactly at the limit stays inline.
        uint64_t limit = spilled_last_time ? threshold / 2 : threshold;
        bool spills = section.may_spill && blob.size() > limit;

        bytes::put_uint(table, section.id);
        bytes::put_uint(table, section.version);
        bytes::put_uint(table, spills ? 1 : 0);
        if (spills) {
            // Hash and size are taken before the blob is moved away below. These two values fill
            // the same places as an inline entry's offset and length, so each entry has five
            // varints.
            bytes::put_uint(table, wendle_shared::hash::fnv1a_64(blob));
            bytes::put_uint(table, blob.size());
            spilled.push_back({ section.id, std::move(blob) });
            continue;
        }
        // The offset counts from the start of the body, not of the file, so it doesn't depend on
        // how long the key and table turn out to be. The first inline section gets 0.
        bytes::put_uint(table, body.size());
        bytes::put_uint(table, blob.size());
        body.insert(body.end(), blob.begin(), blob.end());
    }

    bytes::Bytes file(std::begin(MAGIC), std::end(MAGIC));
    file.push_back(VERSION);
    bytes::put_str(file, key);
    file.reserve(file.size() + table.size() + body.size());
    file.insert(file.end(), table.begin(), table.end());
    file.insert(file.end(), body.begin(), body.end());
    return { std::move(file), std::move(spilled) };
}

std::optional<Reading> Reading::open(bytes::View file, std::string_view key)
{
    // Six bytes cover the tag, the version and the first byte of the key's length; the size test
    // must come before the unchecked reads.
    if (file.size() < 6 || !std::equal(std::begin(MAGIC), std::end(MAGIC), file.begin()) || file[4] != VERSION)
        return std::nullopt;
    bytes::Reader reader(file.subspan(5));
    auto written_key = reader.str();
    if (!written_key || *written_key != key)
        return std::nullopt;
    auto count = reader.uint();
    if (!count)
        return std::nullopt;

    Reading reading;
    // Each entry takes at least five bytes, so the count is never trusted for
    // reserving: entries are read until the count or the bytes run out.
    for (uint64_t i = 0; i < *count; ++i) {
        auto id = reader.uint();
        auto version = reader.uint();
        auto spilled = reader.uint();
        auto fourth = reader.uint();
        auto len = reader.uint();
        // One missing value fails the whole open, since a failed read leaves the reader's position
        // unspecified.
        if (!id || !version || !spilled || !fourth || !len)
            return std::nullopt;
        Where where { .id = *id, .version = *version, .spilled = *spilled != 0, .len = *len };
        if (where.spilled)
            where.hash = *fourth;
        else
            where.offset = *fourth;
        reading.m_table.push_back(where);
    }
    // Whatever follows the last entry is the body, the base for inline offsets.
    reading.m_body = reader.rest();
    return reading;
}

std::optional<SectionReader> Reading::section(uint64_t id) const
{
    auto entry = std::find_if(m_table.begin(), m_table.end(), [&](Where const& where) { return where.id == id; });
    if (entry == m_table.end())
        return std::nullopt;

    bytes::View blob;
    if (entry->spilled) {
        auto supplied
            = std::find_if(m_supplied.begin(), m_supplied.end(), [&](auto const& pair) { return pair.first == id; });
        if (supplied == m_supplied.end())
            return std::nullopt;
        blob = supplied->second;
    } else {
        // Testing the offset first keeps the subtraction from wrapping, and no sum is formed that
        // could overflow. In a body of 100 bytes, offset 90 with length 20 is refused because only
        // 10 remain.
        if (entry->offset > m_body.size() || entry->len > m_body.size() - entry->offset)
            return std::nullopt;
        blob = m_body.subspan(entry->offset, entry->len);
    }

    SectionReader found { bytes::Reader(blob), {} };
    // Reading the pool leaves the reader at the section's own contents; the pool's texts still
    // point into the blob.
    auto pool = found.reader.pool();
    if (!pool)
        return std::nullopt;
    found.pool = std::move(*pool);
    return found;
}

} // namespace wendle_idx
