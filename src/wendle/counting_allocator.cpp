#include "wendle/counting_allocator.hpp"

#include "wendle_perf/heap.hpp"

#include <cstdint>
#include <cstring>
#include <new>

#include <mimalloc.h>
#include <pthread.h>

namespace wendle::counting_allocator {

namespace {

    // Unsized delete (and code in libraries built without sized deallocation) tells
    // us nothing about the size, so every block carries the size it was requested
    // with just in front of it. The prefix is one alignment unit, at least 16
    // bytes, so the block keeps the alignment mimalloc gave the whole allocation;
    // its last 16 bytes hold the prefix length and the requested size.
    constexpr std::size_t MIN_ALIGNMENT = 16;

    struct Prefix {
        std::size_t offset;
        std::size_t size;
    };

    std::size_t prefix_length(std::size_t alignment)
    {
        return alignment > MIN_ALIGNMENT ? alignment : MIN_ALIGNMENT;
    }

    Prefix* prefix_of(const void* block)
    {
        return reinterpret_cast<Prefix*>(const_cast<char*>(static_cast<const char*>(block)) - sizeof(Prefix));
    }

    // A thread's held balance must reach IN_USE when the thread ends, or every
    // short-lived worker would leave its last few hundred kilobytes miscounted.
    // A key destructor runs after the thread's own thread_local destructors,
    // and setting the key allocates nothing through operator new.
    constinit thread_local bool EXIT_ARMED = false;

    void publish_at_exit(void*)
    {
        wendle_perf::publish_held();
        // A key destructor that runs later may still free; the next request
        // arms the key again and the C library comes round once more.
        EXIT_ARMED = false;
    }

    void arm_exit_publish()
    {
        static pthread_key_t const KEY = [] {
            pthread_key_t key {};
            (void)pthread_key_create(&key, publish_at_exit);
            return key;
        }();
        EXIT_ARMED = true;
        (void)pthread_setspecific(KEY, &EXIT_ARMED);
    }

    inline void arm()
    {
        if (!EXIT_ARMED) [[unlikely]]
            arm_exit_publish();
    }

    void* finish(void* base, std::size_t offset, std::size_t size)
    {
        if (base == nullptr)
            return nullptr;
        char* block = static_cast<char*>(base) + offset;
        *prefix_of(block) = Prefix { offset, size };
        arm();
        wendle_perf::note_acquired(size);
        return block;
    }

    template<bool zeroed> inline void* allocate_counted(std::size_t size, std::size_t alignment)
    {
        wendle_perf::note_request(size);
        std::size_t offset = prefix_length(alignment);
        if (size > SIZE_MAX - offset)
            return nullptr;
        void* base = zeroed ? mi_zalloc_aligned(size + offset, offset) : mi_malloc_aligned(size + offset, offset);
        return finish(base, offset, size);
    }

    inline void release_counted(void* block)
    {
        if (block == nullptr)
            return;
        Prefix prefix = *prefix_of(block);
        arm();
        wendle_perf::note_released(prefix.size);
        mi_free(static_cast<char*>(block) - prefix.offset);
    }

    // The throwing forms wait on the new handler as the standard library's do.
    inline void* allocate_or_throw(std::size_t size, std::size_t alignment)
    {
        for (;;) {
            if (void* block = allocate_counted<false>(size, alignment))
                return block;
            std::new_handler handler = std::get_new_handler();
            if (handler == nullptr)
                throw std::bad_alloc();
            handler();
        }
    }

    void collect_forced()
    {
        mi_collect(true);
    }

    // Set before main runs, so the hook is in place before any worker exists.
    [[maybe_unused]] const bool COLLECT_INSTALLED = [] {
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
    Prefix old = *prefix_of(block);
    if (new_size > SIZE_MAX - old.offset)
        return nullptr;
    void* base = mi_realloc_aligned(static_cast<char*>(block) - old.offset, new_size + old.offset, old.offset);
    if (base == nullptr)
        return nullptr;
    char* moved = static_cast<char*>(base) + old.offset;
    prefix_of(moved)->size = new_size;
    arm();
    if (new_size < old.size)
        wendle_perf::note_released(old.size - new_size);
    else
        wendle_perf::note_acquired(new_size - old.size);
    return moved;
}

void release(void* block)
{
    release_counted(block);
}

std::size_t requested_size(const void* block)
{
    return prefix_of(block)->size;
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

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return wendle::counting_allocator::allocate(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return wendle::counting_allocator::allocate(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return wendle::counting_allocator::allocate(size, alignment_of(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return wendle::counting_allocator::allocate(size, alignment_of(alignment));
}

void operator delete(void* block) noexcept
{
    release_counted(block);
}
void operator delete[](void* block) noexcept
{
    release_counted(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    release_counted(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    release_counted(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    release_counted(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    release_counted(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    release_counted(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    release_counted(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    release_counted(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    release_counted(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    release_counted(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    release_counted(block);
}
