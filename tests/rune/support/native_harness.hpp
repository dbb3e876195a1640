#pragma once

// Calling a native function the way the interpreter does, without one: a
// stack of given values, the first argument's position, the count, and an
// output slot or a discard; then the slot and the allowance are read back.

#include "rune/context.hpp"
#include "rune/memory.hpp"
#include "rune/native.hpp"

#include <optional>
#include <vector>

namespace rune::testkit {

class NativeHarness {
public:
    explicit NativeHarness(std::vector<Value> stack = {})
        : m_stack(std::move(stack))
    {
    }

    /// Runs `fn` with `argc` arguments from `first`; the result goes to
    /// slot `out`, or is discarded when `out` is empty.
    Status call(NativeHandler const& fn, StackAddr first, std::size_t argc, std::optional<StackAddr> out);
    Status call(NativeFn fn, StackAddr first, std::size_t argc, std::optional<StackAddr> out)
    {
        return call(NativeHandler(fn), first, argc, out);
    }

    std::vector<Value>& stack() { return m_stack; }
    Value const& slot(StackAddr at) const { return m_stack.at(at); }
    static std::size_t allowance() { return memory::left(); }
    static uint64_t allocations() { return memory::allocations(); }

private:
    std::vector<Value> m_stack;
};

} // namespace rune::testkit
