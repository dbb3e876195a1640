#pragma once

// The process-wide allocator behind every global operator new and delete of the
// wendle executable: mimalloc, counted on the way into wendle_perf's heap
// counters. Linked only into the executable (and its own test), never into the
// component libraries, so sanitizer builds keep the system allocator.

#include <cstddef>

namespace wendle::counting_allocator {

/// A block of at least `size` bytes aligned to `alignment` (a power of two), or
/// null when mimalloc has no memory. The request is counted either way.
void* allocate(std::size_t size, std::size_t alignment);

/// As allocate, with the block's bytes set to zero.
void* allocate_zeroed(std::size_t size, std::size_t alignment);

/// Moves or resizes a block from allocate to `new_size` bytes, keeping its
/// contents up to the smaller size. Null when there is no memory; the old block
/// then stays valid and allocated. `alignment` must be the one it was made with.
void* reallocate(void* block, std::size_t alignment, std::size_t new_size);

/// Gives a block from allocate back; null is ignored. `alignment` must be the
/// one it was made with.
void release(void* block, std::size_t alignment);

/// The size a live block was requested with.
std::size_t requested_size(void const* block);

} // namespace wendle::counting_allocator
