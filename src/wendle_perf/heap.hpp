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

/// Bytes currently allocated in the whole process, as the callers requested them.
inline constinit std::atomic<std::uint64_t> IN_USE { 0 };

/// The largest value IN_USE has reached; never decreases.
inline constinit std::atomic<std::uint64_t> PEAK { 0 };

/// Asks the allocator to give freed memory back to the system. Set at most once,
/// by the process entry, before other threads exist; null when the process runs
/// on the system allocator.
inline constinit std::atomic<void (*)()> COLLECT { nullptr };

/// Counts a request of `bytes` on this thread, whether it then succeeds or not.
inline void note_request(std::uint64_t bytes)
{
    ALLOCATED.count += 1;
    ALLOCATED.bytes += bytes;
}

/// Raises PEAK to `total` unless it is already at least that high.
inline void raise_peak(std::uint64_t total)
{
    std::uint64_t peak = PEAK.load(std::memory_order_relaxed);
    while (peak < total && !PEAK.compare_exchange_weak(peak, total, std::memory_order_relaxed)) { }
}

/// Counts `bytes` that a successful request took.
inline void note_acquired(std::uint64_t bytes)
{
    raise_peak(IN_USE.fetch_add(bytes, std::memory_order_relaxed) + bytes);
}

/// Counts `bytes` given back by a release or a shrinking reallocation.
inline void note_released(std::uint64_t bytes)
{
    IN_USE.fetch_sub(bytes, std::memory_order_relaxed);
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
