#pragma once

// Reading the facts of many notes, split over scoped worker threads when
// there are enough of them to pay for the threads.

#include "wendle_core/vault/meta.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/fs.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace wendle_core::vault {

/// Below this many notes everything is read on the calling thread.
inline constexpr size_t PARALLEL_FROM = 64;
/// Most chunks (the calling thread reads one of them).
inline constexpr unsigned MAX_READERS = 8;

/// A note to read, with the stamp taken for it just before.
struct WorkItem {
    std::filesystem::path path;
    std::optional<wendle_fs::atomic::Stamp> stamp;
};

/// A note that was read.
struct ResultItem {
    std::filesystem::path path;
    NoteMeta meta;
};

/// Reads one item; none when it cannot be read.
using Reader = std::function<std::optional<ResultItem>(WorkItem const&)>;

/// The processors currently online that this process may run on; none
/// when the platform cannot tell.
std::optional<unsigned> processors_online();

/// Waits for a started thread to end.
using Join = std::function<void()>;

/// Starts `body` on a thread of its own with a stack of at least `stack`
/// bytes (0 for the system's default) and gives what waits for it to end;
/// none when no thread could be had. `body` must outlive the wait and must
/// not throw.
using ThreadStarter = std::function<std::optional<Join>(std::function<void()> const& body, size_t stack)>;

/// Starts threads of the system; none when it refuses one.
std::optional<Join> start_system_thread(std::function<void()> const& body, size_t stack);

/// How many threads may read, and how they are started.
struct Workers {
    /// None: unknown, so one thread reads everything.
    std::optional<unsigned> processors = processors_online();
    /// Empty: threads kept from earlier work where one is idle (one left
    /// idle for half a minute ends), otherwise started. Tests pass one that
    /// refuses some starts.
    ThreadStarter start;
};

/// The sizes of the consecutive chunks `count` items are read in: one chunk
/// below PARALLEL_FROM, otherwise up to min(processors, 8) chunks of the
/// rounded-up share (the last one maybe shorter).
std::vector<size_t> chunk_sizes(size_t count, std::optional<unsigned> processors);

/// Runs `body(chunk, first, last)` over the consecutive chunks chunk_sizes
/// cuts [0, count) into: the first on the calling thread, the others on
/// scoped threads joined before returning (a chunk whose thread cannot start
/// runs on the calling thread). `body` must not throw.
void for_chunks(
    size_t count, Workers const& workers, std::function<void(size_t chunk, size_t first, size_t last)> const& body);

/// As for_chunks, over consecutive chunks of the given sizes, for callers
/// that cut their work by rules of their own.
void for_sized_chunks(std::span<size_t const> sizes, Workers const& workers,
    std::function<void(size_t chunk, size_t first, size_t last)> const& body);

/// Starts `helper` on up to `helpers` threads (with stacks of `stack` bytes,
/// 0 for the system's default), then runs `own` on the calling thread, and
/// returns when every one has ended. A thread the system refuses is left
/// out. Neither function may throw.
void with_helpers(size_t helpers, Workers const& workers, std::function<void()> const& helper,
    std::function<void()> const& own, size_t stack = 0);

/// Runs `body(block, first, last)` over the consecutive blocks of `block`
/// items [0, count) is cut into, each block taken by whichever thread is
/// free next: the calling thread and as many helpers as chunk_sizes gives
/// chunks beyond the first. Threads that start late (starting one can take
/// a tenth of a millisecond) just find fewer blocks left. `body` must not
/// throw.
void for_blocks(size_t count, size_t block, Workers const& workers,
    std::function<void(size_t block, size_t first, size_t last)> const& body);

/// As scan_in, with the folders listed on up to min(processors, 8) threads
/// at a time; the walk is the one scan_in gives.
Walk scan_in(wendle_fs::Fs const& fs, Workers const& workers);

/// Reads every item, in chunks: the first on the calling thread, the others
/// on scoped threads joined before returning (a chunk whose thread cannot
/// start is read on the calling thread). Results follow the item order;
/// items without a result are left out. An item whose reader throws is left
/// out too, and what failed (its path and the message) goes to the log
/// journal.
std::vector<ResultItem> read_metas_with(
    std::vector<WorkItem> const& items, Reader const& reader, Workers const& workers = {});

/// Makes the items of the listed entries [first, last) that are to be read.
/// Must not throw.
using Stamp = std::function<std::vector<WorkItem>(size_t first, size_t last)>;

/// Where the blocks of stamp_and_read_into are stamped.
enum class Stamping {
    /// On the calling thread, every block before helpers start, as many as
    /// the items to read call for (for stamps that only look in memory,
    /// which helpers would cost more to start than they take over); then
    /// `stamped` runs, once.
    Here,
    /// Each block by the thread that reads it, just before reading it, for
    /// stamps that look at nothing `take` changes: results are handed on
    /// from the first block on, and `stamped` runs before each block's
    /// results are handed on.
    WithRead,
};

/// Reads the items `stamp` makes of [0, count), in blocks of a few entries,
/// on the calling thread and as many helpers as chunk_sizes(count) gives
/// chunks beyond the first, the blocks stamped as `stamping` says. `stamped`
/// runs on the calling thread; when it gives false nothing more is read or
/// handed on. Each result goes to `take` on the calling thread, in item
/// order, while later blocks are still being read. An item whose reader
/// throws is left out and logged as read_metas_with does.
void stamp_and_read_into(size_t count, Stamp const& stamp, Stamping stamping, Reader const& reader,
    Workers const& workers, std::function<bool()> const& stamped, std::function<void(ResultItem&&)> const& take);

/// Reads every item as stamp_and_read_into reads the items of a stamp made
/// on the calling thread, and hands each result to `take` on the calling
/// thread in item order, while later items are still being read.
void read_metas_into(std::vector<WorkItem> items, Reader const& reader, Workers const& workers,
    std::function<void(ResultItem&&)> const& take);

/// The stamp of a note in the vault: its modification time in nanoseconds
/// (wrapping) and size; none when it lies outside the vault, its metadata
/// cannot be read, or it has no time at or after the epoch.
std::optional<wendle_fs::atomic::Stamp> stamp_in(
    wendle_fs::Fs const& fs, std::filesystem::path const& root, std::filesystem::path const& path);

/// The metadata of each note, in order, looked up as stamp_in looks it up
/// but asked of the file system many at a time; none for a note outside
/// the vault or whose metadata cannot be read.
std::vector<std::optional<wendle_fs::Metadata>> metadata_in(
    wendle_fs::Fs const& fs, std::filesystem::path const& root, std::span<Node const* const> notes);

/// The stamp of a file from its metadata, as stamp_in gives it.
std::optional<wendle_fs::atomic::Stamp> stamp_of(wendle_fs::Metadata const& facts);

/// The reader of the refresh and the rescan: reads the note through the
/// vault's file system, with the tags written in it and the item's stamp.
Reader note_reader(wendle_fs::Fs const& fs);

} // namespace wendle_core::vault
