#pragma once

// The thread's instruction budget: one step per evaluated expression, loop
// iteration and call. A call that meets an empty budget ends with the budget
// error. With no scope the budget is unlimited.

#include <cstdint>

namespace rune::budget {

inline constexpr uint64_t UNLIMITED = UINT64_MAX;

namespace detail {
    extern constinit thread_local uint64_t t_left;
    extern constinit thread_local bool t_scoped;
}

/// Sets the calling thread's budget to `steps` for its lifetime and restores
/// the one before it at the end.
class Scope {
public:
    explicit Scope(uint64_t steps)
        : m_saved(detail::t_left)
        , m_saved_scoped(detail::t_scoped)
    {
        detail::t_left = steps;
        detail::t_scoped = true;
    }
    ~Scope()
    {
        detail::t_left = m_saved;
        detail::t_scoped = m_saved_scoped;
    }
    Scope(Scope const&) = delete;
    Scope& operator=(Scope const&) = delete;

private:
    uint64_t m_saved;
    bool m_saved_scoped;
};

/// Steps left; `UNLIMITED` with no scope.
inline uint64_t left()
{
    return detail::t_scoped ? detail::t_left : UNLIMITED;
}

/// Takes one step; false when none is left. Without a scope the count starts
/// at 2^64 - 1, which no run reaches.
inline bool step()
{
    uint64_t& left = detail::t_left;
    if (left == 0) [[unlikely]]
        return false;
    --left;
    return true;
}

} // namespace rune::budget
