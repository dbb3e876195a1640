#pragma once

#include "wendle_idx/bytes.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wendle_idx {

/// The blob size above which the saved index moves a section to a side file.
inline constexpr uint64_t SPILL_THRESHOLD = 131072;

/// One independently versioned part of a container.
struct Section {
    uint64_t id = 0;
    uint64_t version = 0;
    bytes::Pool pool;
    /// The section's own encoded contents, which refer to texts by pool number.
    bytes::Bytes bytes;
    bool may_spill = false;
};

/// A section written to a side file of its own: its whole blob, for the caller to store.
struct Spilled {
    uint64_t id = 0;
    bytes::Bytes blob;
};

/// An index container being written.
struct Container {
    std::string key;
    std::vector<Section> sections;
    /// Ids of the sections that spilled at the previous save: they spill again
    /// from half the threshold, so a section near the limit doesn't flip back
    /// and forth between the file and a side file.
    std::vector<uint64_t> spilled_before;
    uint64_t threshold = SPILL_THRESHOLD;

    struct Finished {
        bytes::Bytes file;
        std::vector<Spilled> spilled;
    };

    /// The container file's bytes and the spilled blobs, both in section order.
    Finished finish() &&;
};

/// One entry of an opened container's table.
struct Where {
    uint64_t id = 0;
    uint64_t version = 0;
    bool spilled = false;
    /// FNV-1a-64 of a spilled section's blob.
    uint64_t hash = 0;
    /// Where an inline section's blob starts in the body.
    uint64_t offset = 0;
    uint64_t len = 0;
};

/// A section found in a container: a reader placed after its pool, and the pool's texts.
struct SectionReader {
    bytes::Reader reader;
    std::vector<std::string_view> pool;
};

/// An opened container. It borrows the file's bytes (and the supplied side
/// files' bytes), which must outlive it.
class Reading {
public:
    /// Opens a container file written for `key`; none when it isn't one, was
    /// written for another key, or its table is cut short.
    static std::optional<Reading> open(bytes::View file, std::string_view key);

    /// Hands in a spilled section's blob. The caller supplies a side file only
    /// after checking that its FNV-1a-64 equals the table entry's `hash`.
    void supply(uint64_t id, bytes::View blob) { m_supplied.emplace_back(id, blob); }

    /// The first section with the id; none when it is missing, spilled and not
    /// supplied, out of the body's range, or its pool doesn't read.
    std::optional<SectionReader> section(uint64_t id) const;

    std::vector<Where> const& table() const { return m_table; }
    std::vector<std::pair<uint64_t, bytes::View>> const& supplied() const { return m_supplied; }
    bytes::View body() const { return m_body; }

private:
    std::vector<Where> m_table;
    std::vector<std::pair<uint64_t, bytes::View>> m_supplied;
    bytes::View m_body;
};

} // namespace wendle_idx
