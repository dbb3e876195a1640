#pragma once

// What the standard modules share: a std function is a body over its
// arguments (the receiver first) that sets its result, wrapped into a raw
// native function that checks the count and stores or discards the result.
// Argument errors carry the argument's position.

#include "rune/context.hpp"
#include "rune/heap.hpp"
#include "rune/native.hpp"
#include "rune/vm/interpreter.hpp"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace rune::stdlib {

using Body = Status (*)(NativeCall& cx, std::span<Value> args, Value& result);

/// A raw function taking exactly `arity` arguments.
NativeFunction fixed(std::size_t arity, Body body);

/// Registers `body` as the method `name` of `receivers`, also reachable by
/// path under `type`. Registration of our own names cannot clash, so a
/// refusal is a fault of this library and stops the build of the context.
void method(Module& module, std::initializer_list<Tag> receivers, ItemPath const& type, std::string_view name,
    std::size_t arity, Body body);
/// Registers a function reachable by path only (`String::new`).
void function(Module& module, ItemPath const& type, std::string_view name, std::size_t arity, Body body);

VmError mismatch(std::size_t index, std::string_view expected, Value const& found);

Result<int64_t, VmError> i64_arg(std::span<Value const> args, std::size_t i);
Result<uint64_t, VmError> u64_arg(std::span<Value const> args, std::size_t i);
Result<double, VmError> f64_arg(std::span<Value const> args, std::size_t i);
Result<char32_t, VmError> char_arg(std::span<Value const> args, std::size_t i);
Result<bool, VmError> bool_arg(std::span<Value const> args, std::size_t i);
/// A non-negative i64 or a u64.
Result<uint64_t, VmError> count_arg(std::span<Value const> args, std::size_t i);
Result<Borrowed<std::string_view>, VmError> text_arg(std::span<Value const> args, std::size_t i);

/// The heap object of a value of `tag` that may be read (or, `write` set,
/// changed); the mismatch or access error otherwise.
template<typename T>
Result<T*, VmError> object_arg(std::span<Value const> args, std::size_t i, Tag tag, std::string_view type, bool write)
{
    Value const& v = args[i];
    if (v.tag() != tag)
        return fail(mismatch(i, type, v));
    heap::Object* o = v.raw_object();
    if (write ? !heap::can_write(*o) : !heap::can_read(*o))
        return fail(err::bad_argument(i, heap::access_error(*o, type)));
    return static_cast<T*>(o);
}

/// Sets `result` to what was made, or passes the refusal on.
inline Status made(Result<Value, VmError> value, Value& result)
{
    if (!value)
        return fail(std::move(value).error());
    result = std::move(*value);
    return {};
}

/// A new String of `text`, charged.
inline Status text(std::string_view text, Value& result)
{
    return made(Value::string(text), result);
}

/// Appends to a Vec, charged.
inline Status push_to(heap::Vec& v, Value item)
{
    std::size_t failed = 0;
    if (!heap::try_push(v, std::move(item), failed))
        return fail(heap::memory_error(failed));
    return {};
}

/// Unicode's White_Space.
constexpr bool white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == ' ' || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
        || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

/// -1, 0 or 1 by the interpreter's order; NaN is "illegal float comparison".
Result<int, VmError> total_order(NativeCall& cx, Value const& a, Value const& b);
/// `==` of the interpreter.
Result<bool, VmError> equal(NativeCall& cx, Value const& a, Value const& b);
Value ordering_of(int order);

/// `value` displayed as `${}` does, appended to `into`.
Status display(NativeCall& cx, Value const& value, heap::Buffer& into);

/// The panic for a text the script supplied.
VmError script_panic(std::string_view text);

/// `len` and `is_empty` of any sized receiver, by path.
Status length(NativeCall& cx, std::span<Value> args, Value& result);
Status is_empty(NativeCall& cx, std::span<Value> args, Value& result);

/// `std::i64::parse` and `std::f64::parse`, also `s.parse_int()`.
Status parse_i64(NativeCall& cx, std::span<Value> args, Value& result);
Status parse_f64(NativeCall& cx, std::span<Value> args, Value& result);

void install_numbers(Module& module);
void install_text(Module& module);
void install_collections(Module& module);
void install_variants(Module& module);

} // namespace rune::stdlib
