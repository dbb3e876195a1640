#pragma once

// The raw interface of native functions: a handler sees a window of the
// value stack holding its arguments and writes its result into an output
// slot (or is told to discard it). Everything it makes is charged to the
// thread's allowance; callbacks run on the same interpreter under the same
// budget and allowance.

#include "rune/heap.hpp"
#include "rune/identity.hpp"
#include "rune/status.hpp"
#include "rune/value.hpp"
#include "rune/vm_error.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace rune {

class Interpreter;
class NativeCall;

/// A position on the value stack a native call sees.
using StackAddr = std::size_t;

/// Where a native call's result goes.
class Output {
public:
    static Output discard() { return Output(true, 0); }
    static Output at(StackAddr slot) { return Output(false, slot); }

    bool is_discard() const { return m_discard; }
    /// The result's slot; the stack-slot error when it lies outside the
    /// stack (or the result is discarded). Storing there releases the old
    /// value.
    Result<Value*, VmError> slot(NativeCall& cx) const;
    /// Stores `v` as the result, or drops it when the result is discarded;
    /// the stack-slot error when the slot lies outside the stack.
    Status put(NativeCall& cx, Value v) const;

private:
    VmError refused() const;
    /// `put`'s refusal, out of line so that what every call inlines stays
    /// small.
    Status refuse() const;
    Output(bool discard, StackAddr slot)
        : m_discard(discard)
        , m_slot(slot)
    {
    }
    bool m_discard;
    StackAddr m_slot;
};

using NativeFn = Status (*)(NativeCall& cx, StackAddr first, std::size_t argc, Output out);
using NativeFunction = std::function<Status(NativeCall&, StackAddr, std::size_t, Output)>;

/// A native function as modules and compiled units hold it: shared, so
/// copies of a module call the same handler.
class NativeHandler {
public:
    explicit NativeHandler(NativeFn fn)
        : m_raw(fn)
    {
    }
    explicit NativeHandler(NativeFunction fn)
        : m_fn(std::move(fn))
    {
    }
    Status operator()(NativeCall& cx, StackAddr first, std::size_t argc, Output out) const
    {
        return m_raw ? m_raw(cx, first, argc, out) : m_fn(cx, first, argc, out);
    }

private:
    NativeFn m_raw = nullptr;
    NativeFunction m_fn;
};

/// Arguments moved out of the stack by `NativeCall::take`; released when
/// this ends, whatever the handler's outcome.
class TakenArgs {
public:
    explicit TakenArgs(std::vector<Value> values)
        : m_values(std::move(values))
    {
    }
    std::size_t size() const { return m_values.size(); }
    Value& operator[](std::size_t i) { return m_values[i]; }
    std::span<Value> values() { return m_values; }

private:
    std::vector<Value> m_values;
};

class NativeCall {
public:
    /// A call over `stack`; `vm` runs callbacks (null: callbacks fail).
    explicit NativeCall(std::span<Value> stack, Interpreter* vm = nullptr)
        : m_stack(stack)
        , m_vm(vm)
    {
    }

    std::span<Value> stack() const { return m_stack; }
    /// `n` values from `first`; the stack-window error when they do not
    /// all lie on the stack.
    Result<std::span<Value>, VmError> window(StackAddr first, std::size_t n) const;
    /// Moves `n` values from `first` out, leaving the slots empty.
    Result<TakenArgs, VmError> take(StackAddr first, std::size_t n) const;

    /// Calls a function value back on the same interpreter, under the same
    /// budget and allowance; arguments are moved in.
    Result<Value, VmError> call(Value const& fn, std::span<Value> args);

    /// Appends `text` to the String `sink` (a `DISPLAY` handler's second
    /// argument), charged.
    Status write(Value const& sink, std::string_view text) const;

    /// The interpreter running the call; null in a call made outside one.
    Interpreter* interpreter() const { return m_vm; }

    // Charged makers.
    Result<Value, VmError> string(std::string_view text) const { return Value::string(text); }
    Result<Value, VmError> bytes(std::string_view data) const { return Value::bytes(data); }
    Result<Value, VmError> vec(std::span<Value const> items = {}) const { return Value::vec(items); }
    Result<Value, VmError> tuple(std::span<Value const> items) const { return Value::tuple(items); }
    Result<Value, VmError> object() const { return Value::object(); }
    Result<Value, VmError> some(Value inner) const { return Value::some(std::move(inner)); }
    Value none() const { return Value::none(); }
    Result<Value, VmError> ok(Value inner) const { return Value::ok(std::move(inner)); }
    Result<Value, VmError> err(Value inner) const { return Value::err(std::move(inner)); }
    /// A native object of `type` holding `payload`, charged 24 bytes plus
    /// the payload rounded up to 8. `type` must outlive the object.
    template<typename T> Result<Value, VmError> make_native(TypeDesc const& type, T payload) const
    {
        static_assert(alignof(T) <= 8, "native payloads are aligned to 8 at most");
        std::size_t failed = 0;
        heap::Native* n = heap::new_native(type, heap::NATIVE_OPS<T>, &payload, failed);
        if (!n)
            return fail(err_alloc(failed));
        return Value::adopt(n);
    }

private:
    static VmError err_alloc(std::size_t size);
    /// `window`'s refusal, out of line like `Output::refuse`.
    static Result<std::span<Value>, VmError> outside(StackAddr first, std::size_t n);

