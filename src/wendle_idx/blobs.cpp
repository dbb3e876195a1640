/*
 * Encodes a map of names to byte strings and decodes it again. The layout is a three-byte tag, a
 * version byte and a varint count, then each entry's length-prefixed name and length-prefixed
 * data. Reading and writing mirror each other field by field, so the two must change together.
 */
#include "wendle_idx/blobs.hpp"

#include <algorithm>

namespace wendle_idx::blobs {

namespace {

    constexpr uint8_t MAGIC[] = { 'w', 'd', 'b' };
    constexpr uint8_t VERSION = 1;

} // namespace

Blobs Blobs::parse(bytes::View file)
{
    Blobs store;
    // The smallest store is five bytes: the tag, the version and a one-byte count. The size is
    // tested first because the reads after it check no bounds.
    if (file.size() < 5 || !std::equal(std::begin(MAGIC), std::end(MAGIC), file.begin()) || file[3] != VERSION)
        return store;
    bytes::Reader reader(file.subspan(4));
    auto count = reader.uint();
    if (!count)
        return store;
    // The count is only an upper limit: a count of 5 over two whole entries stops at the third
    // name and keeps two.
    for (uint64_t i = 0; i < *count; ++i) {
        auto name = reader.str();
        if (!name)
            break;
        auto length = reader.uint();
        if (!length)
            break;
        auto data = reader.take(*length);
        if (!data)
            break;
        // Skipped only after its data was taken, so the reader already stands at the next entry.
        if (name->empty())
            continue;
        store.m_entries.insert_or_assign(std::string(*name), bytes::Bytes(data->begin(), data->end()));
    }
    return store;
}

bytes::Bytes Blobs::to_bytes() const
{
    bytes::Bytes out(std::begin(MAGIC), std::end(MAGIC));
    out.push_back(VERSION);
    bytes::put_uint(out, m_entries.size());
    for (auto const& [name, data] : m_entries) {
        bytes::put_str(out, name);
        bytes::put_uint(out, data.size());
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

void Blobs::put(std::string_view name, bytes::View data)
{
    if (data.empty()) {
        if (auto found = m_entries.find(name); found != m_entries.end())
            m_entries.erase(found);
        return;
    }
    m_entries.insert_or_assign(std::string(name), bytes::Bytes(data.begin(), data.end()));
}

std::optional<bytes::View> Blobs::get(std::string_view name) const
{
    auto found = m_entries.find(name);
    if (found == m_entries.end())
        return std::nullopt;
    return bytes::View(found->second);
}

} // namespace wendle_idx::blobs
