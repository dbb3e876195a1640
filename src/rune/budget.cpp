/*
 * Holds each thread's budget state, which starts unlimited and unscoped.
 */
#include "rune/budget.hpp"

namespace rune::budget::detail {

constinit thread_local uint64_t t_left = UNLIMITED;
constinit thread_local bool t_scoped = false;

} // namespace rune::budget::detail
