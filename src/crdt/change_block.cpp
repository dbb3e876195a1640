#include "crdt/change_block.hpp"

#include "crdt/columns.hpp"

#include "wendle_shared/utf8.hpp"

#include <cassert>
#include <limits>
#include <optional>
#include <unordered_map>

namespace crdt {

using wendle_shared::Result;

namespace {

    // Peer and key tables as the encoder fills them.
    class Tables {
    public:
        explicit Tables(ChangeBlock const& block)
            : m_peers(block.peers)
            , m_keys(block.keys)
        {
            if (m_peers.empty())
                m_peers.push_back(block.peer);
            assert(m_peers.front() == block.peer && "a block's peer table starts with its own peer");
            for (size_t index = 0; index < m_peers.size(); ++index)
                m_peer_index.emplace(m_peers[index], static_cast<uint32_t>(index));
            for (size_t index = 0; index < m_keys.size(); ++index)
                m_key_index.emplace(m_keys[index], static_cast<uint32_t>(index));
        }

        uint32_t peer(uint64_t id)
        {
            auto [found, added] = m_peer_index.emplace(id, static_cast<uint32_t>(m_peers.size()));
            if (added)
                m_peers.push_back(id);
            return found->second;
        }

        uint32_t key(std::string const& name)
        {
            auto [found, added] = m_key_index.emplace(name, static_cast<uint32_t>(m_keys.size()));
            if (added)
                m_keys.push_back(name);
            return found->second;
        }

        std::vector<uint64_t> const& peers() const { return m_peers; }
        std::vector<std::string> const& keys() const { return m_keys; }

    private:
        std::vector<uint64_t> m_peers;
        std::unordered_map<uint64_t, uint32_t> m_peer_index;
        std::vector<std::string> m_keys;
        std::unordered_map<std::string, uint32_t> m_key_index;
    };

    std::string write_header(ChangeBlock const& block, Tables& tables)
    {
        std::vector<uint8_t> follows;
        std::vector<uint64_t> dep_counts;
        std::vector<uint64_t> dep_peers;
        std::vector<int64_t> dep_counters;
        std::vector<int64_t> lamports;
        for (Change const& change : block.changes) {
            follows.push_back(change.depends_on_previous ? 1 : 0);
            dep_counts.push_back(change.deps.size());
            for (ID dep : change.deps) {
                dep_peers.push_back(tables.peer(dep.peer));
                dep_counters.push_back(dep.counter);
            }
        }
        for (size_t index = 0; index + 1 < block.changes.size(); ++index)
            lamports.push_back(block.changes[index].lamport);

        Writer out;
        out.varint(static_cast<uint64_t>(tables.peers().size()));
        for (uint64_t peer : tables.peers())
            out.u64le(peer);
        for (size_t index = 0; index + 1 < block.changes.size(); ++index)
            out.varint(static_cast<uint64_t>(block.changes[index].counters));
        column::write_bools(out, follows);
        column::write_unsigned(out, dep_counts);
        column::write_unsigned(out, dep_peers);
        column::write_dod(out, dep_counters);
        column::write_dod(out, lamports);
        return out.take();
    }

    std::string write_meta(ChangeBlock const& block)
    {
        std::vector<int64_t> stamps;
        std::vector<uint64_t> lengths;
        for (Change const& change : block.changes) {
            stamps.push_back(change.timestamp);
            lengths.push_back(change.message.size());
        }
        Writer out;
        column::write_dod(out, stamps);
        column::write_unsigned(out, lengths);
        for (Change const& change : block.changes)
            out.raw(change.message);
        return out.take();
    }

    std::string write_containers(ChangeBlock const& block, Tables& tables)
    {
        Writer out;
        out.varint(static_cast<uint64_t>(block.containers.size()));
        for (ContainerId const& container : block.containers) {
            out.varint(4);
            out.byte(container.root ? 1 : 0);
            out.byte(static_cast<uint8_t>(container.kind));
            if (container.root) {
                out.varint(0);
                out.svarint(static_cast<int64_t>(tables.key(container.name)));
            } else {
                out.varint(static_cast<uint64_t>(tables.peer(container.id.peer)));
                out.svarint(static_cast<int64_t>(container.id.counter));
            }
        }
        return out.take();
    }

    struct OpColumns {
        std::string ops;
        std::string deletions;
        std::string values;
    };

