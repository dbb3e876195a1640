/*
 * Builds a raw native function from a typed C++ callable and the argument kinds a script must
 * pass. At registration `build` reads the parameter types through `Traits` and checks them against
 * the kinds, then returns a closure over both. Each later call of that closure runs `call`, which
 * fills one `Holder` per parameter through `convert`, runs the adapter on what the holders give,
 * and passes its result through `make` to the output. The holders live until `call` returns, so
 * borrowed text stays valid while the adapter runs and while its result is converted.
 */
#pragma once

// Typed native functions: `module.function("read", Arg::Text, adapter)` makes
// the raw function that checks the count, takes the window, converts each
// argument in order (errors marked with its position), calls the adapter
// and turns its result into a value. A failure text becomes the panic error
// with exactly that text, or the memory error with it when an allocation was
// refused during the call, so why a call ended is told by its kind and never
// guessed from its words; a result that cannot be made fails the call.
//
// Included by context.hpp; the kinds and the C++ parameters must agree:
// Text takes `std::string_view` (the String borrowed for the call, no copy),
// Integer `int64_t`, Boolean `bool`, Any and Function `Value`.

#include "rune/memory.hpp"
#include "rune/native.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace rune {

enum class Arg : uint8_t { Text, Integer, Boolean, Any, Function };

namespace adapter {

    // A lambda or function object is described by its call operator. The member specialization
    // below matches a const, non-overloaded operator, so a `mutable` or generic lambda does not
    // compile here.
    template<typename F> struct Traits : Traits<decltype(&F::operator())> {
    };
    template<typename C, typename R, typename... A> struct Traits<R (C::*)(NativeCall&, A...) const> {
        using Return = R;
        using Params = std::tuple<std::decay_t<A>...>;
    };
    template<typename R, typename... A> struct Traits<R (*)(NativeCall&, A...)> {
        using Return = R;
        using Params = std::tuple<std::decay_t<A>...>;
    };

    /// Where a converted argument lives during the call.
    template<typename P> struct Holder;
    template<> struct Holder<std::string_view> {
        // Empty until `convert` fills it, and `get` may run only after that. The first `*` in
        // `get` opens the optional, the second the borrow.
        std::optional<Borrowed<std::string_view>> text;
        std::string_view get() const { return **text; }
    };
    template<> struct Holder<int64_t> {
        int64_t value = 0;
        int64_t get() const { return value; }
    };
    template<> struct Holder<bool> {
        bool value = false;
        bool get() const { return value; }
    };
    template<> struct Holder<Value> {
        Value value;
        // Moves the value out, so it can be taken once per call.
        Value get() { return std::move(value); }
    };

    template<typename P> constexpr bool accepts(Arg kind)
    {
        if constexpr (std::is_same_v<P, std::string_view>)
            return kind == Arg::Text;
        else if constexpr (std::is_same_v<P, int64_t>)
            return kind == Arg::Integer;
        else if constexpr (std::is_same_v<P, bool>)
            return kind == Arg::Boolean;
        else if constexpr (std::is_same_v<P, Value>)
            return kind == Arg::Any || kind == Arg::Function;
        else
            return false;
    }

    VmError mismatch(std::size_t index, std::string_view expected, Value const& found);
    VmError too_large(std::size_t index, uint64_t value);