    std::span<Value> m_stack;
    Interpreter* m_vm;
};

// Every native call passes here, so these stay inline; only their
// failures are made out of line.
inline Result<Value*, VmError> Output::slot(NativeCall& cx) const
{
    if (m_discard || m_slot >= cx.stack().size())
        return fail(refused());
    return &cx.stack()[m_slot];
}

[[gnu::always_inline]] inline Status Output::put(NativeCall& cx, Value v) const
{
    if (m_discard)
        return {};
    if (m_slot >= cx.stack().size()) [[unlikely]]
        return refuse();
    cx.stack()[m_slot] = std::move(v);
    return {};
}

[[gnu::always_inline]] inline Result<std::span<Value>, VmError> NativeCall::window(StackAddr first, std::size_t n) const
{
    if (first > m_stack.size() || n > m_stack.size() - first) [[unlikely]]
        return outside(first, n);
    return m_stack.subspan(first, n);
}

/// A shared borrow of a native object's payload.
template<typename T> class NativeRef {
public:
    NativeRef(heap::ReadBorrow borrow, T const* payload)
        : m_borrow(std::move(borrow))
        , m_payload(payload)
    {
    }
    T const& operator*() const { return *m_payload; }
    T const* operator->() const { return m_payload; }

private:
    heap::ReadBorrow m_borrow;
    T const* m_payload;
};

/// An exclusive borrow of a native object's payload.
template<typename T> class NativeMut {
public:
    NativeMut(heap::WriteBorrow borrow, T* payload)
        : m_borrow(std::move(borrow))
        , m_payload(payload)
    {
    }
    T& operator*() const { return *m_payload; }
    T* operator->() const { return m_payload; }

private:
    heap::WriteBorrow m_borrow;
    T* m_payload;
};

namespace detail {
    VmError native_mismatch(Value const& v, TypeDesc const& type);
    /// The object of `type` in `v`, or the mismatch. Inline: every variant
    /// test and method of a native type asks it.
    inline Result<heap::Native*, VmError> native_of(Value const& v, TypeDesc const& type)
    {
        if (v.tag() != Tag::Native || v.as<heap::Native>()->desc->hash != type.hash)
            return fail(native_mismatch(v, type));
        return v.as<heap::Native>();
    }
    VmError native_access(heap::Native const& n);
} // namespace detail

template<typename T> Result<NativeRef<T>, VmError> Value::borrow_ref(TypeDesc const& type) const
{
    auto n = detail::native_of(*this, type);
    if (!n)
        return fail(std::move(n).error());
    heap::ReadBorrow borrow(*n);
    if (!borrow.ok())
        return fail(detail::native_access(**n));
    return NativeRef<T>(std::move(borrow), static_cast<T const*>((*n)->payload()));
}

template<typename T> Result<NativeMut<T>, VmError> Value::borrow_mut(TypeDesc const& type) const
{
    auto n = detail::native_of(*this, type);
    if (!n)
        return fail(std::move(n).error());
    heap::WriteBorrow borrow(*n);
    if (!borrow.ok())
        return fail(detail::native_access(**n));
    return NativeMut<T>(std::move(borrow), static_cast<T*>((*n)->payload()));
}

template<typename T> Result<T, VmError> Value::take_native(TypeDesc const& type) const
{
    auto n = detail::native_of(*this, type);
    if (!n)
        return fail(std::move(n).error());
    if (!heap::can_write(**n))
        return fail(detail::native_access(**n));
    T out(std::move(*static_cast<T*>((*n)->payload())));
    (*n)->borrow = heap::TAKEN;
    return out;
}

/// Errors by role, worded the same wherever they arise.
namespace err {
    VmError argument_count(std::size_t given, std::size_t expected);
    /// "expected `{kind}`, found `{found}`".
    VmError expected(std::string_view kind, std::string_view found);
    /// `inner` marked with the argument's position, from 0.
    VmError bad_argument(std::size_t index, VmError inner);
    VmError out_of_range(std::string_view value, std::string_view target);
    VmError access(std::string_view type, bool moved = false);
    VmError alloc(std::size_t size, std::size_t align);
    VmError stack_window(StackAddr first, std::size_t n);
    VmError stack_slot(StackAddr slot);
    /// "Panicked: {text}".
    VmError panic(std::string_view text);
    /// What a native function's failure text ends the call with: the panic
    /// of `text`, unless the thread's allowance refused a charge since
    /// `refusals_before` (a reading of `memory::refusals()` taken as the
    /// function began): then the memory error with `text`, whatever words
    /// it holds.
    VmError failed(std::string_view text, uint64_t refusals_before);
} // namespace err

} // namespace rune