    OpColumns write_ops(ChangeBlock const& block, Tables& tables)
    {
        std::vector<int64_t> containers;
        std::vector<int64_t> positions;
        std::vector<uint8_t> kinds;
        std::vector<uint64_t> lengths;
        std::vector<int64_t> delete_peers;
        std::vector<int64_t> delete_counters;
        std::vector<int64_t> delete_lengths;
        Writer values;
        for (Op const& op : block.ops) {
            {
                containers.push_back(op.container);
                positions.push_back(op.position);
                kinds.push_back(static_cast<uint8_t>(op.kind));
                lengths.push_back(op.length);
                if (op.kind == ValueKind::Insert) {
                    values.text(op.text);
                } else {
                    delete_peers.push_back(tables.peer(op.delete_start.peer));
                    delete_counters.push_back(op.delete_start.counter);
                    delete_lengths.push_back(op.delete_length);
                }
            }
        }
        auto encoded = [](auto write, auto const& values) {
            Writer out;
            write(out, std::span(values));
            return out.take();
        };
        auto write_delta = [](Writer& out, std::span<int64_t const> values) { column::write_delta(out, values); };

        OpColumns columns;
        Writer ops;
        ops.varint(1);
        ops.varint(4);
        ops.bytes(encoded(write_delta, containers));
        ops.bytes(encoded(write_delta, positions));
        ops.bytes(encoded([](Writer& out, std::span<uint8_t const> v) { column::write_bytes(out, v); }, kinds));
        ops.bytes(encoded([](Writer& out, std::span<uint64_t const> v) { column::write_unsigned(out, v); }, lengths));
        columns.ops = ops.take();
        if (!delete_peers.empty()) {
            Writer deletions;
            deletions.varint(1);
            deletions.varint(3);
            deletions.bytes(encoded(write_delta, delete_peers));
            deletions.bytes(encoded(write_delta, delete_counters));
            deletions.bytes(encoded(write_delta, delete_lengths));
            columns.deletions = deletions.take();
        }
        columns.values = values.take();
        return columns;
    }

    // ----- reading -----

    Result<void> read_header(std::string_view bytes, uint32_t span, ChangeBlock& block, std::vector<int64_t>& lamports)
    {
        Reader in(bytes);
        size_t const change_count = block.changes.size();
        uint64_t const peer_count = WENDLE_TRY(in.varint());
        if (peer_count == 0 || peer_count > in.remaining() / 8)
            return damaged("a block's peer table doesn't fit it");
        block.peers.reserve(static_cast<size_t>(peer_count));
        for (uint64_t index = 0; index < peer_count; ++index)
            block.peers.push_back(WENDLE_TRY(in.u64le()));
        block.peer = block.peers.front();

        uint64_t used = 0;
        for (size_t index = 0; index + 1 < change_count; ++index) {
            uint32_t const count = WENDLE_TRY(in.varint32());
            if (count == 0)
                return damaged("a change takes no counters");
            used += count;
            if (used >= span)
                return damaged("the changes take more counters than the block");
            block.changes[index].counters = count;
        }
        block.changes.back().counters = static_cast<uint32_t>(span - used);

        std::vector<uint8_t> follows;
        WENDLE_TRY(column::read_bools(in, change_count, follows));
        std::vector<uint64_t> dep_counts;
        WENDLE_TRY(column::read_unsigned(in, change_count, dep_counts));
        // The counters of the dependencies take at least a bit each.
        uint64_t budget = static_cast<uint64_t>(in.remaining()) * 8 + 1;
        uint64_t total = 0;
        for (uint64_t count : dep_counts) {
            if (count > budget)
                return damaged("the changes claim more dependencies than the block holds");
            budget -= count;
            total += count;
        }
        std::vector<uint64_t> dep_peers;
        WENDLE_TRY(column::read_unsigned(in, static_cast<size_t>(total), dep_peers));
        std::vector<int64_t> dep_counters;
        WENDLE_TRY(column::read_dod(in, static_cast<size_t>(total), dep_counters));
        WENDLE_TRY(column::read_dod(in, change_count - 1, lamports));
        if (!in.at_end())
            return damaged("a block's header has bytes after its last column");

        size_t next_dep = 0;
        for (size_t index = 0; index < change_count; ++index) {
            Change& change = block.changes[index];
            change.depends_on_previous = follows[index] != 0;
            change.deps.reserve(static_cast<size_t>(dep_counts[index]));
            for (uint64_t dep = 0; dep < dep_counts[index]; ++dep, ++next_dep) {
                if (dep_peers[next_dep] >= block.peers.size())
                    return damaged("a dependency names a peer outside the block's table");
                if (dep_counters[next_dep] < 0 || dep_counters[next_dep] > I32_MAX)
                    return damaged("a dependency's counter is out of range");
                change.deps.push_back({ block.peers[static_cast<size_t>(dep_peers[next_dep])],
                    static_cast<int32_t>(dep_counters[next_dep]) });
            }
        }
        return {};
    }

