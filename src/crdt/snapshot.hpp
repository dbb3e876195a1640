#pragma once

#include "crdt/change_block.hpp"
#include "crdt/version.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace crdt {

/// One run of the current text: characters of one peer with consecutive
/// counters and lamport times.
struct SpanRow {
    /// Index into the state's peer list.
    uint32_t peer = 0;
    int32_t counter = 0;
    /// The first character's lamport time minus its counter.
    int32_t lamport_offset = 0;
    /// Characters in the run; 0 and -1 are a style mark's anchors, which a
    /// page never has.
    int32_t length = 0;

    bool operator==(SpanRow const&) const = default;
};

/// The state-table value of the page's text: the visible text alone, cut
/// into the runs that inserted it.
struct TextState {
    std::string text;
    std::vector<uint64_t> peers;
    std::vector<SpanRow> spans;

    bool operator==(TextState const&) const = default;
};

/// A whole document as snapshot bytes hold it: the op log's blocks with its
/// version and frontiers, and the state.
struct Snapshot {
    /// In ascending (peer, first counter) order.
    std::vector<ChangeBlock> blocks;
    VersionVector version;
    Frontiers frontiers;
    /// None when the state part is the single byte "E", left for the reader
    /// to rebuild from the op log.
    std::optional<TextState> state;

    bool operator==(Snapshot const&) const = default;
};

/// The op log's key of a block: its peer as u64 big-endian and its first
/// counter as i32 big-endian.
std::string op_log_key(uint64_t peer, int32_t counter);
/// The state table's key of the root text "text": 0x82, then the name.
std::string text_state_key();

std::string encode_text_state(TextState const& state);
/// Reads a text state, refusing rows with a negative counter, a peer outside
/// the list, a lamport time outside [0, 2^31 - 1], style anchors, or lengths
/// that don't cut the text exactly.
wendle_shared::Result<TextState> decode_text_state(std::string_view bytes);

/// Update bytes (mode 4): the envelope over the blocks, each as a byte
/// string, in the order given (ascending (peer, first counter)).
std::string encode_updates(std::span<ChangeBlock const> blocks);
/// The blocks of an update body (after the envelope).
wendle_shared::Result<std::vector<ChangeBlock>> decode_updates(std::string_view body);

/// Snapshot bytes (mode 3). Fails only when a table can't be built (a key
/// or an offset past what the table form holds).
wendle_shared::Result<std::string> encode_snapshot(Snapshot const& snapshot);
/// Reads a snapshot body (after the envelope): three parts, the op log and
/// state tables with their checksums, and an empty shallow root.
wendle_shared::Result<Snapshot> decode_snapshot(std::string_view body);

} // namespace crdt
