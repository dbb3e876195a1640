/*
 * Forwards lookups and calls to an `Interpreter` built on the same unit, and keeps the runtime and
 * the unit alive alongside it.
 */
#include "rune/vm.hpp"

#include "rune/unit.hpp"
#include "rune/vm/interpreter.hpp"

namespace rune {

Vm::Vm(std::shared_ptr<RuntimeContext const> runtime, std::shared_ptr<Unit const> unit)
    : m_runtime(std::move(runtime))
    , m_unit(std::move(unit))
    , m_interpreter(std::make_unique<Interpreter>(m_unit))
{
    // A bare pointer: `m_runtime` owns the context and is declared before `m_interpreter`, so it
    // is destroyed after it.
    m_interpreter->m_runtime = m_runtime.get();
}

Vm::~Vm() = default;

std::optional<Value> Vm::lookup_function(std::string_view name) const
{
    FnInfo const* fn = m_unit ? m_unit->function(name) : nullptr;
    if (!fn)
        return std::nullopt;
    return Value::function(fn);
}

Result<Value, VmError> Vm::call(Value const& fn, std::span<Value> args)
{
    return m_interpreter->call(fn, args);
}

void Vm::set_depth_limit(std::size_t limit)
{
    m_interpreter->depth_limit = limit;
}

std::size_t Vm::depth_limit() const
{
    return m_interpreter->depth_limit;
}

} // namespace rune
