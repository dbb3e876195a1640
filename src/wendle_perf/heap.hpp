#pragma once

// Heap counters kept by the counting allocator of the wendle executable and read
// by the frame record and the summaries. Header-only on purpose: the allocator
// is compiled into executables on its own, without linking this component.

#include <atomic>
#include <cstdint>

namespace wendle_perf {

/// One thread's allocation requests and the bytes they asked for. Never reduced
/// by a release; both wrap around.
struct Allocated {
    std::uint64_t count;
    std::uint64_t bytes;
};

// Trivial and constant-initialised, so touching it from inside operator new
// runs no constructor (which could allocate and recurse), and requests made
// while a thread starts or ends still find it in place.
inline constinit thread_local Allocated ALLOCATED {};

/// Bytes currently allocated in the whole process, as the callers requested them,
/// less what threads still hold back (see HELD_LIMIT). Read it through `heap_in_use`.
inline constinit std::atomic<std::uint64_t> IN_USE { 0 };

/// The largest value IN_USE has reached; never decreases.
inline constinit std::atomic<std::uint64_t> PEAK { 0 };

/// Asks the allocator to give freed memory back to the system. Set at most once,
/// by the process entry, before other threads exist; null when the process runs
/// on the system allocator.
inline constinit std::atomic<void (*)()> COLLECT { nullptr };

/// How far a thread's allocations and releases may run ahead of IN_USE. Telling
/// IN_USE of every request makes all threads fight over one cache line: eight
/// threads reading notes were then no faster than one. So each thread tells it
/// its balance once it has requested, or given back, this much since it last
/// did, and when the thread ends. IN_USE and PEAK thus lag the truth by less
/// than this much per thread, and a single block at least this large is
/// published at once.
inline constexpr std::int64_t HELD_LIMIT = 256 * 1024;

/// Bytes this thread has given back, plus the bytes of its requests that failed
/// (which ALLOCATED counts though nothing holds them). Wraps around.
inline constinit thread_local std::uint64_t RELEASED = 0;

/// Where this thread's counts stood when it last told IN_USE, and the marks at
/// which it tells it next. Both marks start at 0, so a thread's first request
/// or release takes the allocator's slow way, which arms the hand-over at the
/// thread's end.
struct Told {
    std::uint64_t allocated;
    std::uint64_t released;
    std::uint64_t allocated_mark;
    std::uint64_t released_mark;
};
inline constinit thread_local Told TOLD {};

/// Whether the allocator will hand this thread's balance on when it ends.
inline constinit thread_local bool ARMED = false;

/// Counts a request of `bytes` on this thread, whether it then succeeds or not.
inline void note_request(std::uint64_t bytes)
{
    ALLOCATED.count += 1;
    // Kept apart so the compiler doesn't pack the two additions into a vector
    // load, add and store, which costs more on every allocation.
    asm("" ::: "memory");
    ALLOCATED.bytes += bytes;
}

/// Whether `counter` has reached `mark`; both wrap, so the distance decides.
inline bool reached(std::uint64_t counter, std::uint64_t mark)
{
    return static_cast<std::int64_t>(counter - mark) >= 0;
}

/// Raises PEAK to `total` unless it is already at least that high.
inline void raise_peak(std::uint64_t total)
{
    // A total past the signed range is IN_USE wrapped below zero for a moment
    // (a release published before the matching allocation): no peak.
    if (total > static_cast<std::uint64_t>(INT64_MAX))
        return;
    std::uint64_t peak = PEAK.load(std::memory_order_relaxed);
    while (peak < total && !PEAK.compare_exchange_weak(peak, total, std::memory_order_relaxed)) { }
}

/// Hands this thread's balance since it last told IN_USE on (raising PEAK) and
/// sets the next marks. An unarmed thread gets marks it has already reached,
/// so its next request or release arms it.
inline void publish_held()
{
    std::uint64_t allocated = ALLOCATED.bytes;
    std::uint64_t released = RELEASED;
    auto held = static_cast<std::int64_t>((allocated - TOLD.allocated) - (released - TOLD.released));
    std::uint64_t room = ARMED ? static_cast<std::uint64_t>(HELD_LIMIT) : 0;
    TOLD = { allocated, released, allocated + room, released + room };
    if (held > 0) {
        auto bytes = static_cast<std::uint64_t>(held);
        raise_peak(IN_USE.fetch_add(bytes, std::memory_order_relaxed) + bytes);
    } else if (held < 0) {
        IN_USE.fetch_sub(static_cast<std::uint64_t>(-held), std::memory_order_relaxed);
    }
}

/// IN_USE after this thread's own balance is published. Other threads' held
/// balances can make IN_USE dip below zero for a moment; that reads as 0.
inline std::uint64_t heap_in_use()
{
    publish_held();
    std::uint64_t in_use = IN_USE.load(std::memory_order_relaxed);
    return in_use > static_cast<std::uint64_t>(INT64_MAX) ? 0 : in_use;
}

/// Calls COLLECT when it is set; returns whether it was.
inline bool collect()
{
    auto* function = COLLECT.load(std::memory_order_relaxed);
    if (function == nullptr)
        return false;
    function();
    return true;
}

} // namespace wendle_perf
