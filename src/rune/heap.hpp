#pragma once

// The heap objects behind shared values, and the fallible, charged growth of
// their storage. Nothing here throws: a refused allocation comes back as the
// size that could not be had (see `memory_error`), and the object is left as
// it was.

#include "rune/identity.hpp"
#include "rune/memory.hpp"
#include "rune/value.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

namespace rune::heap {

/// The allocation error for `bytes`.
VmError memory_error(std::size_t bytes);

/// Allocates and charges an object of type T taking `bytes` (T and what
/// follows it inline), with one reference; null when refused.
template<typename T> T* make_object(Tag tag, std::size_t bytes = sizeof(T), uint32_t count = 0)
{
    void* const at = memory::allocate(bytes);
    if (!at)
        return nullptr;
    T* const o = new (at) T();
    o->tag = tag;
    o->count = count;
    return o;
}

// --- Buffers (String, Bytes) -------------------------------------------------

struct Buffer : Object {
    char* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;

    std::string_view view() const { return { data, size }; }
};

/// A new String or Bytes holding `text`, or null.
Buffer* new_buffer(Tag tag, std::string_view text, std::size_t capacity = 0);
/// Grows the buffer to hold `extra` more bytes; false (and the size that
/// failed in `failed`) when refused.
bool try_reserve(Buffer& buffer, std::size_t extra, std::size_t& failed);
bool try_append(Buffer& buffer, std::string_view text, std::size_t& failed);

// --- Vec -----------------------------------------------------------------------

struct Vec : Object {
    Value* items = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
};

Vec* new_vec(std::size_t capacity, std::size_t& failed);
bool try_reserve(Vec& vec, std::size_t extra, std::size_t& failed);
bool try_push(Vec& vec, Value value, std::size_t& failed);

// --- Fixed-size objects ------------------------------------------------------

/// Tuples, struct and variant instances and closures keep their values
/// inline; `count` says how many.
struct Inline : Object {
    /// The struct or variant type, or the closure's function.
    void const* owner = nullptr;
    Value* values() { return reinterpret_cast<Value*>(this + 1); }
    Value const* values() const { return reinterpret_cast<Value const*>(this + 1); }
};
static_assert(sizeof(Inline) % alignof(Value) == 0);

/// A tuple, struct, variant or closure of `count` values, each unit; null
/// when refused (`failed` holds the size).
Inline* new_inline(Tag tag, void const* owner, std::size_t count, std::size_t& failed);

/// `Some`, `Ok`, `Err`.
struct Boxed : Object {
    Value value;
};

enum class RangeKind : uint8_t { HalfOpen, Inclusive, From, To, ToInclusive, Full };

struct Range : Object {
    Value start;
    Value end;
    RangeKind kind() const { return static_cast<RangeKind>(count); }
};

// --- Object (String keys in insertion order) ---------------------------------

struct Entry {
    char* key = nullptr;
    uint32_t key_size = 0;
    uint32_t hash = 0;
    Value value;

    std::string_view key_view() const { return { key, key_size }; }
};

struct Map : Object {
    Entry* entries = nullptr;
    uint32_t size = 0;
    uint32_t capacity = 0;
    /// Open-addressed slots holding entry index + 1; none for small maps.
    uint32_t* index = nullptr;
    uint32_t index_capacity = 0;
};

Map* new_map(std::size_t& failed);
/// The entry for `key`, or null.
Entry* find(Map& map, std::string_view key);
Entry const* find(Map const& map, std::string_view key);
/// Sets `key` to `value`; the old value goes to `old` when there was one.
/// False (nothing changed) when refused.
bool try_insert(Map& map, std::string_view key, Value value, Value* old, bool& replaced, std::size_t& failed);
/// Removes `key`; its value goes to `removed`. False when absent.
bool remove(Map& map, std::string_view key, Value& removed);

uint32_t hash_key(std::string_view key);

// --- Native objects ------------------------------------------------------------

/// How the objects of one payload type are moved in, copied and destroyed.
struct NativeOps {
    std::size_t size;
    void (*relocate)(void* from, void* to);
    /// Null when the payload cannot be copied.
    void (*copy)(void const* from, void* to);
    void (*destroy)(void* payload);
};

template<typename T> inline constexpr NativeOps NATIVE_OPS {
    sizeof(T),
    [](void* from, void* to) { new (to) T(std::move(*static_cast<T*>(from))); },
    std::is_copy_constructible_v<T> ? +[](void const* from, void* to) {
        if constexpr (std::is_copy_constructible_v<T>)
            new (to) T(*static_cast<T const*>(from));
    }
                                    : nullptr,
    [](void* payload) { static_cast<T*>(payload)->~T(); },
};

/// A native object: the header, the type and the payload after it. It is
/// charged as a 24-byte header (reference count, borrow state, type, type
/// hash) plus the payload rounded up to 8, whatever the header's layout.
struct Native : Object {
    TypeDesc const* desc = nullptr;
    NativeOps const* ops = nullptr;
    std::size_t charged = 0;
    void* payload() { return this + 1; }
    void const* payload() const { return this + 1; }
};
static_assert(sizeof(Native) % 8 == 0);

inline constexpr std::size_t NATIVE_HEADER = 24;

/// What an object of `payload` bytes is charged.
constexpr std::size_t native_charge(std::size_t payload)
{
    return NATIVE_HEADER + (payload + 7) / 8 * 8;
}

/// A native object holding `payload` moved in (the source is left moved
/// from), or null when refused; `failed` holds the refused charge.
Native* new_native(TypeDesc const& desc, NativeOps const& ops, void* payload, std::size_t& failed);
/// A new object holding a copy of `from`'s payload; null when refused or
/// when the type cannot be copied (`failed` 0 then).
Native* copy_native(Native const& from, std::size_t& failed);

// --- Borrows ---------------------------------------------------------------------

inline bool can_read(Object const& o)
{
    return o.borrow >= 0;
}
inline bool can_write(Object const& o)
{
    return o.borrow == 0;
}

/// An exclusive borrow for a guard's lifetime.
class WriteBorrow {
public:
    explicit WriteBorrow(Object* o)
        : m_object(o && can_write(*o) ? o : nullptr)
    {
        if (m_object)
            m_object->borrow = EXCLUSIVE;
    }
    ~WriteBorrow()
    {
        if (m_object)
            m_object->borrow = 0;
    }
    WriteBorrow(WriteBorrow&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    WriteBorrow(WriteBorrow const&) = delete;
    WriteBorrow& operator=(WriteBorrow const&) = delete;
    bool ok() const { return m_object != nullptr; }

private:
    Object* m_object;
};

/// Empties a shared value in place, for every reference to it, and marks it
/// taken: what `drop` does. Later uses meet "was moved". The caller checks
/// `can_write` first.
void empty(Object& o);

/// The access error for an object that cannot be borrowed as asked.
VmError access_error(Object const& object, std::string_view type_name);

} // namespace rune::heap
