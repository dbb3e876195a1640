#include "wendle/counting_allocator.hpp"

#include "wendle_perf/heap.hpp"

#include <cstdint>
#include <new>

#include <mimalloc.h>
#include <pthread.h>

// Every request comes through here: call mimalloc through its address in the
// global offset table rather than a jump through the procedure linkage table.
extern "C" {
[[gnu::noplt]] void* mi_malloc(std::size_t size) noexcept;
[[gnu::noplt]] void* mi_zalloc(std::size_t size) noexcept;
[[gnu::noplt]] void mi_free(void* block) noexcept;
}

namespace wendle::counting_allocator {

namespace {

    // Unsized delete (and code in libraries built without sized deallocation) tells
    // us nothing about the size, so every block carries the size it was requested
    // with just in front of it. The prefix is one alignment unit, at least 16
    // bytes, so the block keeps the alignment mimalloc gave the whole allocation.
    // Its length is not stored: a block is always released through the form
    // matching the one that made it (an over-aligned block through a delete that
    // names the alignment, the language requires that), so the release knows the
    // alignment and finds the allocation's start without reading memory first.
    constexpr std::size_t MIN_ALIGNMENT = 16;
    static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ <= MIN_ALIGNMENT);

    inline std::size_t prefix_length(std::size_t alignment)
    {
        return alignment > MIN_ALIGNMENT ? alignment : MIN_ALIGNMENT;
    }

    inline std::size_t* size_slot(void const* block)
    {
        return reinterpret_cast<std::size_t*>(const_cast<char*>(static_cast<char const*>(block)) - sizeof(std::size_t));
    }

    // A thread's balance must reach IN_USE when the thread ends, or every
    // short-lived worker would leave its last few hundred kilobytes miscounted.
    // A key destructor runs after the thread's own thread_local destructors,
    // and setting the key allocates nothing through operator new.
    void publish_at_exit(void*)
    {
        // Unarmed first: a key destructor that runs later may still allocate or
        // free, and that must arm the key again so the C library comes round
        // once more.
        wendle_perf::ARMED = false;
        wendle_perf::publish_held();
    }

    // The slow way of every request and release: the first on a thread, and
    // one in every 256 KiB or so.
    [[gnu::noinline, gnu::cold]] void settle()
    {
        if (!wendle_perf::ARMED) {
            static pthread_key_t const KEY = [] {
                pthread_key_t key {};
                (void)pthread_key_create(&key, publish_at_exit);
                return key;
            }();
            wendle_perf::ARMED = true;
            (void)pthread_setspecific(KEY, &wendle_perf::ARMED);
        }
        wendle_perf::publish_held();
    }

    [[gnu::noinline, gnu::cold]] void* settle_acquired(void* block)
    {
        settle();
        return block;
    }

    [[gnu::noinline, gnu::cold]] void settle_released(void* base)
    {
        settle();
        mi_free(base);
    }

    // The request was counted, but nothing holds its bytes.
    [[gnu::noinline, gnu::cold]] void* refused(std::size_t size)
    {
        wendle_perf::RELEASED += size;
        settle();
        return nullptr;
    }

    // What a request or release does beyond mimalloc's own work is a few plain
    // additions and one comparison with a mark; everything rarer is a tail call
    // out of line, so the common path saves few registers and a release
    // reaches free by a jump.
    template<bool zeroed> inline void* allocate_counted(std::size_t size, std::size_t alignment)
    {
        wendle_perf::note_request(size);
        std::size_t offset = prefix_length(alignment);
        if (size > SIZE_MAX - offset) [[unlikely]]
            return refused(size);
        // mimalloc aligns every block to 16 bytes by itself, so requests that ask
        // no more take its plain entry. Its aligned entry sends any size that is
        // not a power of two down a slower path, and the prefix makes nearly
        // every size one; for operator new the alignment is a constant, so this
        // costs no branch.
        void* base;
        if (alignment <= MIN_ALIGNMENT)
            base = zeroed ? mi_zalloc(size + offset) : mi_malloc(size + offset);
        else
            base = zeroed ? mi_zalloc_aligned(size + offset, offset) : mi_malloc_aligned(size + offset, offset);
        if (base == nullptr) [[unlikely]]
            return refused(size);
        char* block = static_cast<char*>(base) + offset;
        *size_slot(block) = size;
        if (wendle_perf::reached(wendle_perf::ALLOCATED.bytes, wendle_perf::TOLD.allocated_mark)) [[unlikely]]
            return settle_acquired(block);
        return block;
    }