    // `index` counts from 0 and goes into the error. On failure the holder stays as it was.
    template<typename P> Status convert(Arg kind, Value& v, std::size_t index, Holder<P>& into)
    {
        if constexpr (std::is_same_v<P, std::string_view>) {
            auto view = v.string_view();
            if (!view)
                return fail(err::bad_argument(index, std::move(view).error()));
            into.text.emplace(std::move(*view));
        } else if constexpr (std::is_same_v<P, int64_t>) {
            // Either integer kind is taken as long as the number fits an `int64_t`: a u64 of 7
            // becomes 7, while 9223372036854775808 (one past the maximum) ends as `too_large`
            // rather than wrapping to a negative number.
            if (auto i = v.as_i64()) {
                into.value = *i;
            } else if (auto u = v.as_u64()) {
                if (*u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                    return fail(too_large(index, *u));
                into.value = static_cast<int64_t>(*u);
            } else {
                return fail(mismatch(index, "i64", v));
            }
        } else if constexpr (std::is_same_v<P, bool>) {
            auto b = v.as_bool();
            if (!b)
                return fail(mismatch(index, "bool", v));
            into.value = *b;
        } else {
            // `Any` skips this test and takes a value of whatever kind.
            if (kind == Arg::Function && v.kind() != Kind::Function)
                return fail(mismatch(index, "Function", v));
            // Ownership moves from the window to the holder, and a default `Value` stays behind in
            // the argument's place.
            into.value = std::exchange(v, Value());
        }
        return {};
    }

    template<typename T> Result<Value, VmError> make(NativeCall& cx, T value);

    template<typename T> struct IsOptional : std::false_type {
    };
    template<typename T> struct IsOptional<std::optional<T>> : std::true_type {
    };
    template<typename T> struct IsResult : std::false_type {
    };
    // Matches only results whose error is a `std::string`; one with another error type stops at
    // the static_assert in `make`.
    template<typename T> struct IsResult<Result<T, std::string>> : std::true_type {
    };

    // Works recursively from the outside in: an optional holding 3 becomes `Some(3)`, and a result
    // holding that optional becomes `Ok(Some(3))`. A failure while making an inner value is
    // returned at once, without a wrapper around it.
    template<typename T> Result<Value, VmError> make(NativeCall& cx, T value)
    {
        if constexpr (std::is_same_v<T, Value>) {
            return value;
        } else if constexpr (std::is_same_v<T, bool>) {
            // Has to come before the integral test, since `bool` is an integral type too and would
            // turn into an integer.
            return Value::boolean(value);
        } else if constexpr (std::is_same_v<T, double>) {
            return Value::real(value);
        } else if constexpr (std::is_integral_v<T>) {
            return Value::integer(static_cast<int64_t>(value));
        } else if constexpr (std::is_same_v<T, std::string>) {
            return cx.string(value);
        } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
            return cx.bytes(std::string_view(reinterpret_cast<char const*>(value.data()), value.size()));
        } else if constexpr (IsOptional<T>::value) {
            if (!value)
                return cx.none();
            auto inner = make(cx, std::move(*value));
            if (!inner)
                return inner;
            return cx.some(std::move(*inner));
        } else {
            static_assert(IsResult<T>::value, "no conversion of this result to a value");
            // An error inside the adapter's value is data for the script and becomes an `Err`
            // value. Only the outer result, tested in `call`, ends the call itself.
            if (!value) {
                auto text = cx.string(value.error());
                if (!text)
                    return text;
                return cx.err(std::move(*text));
            }
            // A void result has nothing to dereference, so success carries unit.
            if constexpr (std::is_void_v<typename T::value_type>) {
                return cx.ok(Value::unit());
            } else {
                auto inner = make(cx, std::move(*value));
                if (!inner)
                    return inner;
                return cx.ok(std::move(*inner));
            }
        }
    }

    template<typename F, typename Params, std::size_t... I>
    Status call(F const& f, std::array<Arg, sizeof...(I)> const& kinds, NativeCall& cx, StackAddr first,
        std::size_t argc, Output out, std::index_sequence<I...>)
    {
        constexpr std::size_t N = sizeof...(I);
        // Checked first, because the window is taken for N values whatever the caller passed.
        if (argc != N)
            return fail(err::argument_count(argc, N));
        auto window = cx.window(first, N);
        if (!window)
            return fail(std::move(window).error());
        std::tuple<Holder<std::tuple_element_t<I, Params>>...> holders;
        Status status;
        // The fold stops at the first argument that does not convert, so `status` holds that
        // argument's error and later arguments stay untouched. With no parameters the fold is
        // true.
        bool const converted
            = ((status = convert(kinds[I], (*window)[I], I, std::get<I>(holders)), bool(status)) && ...);
        (void)kinds;
        if (!converted)
            return status;
        // Read right before the adapter runs, so that `err::failed` can tell a refusal during the
        // call from earlier ones.
        uint64_t const refusals = memory::refusals();
        auto result = f(cx, std::get<I>(holders).get()...);
        if (!result)
            return fail(err::failed(result.error(), refusals));
        // Stays unit when the adapter returns no value.
        Result<Value, VmError> made = Value::unit();
        if constexpr (!std::is_void_v<typename decltype(result)::value_type>)
            made = make(cx, std::move(*result));
        if (!made)
            return fail(std::move(made).error());
        return out.put(cx, std::move(*made));
    }

    /// The raw function, or why the kinds do not fit the adapter.
    template<typename F, std::size_t N> Result<NativeFunction, std::string> build(std::array<Arg, N> kinds, F f)
    {
        using Params = typename Traits<F>::Params;
        static_assert(std::tuple_size_v<Params> == N, "the adapter takes one parameter per argument kind");
        // The kinds are run-time values, so they are checked here and not by the compiler. The
        // fold visits each argument and overwrites the text: if #0 and #2 do not fit, the message
        // names #2.
        std::string why;
        [&]<std::size_t... I>(std::index_sequence<I...>)
        {
            ((accepts<std::tuple_element_t<I, Params>>(kinds[I])
                     ? void()
                     : void(why = "argument #" + std::to_string(I) + " is not taken as its kind says")),
                ...);
        }
        (std::make_index_sequence<N> {});
        if (!why.empty())
            return fail(std::move(why));
        // The closure keeps its own kinds and callable, so nothing passed to `build` has to
        // outlive it. The callable is const inside it, as `call` expects.
        return NativeFunction([kinds, f = std::move(f)](NativeCall& cx, StackAddr first, std::size_t argc, Output out) {
            return call<F, Params>(f, kinds, cx, first, argc, out, std::make_index_sequence<N> {});
        });
    }

} // namespace adapter

} // namespace rune
