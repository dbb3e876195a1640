#pragma once

// The thread's memory allowance. Every heap allocation the interpreter makes
// while running goes through here: the requested size is charged before the
// allocation happens, a charge larger than what is left is refused and
// changes nothing, and a free gives the size back. With no scope active the
// allowance is unlimited. Compiling is not charged.

#include <cstddef>
#include <cstdint>

namespace rune::memory {

inline constexpr std::size_t UNLIMITED = SIZE_MAX;

namespace detail {
    extern constinit thread_local std::size_t t_left;
    extern constinit thread_local uint64_t t_allocations;
    extern constinit thread_local uint64_t t_refusals;
}

/// Sets the calling thread's allowance for its lifetime and restores the one
/// before it at the end.
class Scope {
public:
    explicit Scope(std::size_t allowance)
        : m_saved(detail::t_left)
    {
        detail::t_left = allowance;
    }
    ~Scope() { detail::t_left = m_saved; }
    Scope(Scope const&) = delete;
    Scope& operator=(Scope const&) = delete;

private:
    std::size_t m_saved;
};

/// What remains of the allowance; `UNLIMITED` with no scope.
inline std::size_t left()
{
    return detail::t_left;
}

/// The thread's count of interpreter allocations made so far.
inline uint64_t allocations()
{
    return detail::t_allocations;
}

/// The thread's count of charges refused so far. A native function whose
/// failure follows a refusal failed for want of memory, whatever its text
/// says.
inline uint64_t refusals()
{
    return detail::t_refusals;
}

/// Takes `bytes` from the allowance; false, and nothing taken, when less is
/// left.
inline bool charge(std::size_t bytes)
{
    std::size_t& left = detail::t_left;
    if (left == UNLIMITED)
        return true;
    if (bytes > left) {
        ++detail::t_refusals;
        return false;
    }
    left -= bytes;
    return true;
}

/// Gives `bytes` back, saturating: memory taken before a scope began and
/// freed inside it cannot overflow the count.
inline void refund(std::size_t bytes)
{
    std::size_t& left = detail::t_left;
    left = bytes > UNLIMITED - left ? UNLIMITED : left + bytes;
}

/// Charges and allocates `bytes` (aligned for any value); null when the
/// charge is refused or the system has no memory, with nothing charged.
void* allocate(std::size_t bytes);
/// Allocates `bytes` and charges `charged` for them: an object whose cost
/// to scripts is fixed apart from its layout.
void* allocate_charged(std::size_t bytes, std::size_t charged);
/// Frees what `allocate_charged` gave and refunds its charge.
void release_charged(void* pointer, std::size_t charged);
/// Frees what `allocate` gave and refunds its size.
void release(void* pointer, std::size_t bytes);

/// `count * size`, or false when it does not fit in a size.
inline bool multiply(std::size_t count, std::size_t size, std::size_t& out)
{
    return !__builtin_mul_overflow(count, size, &out);
}

} // namespace rune::memory
