#pragma once

// A background rescan of the vault: walked, resolved and read on a thread of
// its own against a snapshot of the index's stamps, then applied to the
// index on the UI thread in one step.

#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/read.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/fs.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace wendle_core::vault {

struct Rescan {
    /// The tree as the rescan walked it.
    std::vector<Node> tree;
    /// Entries the walk left out, sorted.
    std::vector<std::filesystem::path> unusable;
    /// A resolver built from `tree`.
    Resolver resolver;
    /// The notes read again, in walk order.
    std::vector<ResultItem> metas;
    /// Every note path the walk found.
    PathSet seen;
    /// The index's stamps when the rescan started.
    Stamps known;
    /// The notes of `known` the walk did not find.
    std::vector<std::filesystem::path> unseen;
    /// NoteIndex::notes_generation() of the index `known` came from, when
    /// the one who took it says so.
    std::optional<uint64_t> known_notes;

    /// Walks the vault, builds a resolver and reads every note whose stamp
    /// differs from `known`. Touches nothing shared but the file system.
    /// Fails when looking up the notes' stamps fails (out of memory).
    static wendle_shared::Result<Rescan> run_in(wendle_fs::Fs const& fs, Stamps known, Workers const& workers = {});
};

} // namespace wendle_core::vault
