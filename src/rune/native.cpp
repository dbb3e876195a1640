#include "rune/native.hpp"

#include "rune/heap.hpp"
#include "rune/vm/interpreter.hpp"

namespace rune {

Result<Value*, VmError> Output::slot(NativeCall& cx) const
{
    if (m_discard || m_slot >= cx.stack().size())
        return fail(err::stack_slot(m_slot));
    return &cx.stack()[m_slot];
}

Result<std::span<Value>, VmError> NativeCall::window(StackAddr first, std::size_t n) const
{
    if (first > m_stack.size() || n > m_stack.size() - first)
        return fail(err::stack_window(first, n));
    return m_stack.subspan(first, n);
}

Result<TakenArgs, VmError> NativeCall::take(StackAddr first, std::size_t n) const
{
    auto w = window(first, n);
    if (!w)
        return fail(std::move(w).error());
    std::vector<Value> values;
    values.reserve(n);
    for (Value& v : *w)
        values.push_back(std::exchange(v, Value::empty()));
    return TakenArgs(std::move(values));
}

Result<Value, VmError> NativeCall::call(Value const& fn, std::span<Value> args)
{
    if (!m_vm)
        return fail(VmError(VmErrorKind::Unsupported, "this native call cannot call back into a script"));
    return m_vm->call_back(fn, args);
}

namespace err {

    VmError argument_count(std::size_t given, std::size_t expected)
    {
        return VmError(VmErrorKind::ArgumentCount,
            std::to_string(given) + " arguments given where " + std::to_string(expected) + " were expected");
    }

    VmError expected(std::string_view kind, std::string_view found)
    {
        return VmError(
            VmErrorKind::TypeMismatch, "expected `" + std::string(kind) + "`, found `" + std::string(found) + "`");
    }

    VmError bad_argument(std::size_t index, VmError inner)
    {
        return VmError(inner.kind(), inner.describe() + " (argument #" + std::to_string(index) + ")");
    }

    VmError out_of_range(std::string_view value, std::string_view target)
    {
        return VmError(
            VmErrorKind::OutOfRange, std::string(value) + " is out of range for `" + std::string(target) + "`");
    }

    VmError access(std::string_view type, bool moved)
    {
        return VmError(
            VmErrorKind::Access, "`" + std::string(type) + (moved ? "` was moved" : "` is borrowed for writing"));
    }

    VmError alloc(std::size_t size, std::size_t align)
    {
        (void)align;
        return heap::memory_error(size);
    }

    VmError stack_window(StackAddr first, std::size_t n)
    {
        return VmError(VmErrorKind::Stack,
            "stack window " + std::to_string(first) + "+" + std::to_string(n) + " is outside the stack");
    }

    VmError stack_slot(StackAddr slot)
    {
        return VmError(VmErrorKind::Stack, "stack slot " + std::to_string(slot) + " is outside the stack");
    }

    VmError panic(std::string_view text)
    {
        return VmError(VmErrorKind::Panic, "Panicked: " + std::string(text));
    }

} // namespace err

} // namespace rune