    Result<void> read_meta(std::string_view bytes, ChangeBlock& block)
    {
        Reader in(bytes);
        size_t const count = block.changes.size();
        std::vector<int64_t> stamps;
        WENDLE_TRY(column::read_dod(in, count, stamps));
        std::vector<uint64_t> lengths;
        WENDLE_TRY(column::read_unsigned(in, count, lengths));
        for (size_t index = 0; index < count; ++index) {
            block.changes[index].timestamp = stamps[index];
            if (lengths[index] > in.remaining())
                return damaged("a commit message runs past the end");
            std::string_view const message = WENDLE_TRY(in.take(static_cast<size_t>(lengths[index])));
            if (!wendle_shared::utf8::is_valid(message))
                return damaged("a commit message isn't UTF-8");
            block.changes[index].message = std::string(message);
        }
        if (!in.at_end())
            return damaged("a block's change details have bytes after the last message");
        return {};
    }

    Result<void> read_keys(std::string_view bytes, ChangeBlock& block)
    {
        Reader in(bytes);
        while (!in.at_end())
            block.keys.emplace_back(WENDLE_TRY(in.text()));
        return {};
    }

    Result<void> read_containers(std::string_view bytes, ChangeBlock& block)
    {
        Reader in(bytes);
        uint64_t const count = WENDLE_TRY(in.varint());
        if (count > in.remaining() / 5)
            return damaged("a block claims more containers than it holds");
        for (uint64_t index = 0; index < count; ++index) {
            if (WENDLE_TRY(in.varint()) != 4)
                return damaged("a container doesn't have four fields");
            ContainerId container;
            uint8_t const root = WENDLE_TRY(in.byte());
            if (root > 1)
                return damaged("a container is marked " + std::to_string(root) + ", not 0 or 1");
            container.root = root == 1;
            container.kind = static_cast<ContainerKind>(WENDLE_TRY(in.byte()));
            uint64_t const peer = WENDLE_TRY(in.varint());
            int32_t const number = WENDLE_TRY(in.svarint32());
            if (container.root) {
                if (peer != 0)
                    return damaged("a root container names a peer");
                if (number < 0 || static_cast<size_t>(number) >= block.keys.size())
                    return damaged("a container's name is outside the block's keys");
                container.name = block.keys[static_cast<size_t>(number)];
            } else {
                if (peer >= block.peers.size())
                    return damaged("a container names a peer outside the block's table");
                container.id = { block.peers[static_cast<size_t>(peer)], number };
            }
            block.containers.push_back(std::move(container));
        }
        if (!in.at_end())
            return damaged("a block's containers have bytes after the last one");
        return {};
    }

    Result<Reader> open_table(std::string_view bytes, uint64_t columns, char const* what)
    {
        Reader in(bytes);
        if (WENDLE_TRY(in.varint()) != 1)
            return damaged(std::string(what) + " isn't one field");
        if (WENDLE_TRY(in.varint()) != columns)
            return damaged(std::string(what) + " has the wrong number of columns");
        return in;
    }

    struct DeletionColumns {
        column::DeltaReader peers;
        column::DeltaReader counters;
        column::DeltaReader lengths;
    };

    Result<std::optional<DeletionColumns>> open_deletions(std::string_view bytes, size_t most)
    {
        if (bytes.empty())
            return std::optional<DeletionColumns> {};
        Reader table = WENDLE_TRY(open_table(bytes, 3, "the deletion table"));
        std::string_view const peers = WENDLE_TRY(table.bytes());
        std::string_view const counters = WENDLE_TRY(table.bytes());
        std::string_view const lengths = WENDLE_TRY(table.bytes());
        if (!table.at_end())
            return damaged("the deletion table has bytes after its columns");
        return std::optional<DeletionColumns>(DeletionColumns {
            column::DeltaReader(peers, most, 0, U32_MAX),
            column::DeltaReader(counters, most, I32_MIN, I32_MAX),
            column::DeltaReader(lengths, most, I32_MIN, I32_MAX),
        });
    }

