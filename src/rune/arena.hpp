/*
 * Hands out memory by moving a pointer through the newest chunk and adds a chunk when the request
 * does not fit. `make` and the `copy` overloads place objects, arrays and text through `allocate`.
 * Chunks are not moved or resized, so what was handed out keeps its address while the arena owns
 * the chunk.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace rune {

/// A bump allocator for trees (syntax and resolved): everything in it is trivially
/// destructible and lives until the arena goes. Chunks grow with use, so
/// what it takes follows the input's size, never a length read from it.
class Arena {
public:
    Arena() = default;
    Arena(Arena const&) = delete;
    Arena& operator=(Arena const&) = delete;
    Arena(Arena&&) = default;
    Arena& operator=(Arena&&) = default;

    void* allocate(std::size_t size, std::size_t align)
    {
        // Bytes up to the next aligned address: at address 13 with alignment 8 this is (8 - 5) % 8
        // = 3. The outer modulo turns 8 into 0 for an address already aligned.
        std::size_t const pad = (align - reinterpret_cast<std::uintptr_t>(m_next) % align) % align;
        if (pad + size > m_left)
            return allocate_slow(size, align);
        m_next += pad;
        void* const at = m_next;
        m_next += size;
        m_left -= pad + size;
        return at;
    }

    template<typename T, typename... Args> T* make(Args&&... args)
    {
        // No destructor is ever run for what is made here.
        static_assert(std::is_trivially_destructible_v<T>);
        return new (allocate(sizeof(T), alignof(T))) T { std::forward<Args>(args)... };
    }

    template<typename T> std::span<T const> copy(std::span<T const> items)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (items.empty())
            return {};
        void* const at = allocate(sizeof(T) * items.size(), alignof(T));
        std::memcpy(at, items.data(), sizeof(T) * items.size());
        return { static_cast<T const*>(at), items.size() };
    }
    template<typename T> std::span<T const> copy(std::vector<T> const& items)
    {
        return copy(std::span<T const>(items.data(), items.size()));
    }

    std::string_view copy(std::string_view text)
    {
        if (text.empty())
            return {};
        char* const at = static_cast<char*>(allocate(text.size(), 1));
        std::memcpy(at, text.data(), text.size());
        return { at, text.size() };
    }

    /// Bytes taken from the system so far.
    std::size_t reserved() const { return m_reserved; }

private:
    void* allocate_slow(std::size_t size, std::size_t align)
    {
        std::size_t chunk = m_chunks.empty() ? 16 * 1024 : std::min<std::size_t>(m_last_chunk * 2, 1024 * 1024);
        // An oversized request gets a chunk of its own and leaves `m_last_chunk` alone, so one
        // huge item does not speed up growth. Regular chunks run 16 KiB, 32 KiB and so on up to 1
        // MiB. Adding `align` leaves room for the padding, so the retry below fits.
        if (size + align > chunk)
            chunk = size + align;
        else
            m_last_chunk = chunk;
        m_chunks.push_back(std::unique_ptr<std::byte[]>(new std::byte[chunk]));
        m_reserved += chunk;
        m_next = m_chunks.back().get();
        m_left = chunk;
        return allocate(size, align);
    }

    std::vector<std::unique_ptr<std::byte[]>> m_chunks;
    std::byte* m_next = nullptr;
    std::size_t m_left = 0;
    // Half the first regular size, so a regular chunk after an oversized first one still has 16
    // KiB.
    std::size_t m_last_chunk = 8 * 1024;
    std::size_t m_reserved = 0;
};

} // namespace rune
