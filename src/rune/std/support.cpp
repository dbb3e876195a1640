/*
 * Adapts plain bodies into the native functions a module stores, and gives those bodies typed
 * access to their arguments and to the running interpreter. A call enters the lambda built by
 * `fixed`, which checks the count, opens a window on the stack arguments, runs the body and puts
 * its result into the output; a failure before that point returns early with nothing put. The
 * argument readers turn a value of the wrong type into an error carrying its index. Comparison and
 * display go through the interpreter, whose pending error is moved out into the returned failure.
 */
#include "rune/std/support.hpp"

#include "rune/vm/interpreter.hpp"

#include <cstdlib>

namespace rune::stdlib {

NativeFunction fixed(std::size_t arity, Body body)
{
    // Captures `arity` and `body` by value, so the function stays usable after `fixed` returns.
    // The count is checked before the body runs, which is why a body may index `args` up to `arity
    // - 1` without testing the size.
    return [arity, body](NativeCall& cx, StackAddr first, std::size_t argc, Output out) -> Status {
        if (argc != arity)
            return fail(err::argument_count(argc, arity));
        auto args = cx.window(first, argc);
        if (!args)
            return fail(std::move(args).error());
        Value result;
        if (Status done = body(cx, *args, result); !done)
            return done;
        return out.put(cx, std::move(result));
    };
}

void method(Module& module, std::initializer_list<Tag> receivers, ItemPath const& type, std::string_view name,
    std::size_t arity, Body body)
{
    std::span<Tag const> const tags(receivers.begin(), receivers.size());
    if (!module.method(tags, type, name, fixed(arity, body)))
        std::abort();
}

void function(Module& module, ItemPath const& type, std::string_view name, std::size_t arity, Body body)
{
    if (!module.method({}, type, name, fixed(arity, body)))
        std::abort();
}

VmError mismatch(std::size_t index, std::string_view expected, Value const& found)
{
    return err::bad_argument(index, err::expected(expected, user_text(found.type_name())));
}

Result<int64_t, VmError> i64_arg(std::span<Value const> args, std::size_t i)
{
    if (auto v = args[i].as_i64())
        return *v;
    return fail(mismatch(i, "i64", args[i]));
}

Result<uint64_t, VmError> u64_arg(std::span<Value const> args, std::size_t i)
{
    if (auto v = args[i].as_u64())
        return *v;
    return fail(mismatch(i, "u64", args[i]));
}

Result<double, VmError> f64_arg(std::span<Value const> args, std::size_t i)
{
    if (auto v = args[i].as_f64())
        return *v;
    return fail(mismatch(i, "f64", args[i]));
}

Result<char32_t, VmError> char_arg(std::span<Value const> args, std::size_t i)
{
    if (auto v = args[i].as_char())
        return *v;
    return fail(mismatch(i, "char", args[i]));
}

Result<bool, VmError> bool_arg(std::span<Value const> args, std::size_t i)
{
    if (auto v = args[i].as_bool())
        return *v;
    return fail(mismatch(i, "bool", args[i]));
}

// Takes either integer kind: a u64 passes as it is, an i64 only when it is not negative. So 3
// gives 3, while -1 gives an out-of-range error instead of wrapping to a huge count in the cast.
Result<uint64_t, VmError> count_arg(std::span<Value const> args, std::size_t i)
{
    if (auto v = args[i].as_u64())
        return *v;
    if (auto v = args[i].as_i64()) {
        if (*v < 0)
            return fail(err::bad_argument(i, err::out_of_range(std::to_string(*v), "u64")));
        return static_cast<uint64_t>(*v);
    }
    return fail(mismatch(i, "u64", args[i]));
}

Result<Borrowed<std::string_view>, VmError> text_arg(std::span<Value const> args, std::size_t i)
{
    auto view = args[i].string_view();
    if (!view)
        return fail(err::bad_argument(i, std::move(view).error()));
    return view;
}

namespace {

    Result<Interpreter*, VmError> interpreter_of(NativeCall& cx)
    {
        if (Interpreter* vm = cx.interpreter())
            return vm;
        return fail(VmError(VmErrorKind::Unsupported, "this function runs only inside a script's call"));
    }

    // Precondition: a call on `vm` has just returned Flow::Error, so `m_error` holds a value; it
    // is dereferenced without a test. The reset keeps a stale error from staying behind on the
    // interpreter once the caller has it.
    VmError taken(Interpreter& vm)
    {
        VmError e = std::move(*vm.m_error);
        vm.m_error.reset();
        return e;
    }

} // namespace

Result<int, VmError> total_order(NativeCall& cx, Value const& a, Value const& b)
{
    auto vm = interpreter_of(cx);
    if (!vm)
        return fail(std::move(vm).error());
    int order = 0;
    bool unordered = false;
    if ((*vm)->order(a, b, order, unordered) == Flow::Error)
        return fail(taken(**vm));
    // An incomparable pair arrives through this flag and not through Flow::Error, so it needs its
    // own test before `order` is used.
    if (unordered)
        return fail(VmError(VmErrorKind::Unsupported, "illegal float comparison"));
    return order;
}

Result<bool, VmError> equal(NativeCall& cx, Value const& a, Value const& b)
{
    auto vm = interpreter_of(cx);
    if (!vm)
        return fail(std::move(vm).error());
    bool same = false;
    if ((*vm)->equal(a, b, same) == Flow::Error)
        return fail(taken(**vm));
    return same;
}

Value ordering_of(int order)
{
    return Value::ordering(order < 0 ? Ordering::Less : order > 0 ? Ordering::Greater : Ordering::Equal);
}

Status display(NativeCall& cx, Value const& value, heap::Buffer& into)
{
    auto vm = interpreter_of(cx);
    if (!vm)
        return fail(std::move(vm).error());
    if ((*vm)->display(value, into) == Flow::Error)
        return fail(taken(**vm));
    return {};
}

VmError script_panic(std::string_view text)
{
    return err::panic(user_text(text));
}

} // namespace rune::stdlib