    // Reads the operation rows with their deletion rows and inserted texts,
    // the columns side by side, straight into the changes.
    Result<void> read_ops(std::string_view ops_bytes, std::string_view delete_bytes, std::string_view value_bytes,
        uint32_t span, size_t& ops_left, ChangeBlock& block)
    {
        size_t const most = std::min<size_t>(span, ops_left);
        Reader table = WENDLE_TRY(open_table(ops_bytes, 4, "the operation table"));
        std::string_view const container_bytes = WENDLE_TRY(table.bytes());
        std::string_view const position_bytes = WENDLE_TRY(table.bytes());
        std::string_view const kind_bytes = WENDLE_TRY(table.bytes());
        std::string_view const length_bytes = WENDLE_TRY(table.bytes());
        if (!table.at_end())
            return damaged("the operation table has bytes after its columns");
        column::DeltaReader containers(container_bytes, most, 0, U32_MAX);
        column::DeltaReader positions(position_bytes, most, I32_MIN, I32_MAX);
        column::RunReader<uint8_t> kinds(kind_bytes, most);
        column::RunReader<uint64_t> lengths(length_bytes, most);
        std::optional<DeletionColumns> deletions = WENDLE_TRY(open_deletions(delete_bytes, most));

        Reader values(value_bytes);
        size_t change = 0;
        uint64_t taken = 0;
        size_t rows = 0;
        bool deleted = false;
        while (!containers.at_end()) {
            if (change == block.changes.size())
                return damaged("the operations' lengths don't add up to their changes' counters");
            Op op;
            int64_t const container = WENDLE_TRY(containers.next());
            int64_t const position = WENDLE_TRY(positions.next());
            uint8_t const kind = WENDLE_TRY(kinds.next());
            uint64_t const length = WENDLE_TRY(lengths.next());
            if (static_cast<size_t>(container) >= block.containers.size())
                return damaged("an operation names a container outside the block's table");
            op.container = static_cast<uint32_t>(container);
            if (position < 0)
                return damaged("an operation's position is negative");
            op.position = static_cast<int32_t>(position);
            if (length == 0 || length > block.changes[change].counters - taken)
                return damaged("the operations' lengths don't add up to their changes' counters");
            op.length = static_cast<uint32_t>(length);
            if (kind == static_cast<uint8_t>(ValueKind::Insert)) {
                op.kind = ValueKind::Insert;
                std::string_view const text = WENDLE_TRY(values.text());
                if (wendle_shared::utf8::count_chars(text) != op.length)
                    return damaged("an inserted text's length differs from its operation's");
                op.text = std::string(text);
            } else if (kind == static_cast<uint8_t>(ValueKind::Delete)) {
                op.kind = ValueKind::Delete;
                if (!deletions)
                    return damaged("a deletion has no row in the deletion table");
                deleted = true;
                int64_t const peer = WENDLE_TRY(deletions->peers.next());
                int64_t const counter = WENDLE_TRY(deletions->counters.next());
                int64_t const recorded = WENDLE_TRY(deletions->lengths.next());
                if (static_cast<size_t>(peer) >= block.peers.size())
                    return damaged("a deletion names a peer outside the block's table");
                if (counter < 0)
                    return damaged("a deletion's first counter is negative");
                if ((recorded < 0 ? -recorded : recorded) != static_cast<int64_t>(op.length))
                    return damaged("a deletion's recorded length differs from its operation's");
                op.delete_start = { block.peers[static_cast<size_t>(peer)], static_cast<int32_t>(counter) };
                op.delete_length = static_cast<int32_t>(recorded);
            } else {
                return damaged("an operation is of a kind a page doesn't hold (" + std::to_string(kind) + ")");
            }
            block.ops.push_back(std::move(op));
            ++rows;
            taken += length;
            if (taken == block.changes[change].counters) {
                ++change;
                taken = 0;
            }
        }
        if (!positions.at_end() || !kinds.at_end() || !lengths.at_end())
            return damaged("the operation table's columns differ in length");
        if (deletions && !deleted)
            return damaged("a block without deletions has a deletion table");
        if (deletions && (!deletions->peers.at_end() || !deletions->counters.at_end() || !deletions->lengths.at_end()))
            return damaged("the deletion table doesn't have a row per deletion");
        if (change != block.changes.size())
            return damaged("the operations' lengths don't add up to their changes' counters");
        if (!values.at_end())
            return damaged("a block holds more inserted text than its operations");
        ops_left -= rows;
        return {};
    }

} // namespace

ContainerId root_text()
{
    return ContainerId { true, ContainerKind::Text, "text", {} };
}

std::string encode_block(ChangeBlock const& block)
{
    assert(!block.changes.empty() && "a block holds at least one change");
    Tables tables(block);
    // The table's order is fixed by first need: deleted characters' peers,
    // then non-root containers' peers, then dependencies' peers.
    for (Op const& op : block.ops) {
        if (op.kind == ValueKind::Delete)
            tables.peer(op.delete_start.peer);
    }
    for (ContainerId const& container : block.containers) {
        if (!container.root)
            tables.peer(container.id.peer);
        else
            tables.key(container.name);
    }
    std::string const containers = write_containers(block, tables);
    OpColumns const ops = write_ops(block, tables);
    std::string const header = write_header(block, tables);

    Change const& first = block.changes.front();
    Change const& last = block.changes.back();
    uint64_t span = 0;
    for (Change const& change : block.changes)
        span += change.counters;
#ifndef NDEBUG
    uint64_t lengths = 0;
    for (Op const& op : block.ops)
        lengths += op.length;
    assert(lengths == span && "a block's operations take exactly its changes' counters");
#endif
    int64_t const lamport_span = static_cast<int64_t>(last.lamport) + last.counters - first.lamport;
    assert(lamport_span >= 0 && "a block's last change comes no earlier than its first");

    Writer keys;
    for (std::string const& key : tables.keys())
        keys.text(key);

    Writer out;
    out.varint(static_cast<uint64_t>(first.counter));
    out.varint(span);
    out.varint(static_cast<uint64_t>(first.lamport));
    out.varint(static_cast<uint64_t>(lamport_span));
    out.varint(static_cast<uint64_t>(block.changes.size()));
    out.bytes(header);
    out.bytes(write_meta(block));
    out.bytes(containers);
    out.bytes(keys.out());
    out.bytes({});
    out.bytes(ops.ops);
    out.bytes(ops.deletions);
    out.bytes(ops.values);
    return out.take();
}

Result<ChangeBlock> decode_block(std::string_view bytes)
{
    size_t ops_left = MAX_DECODED_OPS;
    return decode_block(bytes, ops_left);
}

Result<ChangeBlock> decode_block(std::string_view bytes, size_t& ops_left)
{
    Reader in(bytes);
    uint32_t const first_counter = WENDLE_TRY(in.varint32());
    uint32_t const span = WENDLE_TRY(in.varint32());
    uint32_t const first_lamport = WENDLE_TRY(in.varint32());
    uint32_t const lamport_span = WENDLE_TRY(in.varint32());
    uint64_t const change_count = WENDLE_TRY(in.varint());
    std::string_view const header = WENDLE_TRY(in.bytes());
    std::string_view const meta = WENDLE_TRY(in.bytes());
    std::string_view const containers = WENDLE_TRY(in.bytes());
    std::string_view const keys = WENDLE_TRY(in.bytes());
    std::string_view const positions = WENDLE_TRY(in.bytes());
    std::string_view const ops = WENDLE_TRY(in.bytes());
    std::string_view const deletions = WENDLE_TRY(in.bytes());
    std::string_view const values = WENDLE_TRY(in.bytes());
    if (!in.at_end())
        return damaged("a block has bytes after its last field");

    if (first_counter > I32_MAX || span == 0 || static_cast<int64_t>(first_counter) + span - 1 > I32_MAX)
        return damaged("a block's counters are out of range");
    if (first_lamport > I32_MAX)
        return damaged("a block's lamport time is out of range");
    // Every change but the last writes its counter count in the header.
    if (change_count == 0 || change_count > header.size() + 1 || change_count > span)
        return damaged("a block's change count doesn't fit it");
    if (!positions.empty())
        return damaged("a block holds tree positions, which a page doesn't have");

    ChangeBlock block;
    block.changes.resize(static_cast<size_t>(change_count));
    std::vector<int64_t> lamports;
    lamports.reserve(block.changes.size());
    WENDLE_TRY(read_header(header, span, block, lamports));
    WENDLE_TRY(read_meta(meta, block));
    WENDLE_TRY(read_keys(keys, block));
    WENDLE_TRY(read_containers(containers, block));

    // The last change's lamport follows from the span.
    uint32_t const last_counters = block.changes.back().counters;
    int64_t const last_lamport = static_cast<int64_t>(first_lamport) + lamport_span - last_counters;
    if (last_lamport < 0 || last_lamport + last_counters - 1 > I32_MAX)
        return damaged("a block's lamport times are out of range");
    lamports.push_back(last_lamport);
    if (lamports.front() != first_lamport)
        return damaged("a block's first lamport time differs from its first change's");
    int64_t counter = first_counter;
    for (size_t index = 0; index < block.changes.size(); ++index) {
        Change& change = block.changes[index];
        if (lamports[index] < 0 || lamports[index] + change.counters - 1 > I32_MAX)
            return damaged("a change's lamport time is out of range");
        change.lamport = static_cast<int32_t>(lamports[index]);
        change.counter = static_cast<int32_t>(counter);
        counter += change.counters;
    }
    block.ops.reserve(std::min<size_t>(block.changes.size(), ops_left));
    WENDLE_TRY(read_ops(ops, deletions, values, span, ops_left, block));
    return block;
}

} // namespace crdt