    inline void release_counted(void* block, std::size_t alignment)
    {
        if (block == nullptr)
            return;
        char* base = static_cast<char*>(block) - prefix_length(alignment);
        wendle_perf::RELEASED += *size_slot(block);
        if (wendle_perf::reached(wendle_perf::RELEASED, wendle_perf::TOLD.released_mark)) [[unlikely]]
            return settle_released(base);
        mi_free(base);
    }

    // The throwing forms wait on the new handler as the standard library's do.
    [[gnu::noinline, gnu::cold]] void* wait_for_memory(std::size_t size, std::size_t alignment)
    {
        for (;;) {
            std::new_handler handler = std::get_new_handler();
            if (handler == nullptr)
                throw std::bad_alloc();
            handler();
            if (void* block = allocate_counted<false>(size, alignment))
                return block;
        }
    }

    inline void* allocate_or_throw(std::size_t size, std::size_t alignment)
    {
        if (void* block = allocate_counted<false>(size, alignment)) [[likely]]
            return block;
        return wait_for_memory(size, alignment);
    }

    void collect_forced()
    {
        mi_collect(true);
    }

    // Set before main runs, so the hook is in place before any worker exists.
    [[maybe_unused]] bool const COLLECT_INSTALLED = [] {
        wendle_perf::COLLECT.store(&collect_forced);
        return true;
    }();

} // namespace

void* allocate(std::size_t size, std::size_t alignment)
{
    return allocate_counted<false>(size, alignment);
}

void* allocate_zeroed(std::size_t size, std::size_t alignment)
{
    return allocate_counted<true>(size, alignment);
}

void* reallocate(void* block, std::size_t alignment, std::size_t new_size)
{
    if (block == nullptr)
        return allocate(new_size, alignment);
    wendle_perf::note_request(new_size);
    std::size_t old_size = *size_slot(block);
    std::size_t offset = prefix_length(alignment);
    if (new_size > SIZE_MAX - offset)
        return refused(new_size);
    void* base = mi_realloc_aligned(static_cast<char*>(block) - offset, new_size + offset, offset);
    if (base == nullptr)
        return refused(new_size);
    char* moved = static_cast<char*>(base) + offset;
    *size_slot(moved) = new_size;
    // The new size was counted as requested; the old one is given back.
    wendle_perf::RELEASED += old_size;
    settle();
    return moved;
}

void release(void* block, std::size_t alignment)
{
    release_counted(block, alignment);
}

std::size_t requested_size(void const* block)
{
    return *size_slot(block);
}

} // namespace wendle::counting_allocator

namespace {

using wendle::counting_allocator::allocate_or_throw;
using wendle::counting_allocator::release_counted;

std::size_t alignment_of(std::align_val_t alignment)
{
    return static_cast<std::size_t>(alignment);
}

} // namespace

// Every form of the global operators, so no path reaches another heap.
void* operator new(std::size_t size)
{
    return allocate_or_throw(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void* operator new[](std::size_t size)
{
    return allocate_or_throw(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocate_or_throw(size, alignment_of(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocate_or_throw(size, alignment_of(alignment));
}

void* operator new(std::size_t size, std::nothrow_t const&) noexcept
{
    return wendle::counting_allocator::allocate(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept
{
    return wendle::counting_allocator::allocate(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void* operator new(std::size_t size, std::align_val_t alignment, std::nothrow_t const&) noexcept
{
    return wendle::counting_allocator::allocate(size, alignment_of(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, std::nothrow_t const&) noexcept
{
    return wendle::counting_allocator::allocate(size, alignment_of(alignment));
}

void operator delete(void* block) noexcept
{
    release_counted(block, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void operator delete[](void* block) noexcept
{
    release_counted(block, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void operator delete(void* block, std::size_t) noexcept
{
    release_counted(block, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void operator delete[](void* block, std::size_t) noexcept
{
    release_counted(block, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void operator delete(void* block, std::align_val_t alignment) noexcept
{
    release_counted(block, alignment_of(alignment));
}
void operator delete[](void* block, std::align_val_t alignment) noexcept
{
    release_counted(block, alignment_of(alignment));
}
void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept
{
    release_counted(block, alignment_of(alignment));
}
void operator delete[](void* block, std::size_t, std::align_val_t alignment) noexcept
{
    release_counted(block, alignment_of(alignment));
}
void operator delete(void* block, std::nothrow_t const&) noexcept
{
    release_counted(block, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void operator delete[](void* block, std::nothrow_t const&) noexcept
{
    release_counted(block, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void operator delete(void* block, std::align_val_t alignment, std::nothrow_t const&) noexcept
{
    release_counted(block, alignment_of(alignment));
}
void operator delete[](void* block, std::align_val_t alignment, std::nothrow_t const&) noexcept
{
    release_counted(block, alignment_of(alignment));
}
