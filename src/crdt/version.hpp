#pragma once

#include "crdt/bytes.hpp"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace crdt {

/// One operation's id: the peer that made it and its counter there.
struct ID {
    uint64_t peer = 0;
    int32_t counter = 0;

    auto operator<=>(ID const&) const = default;
};

/// Varint peer, then signed-varint counter.
void write_id(Writer& out, ID id);
wendle_shared::Result<ID> read_id(Reader& in);

/// How many counters of each peer a document holds: one past the highest
/// seen. An absent peer counts as 0. Entries are kept sorted by peer, so
/// equal versions are equal values whatever order their bytes came in.
class VersionVector {
public:
    /// The counter of `peer`, 0 when absent.
    int32_t get(uint64_t peer) const;
    /// Sets the counter of `peer`; 0 removes the entry.
    void set(uint64_t peer, int32_t counter);
    /// Whether the operation `id` is inside this version.
    bool includes(ID id) const { return id.counter < get(id.peer); }
    /// Raises every counter to at least the other's.
    void merge(VersionVector const& other);

    std::vector<std::pair<uint64_t, int32_t>> const& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }

    bool operator==(VersionVector const&) const = default;

private:
    std::vector<std::pair<uint64_t, int32_t>> m_entries;
};

/// Varint entry count, then varint peer and signed-varint counter per entry,
/// in ascending peer order. The empty version is the one byte 0.
std::string encode_version(VersionVector const& version);
/// Reads the entry count and the entries, in any order; a later entry for a
/// peer replaces an earlier one (the order of the bytes decides, not the
/// larger counter), and bytes after the last entry are ignored.
wendle_shared::Result<VersionVector> decode_version(std::string_view bytes);

/// The operations no other held operation follows, sorted by (peer, counter).
using Frontiers = std::vector<ID>;

/// Varint count, then the ids in ascending (peer, counter) order.
void write_frontiers(Writer& out, Frontiers const& frontiers);
std::string encode_frontiers(Frontiers const& frontiers);
/// Reads the ids in any order and gives them sorted, each once.
wendle_shared::Result<Frontiers> read_frontiers(Reader& in);
wendle_shared::Result<Frontiers> decode_frontiers(std::string_view bytes);

} // namespace crdt
