/*
 * Keeps a version vector as a list sorted by peer, and converts ids, versions and frontiers to and
 * from varint bytes. Lookups and updates binary-search the list, and decoding goes through the
 * same set call, so the order holds whatever order the input has. Frontiers are plain vectors
 * instead, sorted on both writing and reading.
 */
#include "crdt/version.hpp"

#include <algorithm>

namespace crdt {

using wendle_shared::Result;

void write_id(Writer& out, ID id)
{
    out.varint(id.peer);
    out.svarint(static_cast<int64_t>(id.counter));
}

Result<ID> read_id(Reader& in)
{
    uint64_t const peer = WENDLE_TRY(in.varint());
    int32_t const counter = WENDLE_TRY(in.svarint32());
    return ID { peer, counter };
}

int32_t VersionVector::get(uint64_t peer) const
{
    auto const found = std::lower_bound(
        m_entries.begin(), m_entries.end(), peer, [](auto const& entry, uint64_t key) { return entry.first < key; });
    if (found == m_entries.end() || found->first != peer)
        return 0;
    return found->second;
}

void VersionVector::set(uint64_t peer, int32_t counter)
{
    // found is the peer's entry or the place where it belongs, so inserting there keeps the order
    // that get searches by.
    auto const found = std::lower_bound(
        m_entries.begin(), m_entries.end(), peer, [](auto const& entry, uint64_t key) { return entry.first < key; });
    if (found != m_entries.end() && found->first == peer) {
        if (counter == 0)
            m_entries.erase(found);
        else
            found->second = counter;
        return;
    }
    if (counter != 0)
        m_entries.insert(found, { peer, counter });
}

void VersionVector::merge(VersionVector const& other)
{
    // Peers absent here count as 0, so merging 1:5 and 2:4 into 1:3 gives 1:5 and 2:4.
    for (auto const& [peer, counter] : other.m_entries) {
        if (counter > get(peer))
            set(peer, counter);
    }
}

std::string encode_version(VersionVector const& version)
{
    Writer out;
    out.varint(static_cast<uint64_t>(version.entries().size()));
    for (auto const& [peer, counter] : version.entries()) {
        out.varint(peer);
        out.svarint(static_cast<int64_t>(counter));
    }
    return out.take();
}

Result<VersionVector> decode_version(std::string_view bytes)
{
    Reader in(bytes);
    uint64_t const count = WENDLE_TRY(in.varint());
    // Each entry takes at least two bytes.
    if (count > in.remaining() / 2)
        return damaged("a version claims more entries than it holds");
    VersionVector version;
    for (uint64_t index = 0; index < count; ++index) {
        uint64_t const peer = WENDLE_TRY(in.varint());
        int32_t const counter = WENDLE_TRY(in.svarint32());
        // set also drops zeros: peer 7 with 3 and then with 0 leaves no entry for 7.
        version.set(peer, counter);
    }
    return version;
}

void write_frontiers(Writer& out, Frontiers const& frontiers)
{
    Frontiers sorted = frontiers;
    std::sort(sorted.begin(), sorted.end());
    out.varint(static_cast<uint64_t>(sorted.size()));
    for (ID id : sorted)
        write_id(out, id);
}

std::string encode_frontiers(Frontiers const& frontiers)
{
    Writer out;
    write_frontiers(out, frontiers);
    return out.take();
}

Result<Frontiers> read_frontiers(Reader& in)
{
    uint64_t const count = WENDLE_TRY(in.varint());
    // An id takes at least one byte for its peer and one for its counter; checking first keeps a
    // false count from reserving memory far beyond the input.
    if (count > in.remaining() / 2)
        return damaged("a frontier claims more ids than it holds");
    Frontiers frontiers;
    frontiers.reserve(static_cast<size_t>(count));
    for (uint64_t index = 0; index < count; ++index)
        frontiers.push_back(WENDLE_TRY(read_id(in)));
    // unique removes only equal neighbours, so sorting has to come first.
    std::sort(frontiers.begin(), frontiers.end());
    frontiers.erase(std::unique(frontiers.begin(), frontiers.end()), frontiers.end());
    return frontiers;
}

Result<Frontiers> decode_frontiers(std::string_view bytes)
{
    Reader in(bytes);
    return read_frontiers(in);
}

} // namespace crdt
