#pragma once

#include "wendle_idx/bytes.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace wendle_idx::blobs {

/// Named byte blobs kept in one small file, in ascending byte order of the names.
class Blobs {
public:
    /// Reads a blob store file. Never fails: damage keeps the entries before it,
    /// and a file that is not a blob store at all is an empty store.
    static Blobs parse(bytes::View file);

    /// The file's bytes, entries in name order.
    bytes::Bytes to_bytes() const;

    /// Sets `name` to `data`; empty data removes the name.
    void put(std::string_view name, bytes::View data);

    /// The data stored under `name`, borrowed from the store.
    std::optional<bytes::View> get(std::string_view name) const;

    std::map<std::string, bytes::Bytes, std::less<>> const& entries() const { return m_entries; }

private:
    std::map<std::string, bytes::Bytes, std::less<>> m_entries;
};

} // namespace wendle_idx::blobs
