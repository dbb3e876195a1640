/*
 * Carries out the parts of a native call that are not inlined, and words the errors such calls end
 * with. `NativeCall` reaches arguments through a checked window of the stack and either moves them
 * out or calls back into the interpreter, while `Output` supplies the refusal when a result has no
 * slot. The `adapter` and `detail` helpers build their messages from the `err` functions, so one
 * failure reads the same wherever it arises.
 */
#include "rune/native.hpp"

#include "rune/adapter.hpp"

#include "rune/heap.hpp"
#include "rune/memory.hpp"
#include "rune/vm/interpreter.hpp"

namespace rune {

VmError Output::refused() const
{
    return err::stack_slot(m_slot);
}

Status Output::refuse() const
{
    return fail(refused());
}

Result<std::span<Value>, VmError> NativeCall::outside(StackAddr first, std::size_t n)
{
    return fail(err::stack_window(first, n));
}

Result<TakenArgs, VmError> NativeCall::take(StackAddr first, std::size_t n) const
{
    auto w = window(first, n);
    if (!w)
        return fail(std::move(w).error());
    std::vector<Value> values;
    // Reached once the window is accepted, so `n` is at most the stack's size and a wild count
    // cannot ask for a huge buffer.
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

Status NativeCall::write(Value const& sink, std::string_view text) const
{
    if (sink.tag() != Tag::String)
        return fail(err::expected("String", user_text(sink.type_name())));
    // The sink is const only as a handle; the buffer it points to is what grows.
    heap::Buffer& into = *sink.as<heap::Buffer>();
    if (!heap::can_write(into))
        return fail(heap::access_error(into, "String"));
    std::size_t failed = 0;
    if (!heap::try_append(into, text, failed))
        return fail(heap::memory_error(failed));
    return {};
}

VmError NativeCall::err_alloc(std::size_t size)
{
    return err::alloc(size, 8);
}

namespace adapter {

    VmError mismatch(std::size_t index, std::string_view expected, Value const& found)
    {
        return err::bad_argument(index, err::expected(expected, user_text(found.type_name())));
    }

    VmError too_large(std::size_t index, uint64_t value)
    {
        // For 9223372036854775808, one above the largest i64, at index 0, the inner text is
        // "9223372036854775808 is out of range for `i64`" and "(argument #0)" is appended to it.
        return err::bad_argument(index, err::out_of_range(std::to_string(value), "i64"));
    }

} // namespace adapter

namespace detail {

    VmError native_mismatch(Value const& v, TypeDesc const& type)
    {
        return err::expected(type.full_name(), user_text(v.type_name()));
    }

    VmError native_access(heap::Native const& n)
    {
        return heap::access_error(n, n.desc->full_name());
    }

} // namespace detail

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
        // The inner kind is kept, so code that tests the kind sees the same failure with or
        // without the position.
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
        return VmError(VmErrorKind::Memory,
            "out of memory: " + std::to_string(size) + " bytes (aligned to " + std::to_string(align)
                + ") could not be allocated");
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

    VmError failed(std::string_view text, uint64_t refusals_before)
    {
        // A reading of 4 at the start and 5 now means a charge was refused in between, even if the
        // function carried on for a while. The counter is per thread, so both readings must come
        // from the same one.
        if (memory::refusals() != refusals_before)
            return VmError(VmErrorKind::Memory, std::string(text));
        return panic(text);
    }

} // namespace err

} // namespace rune
