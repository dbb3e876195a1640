/*
 * Holds each thread's allowance and counters and ties allocation to charging: the charge is taken
 * first, refunded when the system has no memory, and given back on release, so a caller must
 * release with the size it was charged.
 */
#include "rune/memory.hpp"

#include <new>

namespace rune::memory {

namespace detail {
    constinit thread_local std::size_t t_left = UNLIMITED;
    constinit thread_local uint64_t t_allocations = 0;
    constinit thread_local uint64_t t_refusals = 0;
}

void* allocate(std::size_t bytes)
{
    if (!charge(bytes))
        return nullptr;
    void* const pointer = ::operator new(bytes == 0 ? 1 : bytes, std::nothrow);
    if (!pointer) {
        refund(bytes);
        // The system running out counts as a refusal too, so `err::failed` reports it as a memory
        // error.
        ++detail::t_refusals;
        return nullptr;
    }
    ++detail::t_allocations;
    return pointer;
}

void* allocate_charged(std::size_t bytes, std::size_t charged)
{
    if (!charge(charged))
        return nullptr;
    void* const pointer = ::operator new(bytes == 0 ? 1 : bytes, std::nothrow);
    if (!pointer) {
        refund(charged);
        ++detail::t_refusals;
        return nullptr;
    }
    ++detail::t_allocations;
    return pointer;
}

void release_charged(void* pointer, std::size_t charged)
{
    release(pointer, charged);
}

void release(void* pointer, std::size_t bytes)
{
    if (!pointer)
        return;
    ::operator delete(pointer);
    refund(bytes);
}

} // namespace rune::memory
