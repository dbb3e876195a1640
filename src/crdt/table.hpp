#pragma once

#include "wendle_shared/result.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The sorted key-value tables inside snapshot bytes: a header, data blocks
// each followed by its checksum, and a meta section describing the blocks.
namespace crdt::table {

enum class Compression : uint8_t {
    None = 0,
    Lz4 = 1,
};

struct Entry {
    std::string key;
    std::string value;

    bool operator==(Entry const&) const = default;
};

/// The block size both tables of a snapshot are built with.
inline constexpr size_t BLOCK_SIZE = 4096;
/// The most bytes a block may unpack to: a normal block can't hold more than
/// its 16-bit offsets reach; a large block is held to this however big its
/// frame says it is.
inline constexpr size_t NORMAL_BLOCK_LIMIT = 65535 + 2 * 65535 + 2;
inline constexpr size_t LARGE_BLOCK_LIMIT = size_t { 64 } << 20;

/// What the meta section says of one block, and where its bytes lie.
struct Block {
    uint32_t offset = 0;
    /// Bytes stored, without the checksum after them.
    uint32_t stored = 0;
    std::string first_key;
    /// Empty for a large block, which has no last key.
    std::string last_key;
    bool large = false;
    Compression compression = Compression::None;
};

struct Table {
    std::vector<Block> blocks;
    std::vector<Entry> entries;
};

/// Builds a table of entries given in ascending bytewise key order, each key
/// once. An entry joins the open block only while it fits the block size and
/// the 16-bit offsets; a value longer than the block size or 65,535 bytes
/// gets a large block of its own. With LZ4 a block is stored framed unless
/// that would be longer. Fails, writing nothing, for keys out of order or
/// longer than 65,535 bytes and for tables whose offsets would pass 2^32.
wendle_shared::Result<std::string> build(
    std::span<Entry const> entries, Compression compression, size_t block_size = BLOCK_SIZE);

/// Reads a table, checking the header, the meta and every block's checksum,
/// unpacking LZ4 frames within the limits above, and that the keys ascend.
wendle_shared::Result<Table> read(std::string_view bytes);

/// An LZ4 frame (default settings) of the bytes.
std::string lz4_frame(std::string_view bytes);
/// The content of one LZ4 frame, refusing anything that unpacks past `limit`
/// bytes or leaves bytes after the frame.
wendle_shared::Result<std::string> lz4_unframe(std::string_view frame, size_t limit);

} // namespace crdt::table
