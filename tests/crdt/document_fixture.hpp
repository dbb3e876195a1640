/*
 * Wraps edits, exchanges and byte inspection of a replicated document into short calls for tests.
 * Edits are committed at once; sending exports what the other copy's version lacks and imports it
 * there. The remaining helpers open exported bytes again: updates into blocks, a snapshot into its
 * stored state, or updates cut down to an older version. A fatal assertion in a void helper ends
 * only that helper, so the calling test runs on after it.
 */
#pragma once

// Helpers for tests of the replicated document.

#include "crdt/document.hpp"
#include "crdt/envelope.hpp"
#include "crdt/snapshot.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace crdt_test {

inline crdt::VersionVector version_of(std::initializer_list<std::pair<uint64_t, int32_t>> entries)
{
    crdt::VersionVector version;
    for (auto [peer, counter] : entries)
        version.set(peer, counter);
    return version;
}

/// Sends `to` whatever `from` has that `to` lacks.
inline void send(crdt::Document& from, crdt::Document& to)
{
    // Passes also when the import holds changes back, since that is a value of false and not an
    // error.
    auto imported = to.import(from.export_updates(to.version()));
    ASSERT_TRUE(imported) << imported.error().message();
}

inline void typed(crdt::Document& document, uint64_t position, std::string_view text)
{
    ASSERT_TRUE(document.insert(position, text));
    document.commit();
}

inline void deleted(crdt::Document& document, uint64_t position, uint64_t count)
{
    ASSERT_TRUE(document.remove(position, count));
    document.commit();
}

/// The blocks of update bytes.
inline std::vector<crdt::ChangeBlock> blocks_of(std::string const& updates)
{
    auto envelope = crdt::open_envelope(updates);
    EXPECT_TRUE(envelope);
    EXPECT_EQ(envelope->mode, crdt::Mode::Updates);
    auto blocks = crdt::decode_updates(envelope->body);
    EXPECT_TRUE(blocks);
    return blocks.value_or(std::vector<crdt::ChangeBlock> {});
}

/// The state part of snapshot bytes, as stored.
inline std::string state_part(std::string const& snapshot)
{
    auto envelope = crdt::open_envelope(snapshot);
    EXPECT_TRUE(envelope);
    crdt::Reader in(envelope->body);
    // The log's length and bytes come first, so the log must be taken, though unused, to reach the
    // state's own length.
    uint32_t const log = in.u32le().value();
    (void)in.take(log).value();
    uint32_t const state = in.u32le().value();
    return std::string(in.take(state).value());
}

/// Update bytes holding only the counters below `version` of each peer:
/// the bytes a copy holding exactly `version` would have imported.
inline std::string updates_up_to(std::string const& updates, crdt::VersionVector const& version)
{
    std::vector<crdt::ChangeBlock> kept;
    for (crdt::ChangeBlock block : blocks_of(updates)) {
        int32_t const limit = version.get(block.peer);
        crdt::ChangeBlock cut = block;
        cut.changes.clear();
        cut.ops.clear();
        // Ops lie in one flat list per block, so this index runs on across its changes and moves
        // past dropped ops too.
        size_t next_op = 0;
        for (crdt::Change change : block.changes) {
            int32_t counter = change.counter;
            std::vector<crdt::Op> ops;
            for (uint32_t taken = 0; taken < change.counters;) {
                crdt::Op op = block.ops[next_op++];
                uint32_t const length = op.length;
                taken += length;
                if (counter < limit) {
                    // With "hello" from counter 0 and a limit of 2, keep is 2 and the op becomes
                    // "he".
                    auto const keep = static_cast<uint32_t>(std::min<int64_t>(op.length, limit - counter));
                    if (keep < op.length) {
                        if (op.kind == crdt::ValueKind::Insert)
                            op.text = op.text.substr(0, crdt::byte_offset(op.text, keep));
                        else
                            op.delete_length = static_cast<int32_t>(keep);
                        op.length = keep;
                    }
                    ops.push_back(op);
                }
                // Steps by the length from before the cut, as op.length may be smaller by now.
                counter += static_cast<int32_t>(length);
            }
            if (ops.empty())
                continue;
            // The count must match the ops that stay, because a change's ops are found by adding
            // up lengths to it.
            change.counters = 0;
            for (crdt::Op const& op : ops)
                change.counters += op.length;
            cut.changes.push_back(change);
            cut.ops.insert(cut.ops.end(), ops.begin(), ops.end());
        }
        if (!cut.changes.empty())
            kept.push_back(cut);
    }
    return crdt::encode_updates(kept);
}

} // namespace crdt_test
