/*
 * Wraps the harness's stack in a new NativeCall for each call and turns an empty `out` into a
 * discard.
 */
#include "native_harness.hpp"

namespace rune::testkit {

Status NativeHarness::call(NativeHandler const& fn, StackAddr first, std::size_t argc, std::optional<StackAddr> out)
{
    NativeCall cx(m_stack);
    return fn(cx, first, argc, out ? Output::at(*out) : Output::discard());
}

} // namespace rune::testkit
