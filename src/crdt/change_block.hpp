#pragma once

#include "crdt/version.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace crdt {

/// The kind byte of a container in a change block's container table and in
/// state-table keys. Its numbers differ from `CursorType`'s; other bytes are
/// kinds this program doesn't know, kept as read.
enum class ContainerKind : uint8_t {
    Map = 0,
    List = 1,
    Text = 2,
    Tree = 3,
    MovableList = 4,
};

/// The value kind of an operation row. Other containers' operations have
/// other kinds, which a page never holds.
enum class ValueKind : uint8_t {
    Insert = 5,
    Delete = 9,
};

/// A container named in a change block: a root container by name, or another
/// by the id of the operation that made it.
struct ContainerId {
    bool root = true;
    ContainerKind kind = ContainerKind::Text;
    std::string name;
    ID id;

    bool operator==(ContainerId const&) const = default;
};

/// One operation. It takes `length` counters, starting where the previous
/// operation of its change ended.
struct Op {
    /// Index into the block's containers.
    uint32_t container = 0;
    ValueKind kind = ValueKind::Insert;
    /// Character position of the insertion, or of the deletion's start, in
    /// the text as it stood when the operation was made.
    int32_t position = 0;
    /// Characters inserted or deleted.
    uint32_t length = 0;
    /// An insertion's text, `length` characters of UTF-8.
    std::string text;
    /// A deletion's first deleted character and its length as the maker
    /// recorded it (the magnitude is `length`; a negative sign means the
    /// ids run backwards).
    ID delete_start;
    int32_t delete_length = 0;

    bool operator==(Op const&) const = default;
};

/// One commit: the counters it takes and what it depends on. Its operations
/// are the block's next ones whose lengths add up to `counters`.
struct Change {
    /// Counter of the first operation.
    int32_t counter = 0;
    /// Counters the change takes, at least one.
    uint32_t counters = 0;
    int32_t lamport = 0;
    int64_t timestamp = 0;
    /// Whether the change follows the previous operation of its own peer,
    /// (peer, counter - 1).
    bool depends_on_previous = false;
    /// Its other dependencies.
    std::vector<ID> deps;
    std::string message;

    bool operator==(Change const&) const = default;
};

/// Changes of one peer with consecutive counters, as update bytes and the op
/// log carry them.
struct ChangeBlock {
    uint64_t peer = 0;
    /// The block's peer table, own peer first. When empty (or short), encoding
    /// fills it in the order of first need: deleted characters' peers,
    /// non-root containers' peers, then dependencies' peers.
    std::vector<uint64_t> peers;
    std::vector<ContainerId> containers;
    /// Key strings, the root containers' names among them. Encoding adds
    /// missing names in order of first use.
    std::vector<std::string> keys;
    /// At least one; each starts where the previous one ends.
    std::vector<Change> changes;
    /// The operations of all the changes in order; their lengths add up to
    /// each change's counters in turn.
    std::vector<Op> ops;

    bool operator==(ChangeBlock const&) const = default;
};

/// Operations one read of page bytes may hold in all its blocks, checked
/// before any row is stored, so a few bytes claiming long runs of rows can't
/// make a reader allocate gigabytes.
inline constexpr size_t MAX_DECODED_OPS = size_t { 1 } << 22;
/// Operations our writers put in one block at most; a peer with more edits
/// gets several blocks.
inline constexpr size_t BLOCK_OPS_WRITTEN = size_t { 1 } << 16;

/// The block's bytes (without the byte-string length in front).
std::string encode_block(ChangeBlock const& block);
/// Reads a block, checking every count against what the bytes can hold,
/// every index against its table, operation lengths against the counters,
/// and each inserted text's characters against its operation.
wendle_shared::Result<ChangeBlock> decode_block(std::string_view bytes);
/// The same, taking its operations from `ops_left`, shared by every block of
/// one read.
wendle_shared::Result<ChangeBlock> decode_block(std::string_view bytes, size_t& ops_left);

/// The root text container that a page's operations all live in.
ContainerId root_text();

} // namespace crdt
