/*
 * Turns a document's history and text into page bytes and back. A snapshot body has three parts,
 * each behind a u32le length: a table of history blocks with the version and frontiers, a table
 * with the text state or a marker in its place, and a part written empty. An updates body is a
 * plain run of blocks. The encoders hand their body to seal, while the decoders expect one already
 * taken out of its envelope. Encoder and decoder mirror each other field by field, so a change to
 * one needs the same change in the other.
 */
#include "crdt/snapshot.hpp"

#include "crdt/columns.hpp"
#include "crdt/envelope.hpp"
#include "crdt/table.hpp"

#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <limits>

namespace crdt {

using wendle_shared::Result;

namespace {

    constexpr uint8_t ROOT_FLAG = 0x80;
    // Eight bytes of peer and four of counter, as op_log_key writes them. decode_snapshot knows a
    // block by this size, so the two-byte keys below can't be taken for one.
    constexpr size_t OP_LOG_KEY_SIZE = 12;
    constexpr std::string_view VERSION_KEY = "vv";
    constexpr std::string_view FRONTIERS_KEY = "fr";
    // Fills the state part when a snapshot carries no text state. decode_snapshot compares the
    // whole part with it before reading a table.
    constexpr std::string_view REBUILD_STATE = "E";

    Result<std::string_view> read_part(Reader& in)
    {
        uint32_t const length = WENDLE_TRY(in.u32le());
        if (length > in.remaining())
            return damaged("a snapshot part runs past the end");
        return in.take(length);
    }

    std::string delta_column(std::vector<int64_t> const& values)
    {
        Writer out;
        column::write_delta(out, values);
        return out.take();
    }

