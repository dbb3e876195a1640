// Option and Result.

#include "rune/std/support.hpp"

namespace rune::stdlib {

namespace {

    ItemPath const OPTION { "std", "option", "Option" };
    ItemPath const RESULT { "std", "result", "Result" };

    /// The value inside a `Some`, `Ok` or `Err`, read under a borrow.
    Result<Value, VmError> inside(std::span<Value const> args, std::size_t i)
    {
        // The caller must have seen a Some, Ok or Err tag first, since the object is dereferenced
        // without a check. The value is copied out of the box, so moving the returned one leaves
        // the box as it was.
        Value const& v = args[i];
        if (!heap::can_read(*v.raw_object()))
            return fail(err::bad_argument(i, heap::access_error(*v.raw_object(), user_text(v.type_name()))));
        return v.as<heap::Boxed>()->value;
    }

    Result<bool, VmError> is_option(std::span<Value const> args)
    {
        // There are three outcomes: true for Some, false for None, and an error for a value of
        // another type or a Some that cannot be read. False is a valid answer, so callers test the
        // Result first and its bool second.
        Tag const t = args[0].tag();
        if (t == Tag::Some && !heap::can_read(*args[0].raw_object()))
            return fail(err::bad_argument(0, heap::access_error(*args[0].raw_object(), "Option")));
        if (t == Tag::Some || t == Tag::None)
            return t == Tag::Some;
        return fail(mismatch(0, "Option", args[0]));
    }

    Result<bool, VmError> is_result(std::span<Value const> args)
    {
        Tag const t = args[0].tag();
        // Unlike None, the bad variant here has an object of its own, so both tags need the access
        // check before the tag is reported.
        if ((t == Tag::Ok || t == Tag::Err) && !heap::can_read(*args[0].raw_object()))
            return fail(err::bad_argument(0, heap::access_error(*args[0].raw_object(), "Result")));
        if (t == Tag::Ok || t == Tag::Err)
            return t == Tag::Ok;
        return fail(mismatch(0, "Result", args[0]));
    }

    using Test = Result<bool, VmError> (*)(std::span<Value const>);

    template<Test test, bool want> Status is(NativeCall&, std::span<Value> args, Value& result)
    {
        auto good = test(args);
        if (!good)
            return fail(std::move(good).error());
        // `want` picks which variant answers true: for `is_none` on a None, `*good` is false and
        // `want` is false, so the result is true.
        result = Value::boolean(*good == want);
        return {};
    }

    /// The good value of an Option or Result, or what `otherwise` gives.
    template<Test test, typename Otherwise> Status good_or(std::span<Value> args, Value& result, Otherwise&& otherwise)
    {
        auto good = test(args);
        if (!good)
            return fail(std::move(good).error());
        // `otherwise` runs just for None or Err and takes over completely: it must set `result` or
        // return a failure itself.
        if (!*good)
            return otherwise();
        auto v = inside(args, 0);
        if (!v)
            return fail(std::move(v).error());
        result = std::move(*v);
        return {};
    }

    // `bad` is a template argument, so each use with its own word becomes a plain function that
    // can be registered without captured state.
    template<Test test, char const* bad> Status unwrap(NativeCall&, std::span<Value> args, Value& result)
    {
        return good_or<test>(
            args, result, [] { return Status(fail(err::panic(std::string("`unwrap` found `") + bad + "`"))); });
    }
    // Named arrays are needed because a string literal cannot be a template argument.
    constexpr char NONE[] = "None";
    constexpr char ERR[] = "Err";

    template<Test test> Status expect(NativeCall&, std::span<Value> args, Value& result)
    {
        return good_or<test>(args, result, [&]() -> Status {
            // The message is read when the value turns out bad, so an unsuitable second argument
            // goes unreported on a Some or Ok.
            auto text = text_arg(args, 1);
            if (!text)
                return fail(std::move(text).error());
            return fail(script_panic(**text));
        });
    }

    template<Test test> Status unwrap_or(NativeCall&, std::span<Value> args, Value& result)
    {
        return good_or<test>(args, result, [&]() -> Status {
            // The fallback was computed before the call; it is moved out of the argument slot, and
            // dropped with the arguments when the value was good.
            result = std::move(args[1]);
            return {};
        });
    }

    template<Test test> Status unwrap_or_else(NativeCall& cx, std::span<Value> args, Value& result)
    {
        // The function is held by a copy of its own for the length of the call.
        Value const f = args[1];
        return good_or<test>(args, result, [&]() -> Status {
            // A Result's fallback is given the error.
            std::vector<Value> call_args;
            // For None the list stays empty and `f` is called with no arguments; for Err it gets
            // exactly one.
            if (args[0].tag() == Tag::Err) {
                auto e = inside(args, 0);
                if (!e)
                    return fail(std::move(e).error());
                call_args.push_back(std::move(*e));
            }
            return made(cx.call(f, call_args), result);
        });
    }

