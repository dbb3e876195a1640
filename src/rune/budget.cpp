#include "rune/budget.hpp"

namespace rune::budget::detail {

thread_local uint64_t t_left = UNLIMITED;
thread_local bool t_scoped = false;

} // namespace rune::budget::detail