    Result<void> read_delta(Reader& table, size_t most, int64_t lowest, int64_t highest, std::vector<int64_t>& out)
    {
        Reader in(WENDLE_TRY(table.bytes()));
        return column::read_delta_all(in, most, lowest, highest, out);
    }

} // namespace

// Big-endian numbers make byte order follow the peer and then the counter, for counters from 0 up:
// 255 ends in 00 ff and 256 in 01 00, so 255 sorts first. Little-endian would reverse these two.
std::string op_log_key(uint64_t peer, int32_t counter)
{
    Writer out;
    out.u64be(peer);
    out.u32be(static_cast<uint32_t>(counter));
    return out.take();
}

std::string text_state_key()
{
    Writer out;
    out.byte(ROOT_FLAG | static_cast<uint8_t>(ContainerKind::Text));
    out.text("text");
    return out.take();
}

std::string encode_text_state(TextState const& state)
{
    Writer out;
    out.byte(static_cast<uint8_t>(ContainerKind::Text));
    out.varint(1);
    out.byte(0);
    out.text(state.text);
    out.varint(static_cast<uint64_t>(state.peers.size()));
    for (uint64_t peer : state.peers)
        out.u64le(peer);
    std::vector<int64_t> peers;
    std::vector<int64_t> counters;
    std::vector<int64_t> offsets;
    std::vector<int64_t> lengths;
    for (SpanRow const& row : state.spans) {
        peers.push_back(row.peer);
        counters.push_back(row.counter);
        offsets.push_back(row.lamport_offset);
        lengths.push_back(row.length);
    }
    // Three fields follow: the spans in four columns, then the style keys and the style marks,
    // both written as empty.
    out.varint(3);
    out.varint(4);
    out.bytes(delta_column(peers));
    out.bytes(delta_column(counters));
    out.bytes(delta_column(offsets));
    out.bytes(delta_column(lengths));
    out.varint(0);
    out.varint(0);
    return out.take();
}

Result<TextState> decode_text_state(std::string_view bytes)
{
    Reader in(bytes);
    if (WENDLE_TRY(in.byte()) != static_cast<uint8_t>(ContainerKind::Text))
        return damaged("the page's text state isn't a text's");
    if (WENDLE_TRY(in.varint()) != 1)
        return damaged("the page's text isn't a root container");
    if (WENDLE_TRY(in.option()))
        return damaged("the page's text has a parent container");
    TextState state;
    state.text = std::string(WENDLE_TRY(in.text()));
    uint64_t const peer_count = WENDLE_TRY(in.varint());
    // A peer takes eight bytes, so 20 bytes left can hold at most 2. Checking first refuses a huge
    // count before the loop starts.
    if (peer_count > in.remaining() / 8)
        return damaged("the text state claims more peers than it holds");
    for (uint64_t index = 0; index < peer_count; ++index)
        state.peers.push_back(WENDLE_TRY(in.u64le()));
    if (WENDLE_TRY(in.varint()) != 3)
        return damaged("the text state doesn't have three fields");
    if (WENDLE_TRY(in.varint()) != 4)
        return damaged("the text state's spans don't have four columns");
    // A row accepted below covers at least one character, so the text's character count serves as
    // the limit on rows.
    size_t const chars = wendle_shared::utf8::count_chars(state.text);
    std::vector<int64_t> peers;
    std::vector<int64_t> counters;
    std::vector<int64_t> offsets;
    std::vector<int64_t> lengths;
    WENDLE_TRY(read_delta(in, chars, 0, U32_MAX, peers));
    WENDLE_TRY(read_delta(in, chars, I32_MIN, I32_MAX, counters));
    WENDLE_TRY(read_delta(in, chars, I32_MIN, I32_MAX, offsets));
    WENDLE_TRY(read_delta(in, chars, I32_MIN, I32_MAX, lengths));
    // Row i is put together from the i-th value of each column, so the four must be equally long
    // before they are indexed side by side.
    size_t const rows = peers.size();
    if (counters.size() != rows || offsets.size() != rows || lengths.size() != rows)
        return damaged("the text state's span columns differ in length");
    uint64_t const key_count = WENDLE_TRY(in.varint());
    if (key_count > in.remaining())
        return damaged("the text state claims more style keys than it holds");
    // Style keys are read to get past them and then dropped; they are tolerated as long as no mark
    // follows.
    for (uint64_t index = 0; index < key_count; ++index)
        (void)WENDLE_TRY(in.text());
    if (WENDLE_TRY(in.varint()) != 0)
        return damaged("the page's text has style marks, which a page doesn't hold");
    if (!in.at_end())
        return damaged("the text state has bytes after its last field");

    uint64_t covered = 0;
    // The values are still 64-bit here though limited to 32-bit ranges, so the sums below can't
    // overflow; they are narrowed after passing.
    for (size_t row = 0; row < rows; ++row) {
        if (peers[row] >= static_cast<int64_t>(state.peers.size()))
            return damaged("a text span names a peer outside the state's list");
        if (counters[row] < 0)
            return damaged("a text span's counter is negative");
        // A row stores the lamport time as its distance from the counter: counter 5 with offset 3
        // gives 8.
        int64_t const lamport = counters[row] + offsets[row];
        if (lamport < 0 || lamport > I32_MAX)
            return damaged("a text span's lamport time is out of range");
        if (lengths[row] <= 0)
            return damaged("a text span marks a style, which a page doesn't hold");
        // The last character is what must fit, hence the - 1: a counter of I32_MAX with length 1
        // is accepted.
        if (counters[row] + lengths[row] - 1 > I32_MAX || lamport + lengths[row] - 1 > I32_MAX)
            return damaged("a text span's counters are out of range");
        covered += static_cast<uint64_t>(lengths[row]);
        state.spans.push_back({ static_cast<uint32_t>(peers[row]), static_cast<int32_t>(counters[row]),
            static_cast<int32_t>(offsets[row]), static_cast<int32_t>(lengths[row]) });
    }
    // Lengths count characters and not bytes: rows of 3 and 2 fit a text of five characters,
    // however many bytes it takes.
    if (covered != chars)
        return damaged("the text state's spans don't cover its text");
    return state;
}

// No blocks give an empty body, which decode_updates reads back as an empty list.
std::string encode_updates(std::span<ChangeBlock const> blocks)
{
    Writer body;
    for (ChangeBlock const& block : blocks)
        body.bytes(encode_block(block));
    return seal(Mode::Updates, body.out());
}

Result<std::vector<ChangeBlock>> decode_updates(std::string_view body)
{
    Reader in(body);
    // One variable serves the whole body instead of starting afresh for each block, so the limit
    // is meant for the blocks together.
    size_t ops_left = MAX_DECODED_OPS;
    std::vector<ChangeBlock> blocks;
    while (!in.at_end()) {
        std::string_view const bytes = WENDLE_TRY(in.bytes());
        blocks.push_back(WENDLE_TRY(decode_block(bytes, ops_left)));
    }
    return blocks;
}

Result<std::string> encode_snapshot(Snapshot const& snapshot)
{
    std::vector<table::Entry> log;
    log.reserve(snapshot.blocks.size() + 2);
    // A block needs at least one change, since its key takes the first change's counter.
    for (ChangeBlock const& block : snapshot.blocks)
        log.push_back({ op_log_key(block.peer, block.changes.front().counter), encode_block(block) });
    log.push_back({ std::string(VERSION_KEY), encode_version(snapshot.version) });
    log.push_back({ std::string(FRONTIERS_KEY), encode_frontiers(snapshot.frontiers) });
    std::sort(log.begin(), log.end(), [](auto const& a, auto const& b) { return a.key < b.key; });
    std::string const log_bytes = WENDLE_TRY(table::build(log, table::Compression::Lz4));

    std::string state_bytes;
    if (snapshot.state) {
        table::Entry const entry { text_state_key(), encode_text_state(*snapshot.state) };
        state_bytes = WENDLE_TRY(table::build(std::span(&entry, 1), table::Compression::Lz4));
    } else {
        state_bytes = REBUILD_STATE;
    }

    Writer body;
    body.u32le(static_cast<uint32_t>(log_bytes.size()));
    body.raw(log_bytes);
    body.u32le(static_cast<uint32_t>(state_bytes.size()));
    body.raw(state_bytes);
    // The third part's length, with nothing behind it; decode_snapshot refuses a page where this
    // part has content.
    body.u32le(0);
    return seal(Mode::Snapshot, body.out());
}

Result<Snapshot> decode_snapshot(std::string_view body)
{
    Reader in(body);
    std::string_view const log_bytes = WENDLE_TRY(read_part(in));
    std::string_view const state_bytes = WENDLE_TRY(read_part(in));
    std::string_view const shallow = WENDLE_TRY(read_part(in));
    if (!in.at_end())
        return damaged("a snapshot has bytes after its last part");
    if (!shallow.empty())
        return wendle_shared::fail(wendle_shared::ErrorKind::Unsupported,
            "the page is a shallow copy without its whole history, which this program can't read");

    Snapshot snapshot;
    table::Table const log = WENDLE_TRY(table::read(log_bytes));
    bool has_version = false;
    bool has_frontiers = false;
    size_t ops_left = MAX_DECODED_OPS;
    // An entry that is neither a block by its key size nor one of the two named keys is skipped
    // without an error.
    for (table::Entry const& entry : log.entries) {
        if (entry.key.size() == OP_LOG_KEY_SIZE) {
            ChangeBlock block = WENDLE_TRY(decode_block(entry.value, ops_left));
            // Building the key again from the decoded block ties the two together, so a block
            // can't pass under another peer or counter.
            if (op_log_key(block.peer, block.changes.front().counter) != entry.key)
                return damaged("a block of the page's history is filed under another key");
            snapshot.blocks.push_back(std::move(block));
        } else if (entry.key == VERSION_KEY) {
            snapshot.version = WENDLE_TRY(decode_version(entry.value));
            has_version = true;
        } else if (entry.key == FRONTIERS_KEY) {
            snapshot.frontiers = WENDLE_TRY(decode_frontiers(entry.value));
            has_frontiers = true;
        }
    }
    if (!has_version || !has_frontiers)
        return damaged("the page's history has no version");

    // `state` stays unset here, which tells the caller that no text was stored.
    if (state_bytes == REBUILD_STATE)
        return snapshot;
    table::Table const state = WENDLE_TRY(table::read(state_bytes));
    std::string const key = text_state_key();
    // Set before the search, so a state table without the text's key gives an empty text and not a
    // lacking state.
    snapshot.state = TextState {};
    for (table::Entry const& entry : state.entries) {
        if (entry.key == key)
            snapshot.state = WENDLE_TRY(decode_text_state(entry.value));
    }
    return snapshot;
}

} // namespace crdt