    /// `map`: the good value through `f`, wrapped again; `and_then`: not
    /// wrapped again.
    template<Test test, bool wrap> Status map(NativeCall& cx, std::span<Value> args, Value& result)
    {
        auto good = test(args);
        if (!good)
            return fail(std::move(good).error());
        // None or Err passes through as the same value and `f` is not called.
        if (!*good) {
            result = args[0];
            return {};
        }
        auto v = inside(args, 0);
        if (!v)
            return fail(std::move(v).error());
        Value call_args[] = { std::move(*v) };
        auto mapped = cx.call(args[1], call_args);
        if (!mapped)
            return fail(std::move(mapped).error());
        // For `and_then` the returned value becomes the result as it is, with no test of its tag.
        if (!wrap) {
            result = std::move(*mapped);
            return {};
        }
        // `args[0]` was not moved from, so its tag still tells the type. The test let through Some
        // or Ok, so anything but Some is Ok here.
        return made(
            args[0].tag() == Tag::Some ? Value::some(std::move(*mapped)) : Value::ok(std::move(*mapped)), result);
    }

    Status ok_or(NativeCall&, std::span<Value> args, Value& result)
    {
        auto good = is_option(args);
        if (!good)
            return fail(std::move(good).error());
        // Some(v) becomes Ok(v), and None becomes Err holding the second argument.
        if (!*good)
            return made(Value::err(std::move(args[1])), result);
        auto v = inside(args, 0);
        if (!v)
            return fail(std::move(v).error());
        return made(Value::ok(std::move(*v)), result);
    }

    /// `take` of an Option that is not in a place of its own (a call's
    /// result, `Option::take(x)`): the compiler handles `place.take()`.
    /// Other holders of the same Some cannot be given `None`, so they meet
    /// "was moved" instead of a value that is still there.
    Status take(NativeCall&, std::span<Value> args, Value& result)
    {
        auto good = is_option(args);
        if (!good)
            return fail(std::move(good).error());
        if (!*good) {
            result = Value::none();
            return {};
        }
        heap::Object& some = *args[0].raw_object();
        // Write access is required, where the other methods ask for read access, because the
        // object may be emptied below. None returned earlier and needs no access.
        if (!heap::can_write(some))
            return fail(err::bad_argument(0, heap::access_error(some, "Option")));
        // With a single reference nobody else can see the Some, so it is handed over whole, with
        // no new object.
        if (some.refs == 1) {
            result = std::move(args[0]);
            return {};
        }
        // The replacement is built before the old object is emptied: if building it fails, the
        // original still has its value. Emptying first would lose the value for good. The local
        // name hides the function `made` in this scope.
        auto made = Value::some(args[0].as<heap::Boxed>()->value);
        if (!made)
            return fail(std::move(made).error());
        heap::empty(some);
        result = std::move(*made);
        return {};
    }

    Status ok(NativeCall&, std::span<Value> args, Value& result)
    {
        auto good = is_result(args);
        if (!good)
            return fail(std::move(good).error());
        // The error inside an Err is dropped; the caller sees just None.
        if (!*good) {
            result = Value::none();
            return {};
        }
        auto v = inside(args, 0);
        if (!v)
            return fail(std::move(v).error());
        return made(Value::some(std::move(*v)), result);
    }

} // namespace

void install_variants(Module& m)
{
    // The number after each name counts the receiver: `unwrap` reads `args[0]` and has 1, `expect`
    // also reads `args[1]` and has 2. The handlers index `args` without looking at its size, so
    // keep the number in step with what they read.
    std::initializer_list<Tag> const option = { Tag::Some, Tag::None };
    method(m, option, OPTION, "is_some", 1, is<is_option, true>);
    method(m, option, OPTION, "is_none", 1, is<is_option, false>);
    method(m, option, OPTION, "unwrap", 1, unwrap<is_option, NONE>);
    method(m, option, OPTION, "expect", 2, expect<is_option>);
    method(m, option, OPTION, "unwrap_or", 2, unwrap_or<is_option>);
    method(m, option, OPTION, "unwrap_or_else", 2, unwrap_or_else<is_option>);
    method(m, option, OPTION, "map", 2, map<is_option, true>);
    // Shares its code with `map`; the false argument leaves out the second wrapping.
    method(m, option, OPTION, "and_then", 2, map<is_option, false>);
    method(m, option, OPTION, "ok_or", 2, ok_or);
    method(m, option, OPTION, "take", 1, take);

    std::initializer_list<Tag> const result = { Tag::Ok, Tag::Err };
    method(m, result, RESULT, "is_ok", 1, is<is_result, true>);
    method(m, result, RESULT, "is_err", 1, is<is_result, false>);
    method(m, result, RESULT, "ok", 1, ok);
    method(m, result, RESULT, "unwrap", 1, unwrap<is_result, ERR>);
    method(m, result, RESULT, "expect", 2, expect<is_result>);
    method(m, result, RESULT, "unwrap_or", 2, unwrap_or<is_result>);
    method(m, result, RESULT, "unwrap_or_else", 2, unwrap_or_else<is_result>);
    method(m, result, RESULT, "map", 2, map<is_result, true>);
    method(m, result, RESULT, "and_then", 2, map<is_result, false>);
}

} // namespace rune::stdlib
