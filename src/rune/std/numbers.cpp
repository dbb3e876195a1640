// i64, u64, f64 and char.

#include "rune/std/support.hpp"
#include "rune/std/unicode.hpp"

#include "rune/utf8.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace rune::stdlib {

namespace {

    // The loop in install_numbers holds pointers to these paths, so they have to outlive that
    // call. At namespace scope they do.
    ItemPath const I64 { "std", "i64" };
    ItemPath const U64 { "std", "u64" };
    ItemPath const F64 { "std", "f64" };
    ItemPath const CHAR { "std", "char" };

    // Builds the error for operations that stop on overflow, here pow and abs; `op` lands in the
    // message, as in "integer overflow in `pow`". The checked, wrapping and saturating families
    // report overflow through their result instead.
    VmError overflow(std::string_view op)
    {
        return VmError(VmErrorKind::Numeric, "integer overflow in `" + std::string(op) + "`");
    }

    // Turns a C++ optional into the script's optional. An empty one is an ordinary outcome, so the
    // Status is still success and the script sees None. A present value is wrapped in Some and
    // goes through `made`, whose Status is passed on.
    Status some_or_none(std::optional<Value> v, Value& result)
    {
        if (!v) {
            result = Value::none();
            return {};
        }
        return made(Value::some(std::move(*v)), result);
    }

    // Whatever is not int64_t takes the unsigned branch, here and in `arg`, so a further integer
    // type would need its own branch in both.
    template<typename T> Value number(T v)
    {
        if constexpr (std::is_same_v<T, int64_t>)
            return Value::integer(v);
        else
            return Value::unsigned_integer(v);
    }

    template<typename T> Result<T, VmError> arg(std::span<Value const> args, std::size_t i)
    {
        if constexpr (std::is_same_v<T, int64_t>)
            return i64_arg(args, i);
        else
            return u64_arg(args, i);
    }

    /// The methods i64 and u64 share, over `T`.
    template<typename T> struct Integer {
        using Op = bool (*)(T, T, T&);

        // Runs an op that returns false when the result does not fit or is undefined, and maps
        // false to None. For i64, 7 checked_div 2 gives Some(3) and 7 checked_div 0 gives None. An
        // argument that cannot be read as T is a failed Status, not None, and if both are bad the
        // first one's error is reported.
        template<Op op> static Status checked(NativeCall&, std::span<Value> args, Value& result)
        {
            auto a = arg<T>(args, 0);
            auto b = arg<T>(args, 1);
            if (!a)
                return fail(std::move(a).error());
            if (!b)
                return fail(std::move(b).error());
            T out {};
            return some_or_none(op(*a, *b, out) ? std::optional<Value>(number(out)) : std::nullopt, result);
        }
        // Expects one of the wrap_ ops, which write `out` on each call and return true; that is
        // why the return value can be dropped. An op that returns early without writing, such as
        // div, would yield the zero that `out` starts with.
        template<Op op> static Status wrapping(NativeCall&, std::span<Value> args, Value& result)
        {
            auto a = arg<T>(args, 0);
            auto b = arg<T>(args, 1);
            if (!a)
                return fail(std::move(a).error());
            if (!b)
                return fail(std::move(b).error());
            T out {};
            (void)op(*a, *b, out);
            result = number(out);
            return {};
        }
        /// `which`: 0 add, 1 subtract, 2 multiply.
        template<Op op, int which> static Status saturating(NativeCall&, std::span<Value> args, Value& result)
        {
            auto a = arg<T>(args, 0);
            auto b = arg<T>(args, 1);
            if (!a)
                return fail(std::move(a).error());
            if (!b)
                return fail(std::move(b).error());
            T out {};
            // After an overflow `out` holds wrapped bits, so it is used just on success; otherwise
            // one of the two bounds of T replaces it.
            if (op(*a, *b, out)) {
                result = number(out);
                return {};
            }
            // Which bound is passed follows the signs of the operands.
            bool high = which != 1;
            // For u64, add and multiply can only pass the top and subtract can only drop below 0,
            // so `which` alone decides. For i64, an add overflows only if both signs agree and a
            // subtract only if they differ, so the sign of `a` gives the direction: min - 1 has a
            // negative `a` and stays at min, 0 - min has a non-negative one and becomes max. A
            // product that overflows is positive when the signs match, so min * -1 becomes max.
            if constexpr (std::is_signed_v<T>)
                high = which == 2 ? (*a < 0) == (*b < 0) : *a >= 0;
            result = number(high ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min());
            return {};
        }
        // The builtin returns true on overflow, so the result is negated to fit the Op convention,
        // where true means `out` is the exact result.
        static bool add(T a, T b, T& out) { return !__builtin_add_overflow(a, b, &out); }
        static bool sub(T a, T b, T& out) { return !__builtin_sub_overflow(a, b, &out); }
        static bool mul(T a, T b, T& out) { return !__builtin_mul_overflow(a, b, &out); }
        static bool div(T a, T b, T& out)
        {
            // Division by zero and min / -1 are both undefined in C++, so they must be caught
            // before dividing. The signedness test matters for u64: there min is 0 and T(-1) is
            // the largest value, and without it the valid 0 / 18446744073709551615 would be
            // refused.
            if (b == 0 || (std::is_signed_v<T> && a == std::numeric_limits<T>::min() && b == T(-1)))
                return false;
            out = a / b;
            return true;
        }
        static bool rem(T a, T b, T& out)
        {
            // Needs the same guard as div. Although min % -1 is 0 on paper, C++ leaves it
            // undefined because the matching quotient does not fit, so checked_rem gives None for
            // it.
            if (b == 0 || (std::is_signed_v<T> && a == std::numeric_limits<T>::min() && b == T(-1)))
                return false;
            out = a % b;
            return true;
        }
        // The builtin stores the result reduced to 64 bits even when it overflows, with no
        // undefined signed arithmetic. For i64, max + 1 becomes min; for u64, wrap_sub turns 0 - 1
        // into the largest value.
        static bool wrap_add(T a, T b, T& out)
        {
            (void)__builtin_add_overflow(a, b, &out);
            return true;
        }
        static bool wrap_sub(T a, T b, T& out)
        {
            (void)__builtin_sub_overflow(a, b, &out);
            return true;
        }
        static bool wrap_mul(T a, T b, T& out)
        {
            (void)__builtin_mul_overflow(a, b, &out);
            return true;
        }

        static Status min(NativeCall&, std::span<Value> args, Value& result)
        {
            auto a = arg<T>(args, 0);
            auto b = arg<T>(args, 1);
            if (!a)
                return fail(std::move(a).error());
            if (!b)
                return fail(std::move(b).error());
            result = number(std::min(*a, *b));
            return {};
        }
        static Status max(NativeCall&, std::span<Value> args, Value& result)
        {
            auto a = arg<T>(args, 0);
            auto b = arg<T>(args, 1);
            if (!a)
                return fail(std::move(a).error());
            if (!b)
                return fail(std::move(b).error());
            result = number(std::max(*a, *b));
            return {};
        }
        // Raises by repeated squaring, so the loop runs once per bit of the exponent, at most 64
        // times. Unlike the base, the exponent is read with count_arg, for i64 as well. An
        // exponent of 0 skips the loop and gives 1, also for base 0.
        static Status pow(NativeCall&, std::span<Value> args, Value& result)
        {
            auto a = arg<T>(args, 0);
            auto e = count_arg(args, 1);
            if (!a)
                return fail(std::move(a).error());
            if (!e)
                return fail(std::move(e).error());
            T base = *a;
            T out = 1;
            for (uint64_t n = *e; n > 0; n >>= 1) {
                // A set low bit multiplies the current square into `out`. For 3 pow 5, n goes 5,
                // 2, 1: out becomes 3, base 9; then base 81; then out 243.
                if ((n & 1) && __builtin_mul_overflow(out, base, &out))
                    return fail(overflow("pow"));
                // Squaring stops at the last bit, since that square would go unused and could
                // overflow although the answer fits: 2 pow 32 ends with base at 2^32, whose square
                // exceeds 64 bits. While n > 1 a higher bit is still to be multiplied in, so an
                // overflow here means that the answer overflows too.
                if (n > 1 && __builtin_mul_overflow(base, base, &base))
                    return fail(overflow("pow"));
            }
            result = number(out);
            return {};
        }
        static Status to_float(NativeCall&, std::span<Value> args, Value& result)
        {
            auto a = arg<T>(args, 0);
            if (!a)
                return fail(std::move(a).error());
            // A double holds 53 significant bits, so larger magnitudes may be rounded:
            // 9007199254740993 becomes 9007199254740992.
            result = Value::real(static_cast<double>(*a));
            return {};
        }
        static Status to_string(NativeCall&, std::span<Value> args, Value& result)
        {
            auto a = arg<T>(args, 0);
            if (!a)
                return fail(std::move(a).error());
            return text(std::to_string(*a), result);
        }
        // Bad text is a normal outcome, returned as an Err value holding a message, with a
        // successful Status. The Status fails when the argument is not text or when a value cannot
        // be made.
        static Status parse(NativeCall&, std::span<Value> args, Value& result)
        {
            auto s = text_arg(args, 0);
            if (!s)
                return fail(std::move(s).error());
            std::string_view t = **s;
            // std::from_chars does not accept a leading plus sign, so it is dropped first. A lone
            // "+" thus becomes empty and gets the empty-string message.
            if (!t.empty() && t.front() == '+')
                t.remove_prefix(1);
            T out {};
            auto const [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
            // from_chars stops at the first character it cannot use and still reports success, so
            // the end pointer has to be compared too: "12a" stops at the "a" and is rejected. It
            // skips no leading spaces either, so " 5" is an error.
            if (t.empty() || ec != std::errc() || end != t.data() + t.size()) {
                // The order of the cases matters: t.front() is read just after an out-of-range
                // result, which implies digits were found, so the view is not empty there. For u64
                // a minus sign matches nothing and leads to the invalid digit message.
                char const* why = t.empty() ? "cannot parse integer from empty string"
                    : ec == std::errc::result_out_of_range
                    ? (t.front() == '-' ? "number too small to fit in target type"
                                        : "number too large to fit in target type")
                    : "invalid digit found in string";
                auto message = Value::string(why);
                if (!message)
                    return fail(std::move(message).error());
                return made(Value::err(std::move(*message)), result);
            }
            return made(Value::ok(number(out)), result);
        }

        // The numbers passed to `method` count the receiver, so to_float has 1 and min has 2,
        // matching the args indexes the handlers read. parse is registered with `function` and has
        // no receiver tag: its args[0] is the text to read.
        static void install(Module& m, ItemPath const& type, Tag tag)
        {
            method(m, { tag }, type, "to_float", 1, to_float);
            method(m, { tag }, type, "min", 2, min);
            method(m, { tag }, type, "max", 2, max);
            method(m, { tag }, type, "pow", 2, pow);
            method(m, { tag }, type, "checked_add", 2, checked<add>);
            method(m, { tag }, type, "checked_sub", 2, checked<sub>);
            method(m, { tag }, type, "checked_mul", 2, checked<mul>);
            method(m, { tag }, type, "checked_div", 2, checked<div>);
            method(m, { tag }, type, "checked_rem", 2, checked<rem>);
            method(m, { tag }, type, "wrapping_add", 2, wrapping<wrap_add>);
            method(m, { tag }, type, "wrapping_sub", 2, wrapping<wrap_sub>);
            method(m, { tag }, type, "wrapping_mul", 2, wrapping<wrap_mul>);
            method(m, { tag }, type, "saturating_add", 2, saturating<add, 0>);
            method(m, { tag }, type, "saturating_sub", 2, saturating<sub, 1>);
            method(m, { tag }, type, "saturating_mul", 2, saturating<mul, 2>);
            method(m, { tag }, type, "to_string", 1, to_string);
            function(m, type, "parse", 1, parse);
        }
    };

    /// `cmp` and `partial_cmp` of any ordered receiver.
    Status cmp(NativeCall& cx, std::span<Value> args, Value& result)
    {
        auto order = total_order(cx, args[0], args[1]);
        if (!order)
            return fail(std::move(order).error());
        result = ordering_of(*order);
        return {};
    }

    Status partial_cmp(NativeCall& cx, std::span<Value> args, Value& result)
    {
        auto order = total_order(cx, args[0], args[1]);
        if (!order) {
            // The incomparable case is recognised by its exact message and becomes None; other
            // errors are passed on. If the wording in total_order changes, this string must change
            // with it, or partial_cmp will fail where it now gives None.
            if (order.error().describe() != "illegal float comparison")
                return fail(std::move(order).error());
            result = Value::none();
            return {};
        }
        return made(Value::some(ordering_of(*order)), result);
    }

    Status i64_abs(NativeCall&, std::span<Value> args, Value& result)
    {
        auto a = i64_arg(args, 0);
        if (!a)
            return fail(std::move(a).error());
        // The range of i64 reaches one further below zero than above, so min has no positive
        // counterpart and negating it would be undefined.
        if (*a == std::numeric_limits<int64_t>::min())
            return fail(overflow("abs"));
        result = Value::integer(*a < 0 ? -*a : *a);
        return {};
    }

    Status i64_signum(NativeCall&, std::span<Value> args, Value& result)
    {
        auto a = i64_arg(args, 0);
        if (!a)
            return fail(std::move(a).error());
        result = Value::integer(*a < 0 ? -1 : *a > 0 ? 1 : 0);
        return {};
    }

    // --- f64 -----------------------------------------------------------------------

    template<bool (*test)(double)> Status float_test(NativeCall&, std::span<Value> args, Value& result)
    {
        auto a = f64_arg(args, 0);
        if (!a)
            return fail(std::move(a).error());
        result = Value::boolean(test(*a));
        return {};
    }
    // std::isnan is overloaded, so it cannot serve directly as the template argument of
    // float_test. This wrapper and those below have the one signature the templates ask for.
    bool is_nan(double d)
    {
        return std::isnan(d);
    }
    bool is_infinite(double d)
    {
        return std::isinf(d);
    }
    bool is_finite(double d)
    {
        return std::isfinite(d);
    }

    template<double (*op)(double)> Status float_unary(NativeCall&, std::span<Value> args, Value& result)
    {
        auto a = f64_arg(args, 0);
        if (!a)
            return fail(std::move(a).error());
        result = Value::real(op(*a));
        return {};
    }
    // A negative input gives NaN, not an error, since float_unary stores whatever the op returns.
    double f_sqrt(double d)
    {
        return std::sqrt(d);
    }
    double f_abs(double d)
    {
        return std::fabs(d);
    }
    double f_floor(double d)
    {
        return std::floor(d);
    }
    double f_ceil(double d)
    {
        return std::ceil(d);
    }
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    double f_round(double d)
    {
        return std::round(d);
    }

    template<double (*op)(double, double)> Status float_binary(NativeCall&, std::span<Value> args, Value& result)
    {
        auto a = f64_arg(args, 0);
        auto b = f64_arg(args, 1);
        if (!a)
            return fail(std::move(a).error());
        if (!b)
            return fail(std::move(b).error());
        result = Value::real(op(*a, *b));
        return {};
    }
    double f_powf(double a, double b)
    {
        return std::pow(a, b);
    }
    // If one operand is NaN, fmin returns the other, so the min of NaN and 1 is 1. f_max treats
    // NaN the same way.
    double f_min(double a, double b)
    {
        return std::fmin(a, b);
    }
    double f_max(double a, double b)
    {
        return std::fmax(a, b);
    }

    // Cannot use float_binary, because the exponent is read as an i64. Negative exponents work: 2
    // to the -1 gives 0.5.
    Status f64_powi(NativeCall&, std::span<Value> args, Value& result)
    {
        auto a = f64_arg(args, 0);
        auto b = i64_arg(args, 1);
        if (!a)
            return fail(std::move(a).error());
        if (!b)
            return fail(std::move(b).error());
        result = Value::real(std::pow(*a, static_cast<double>(*b)));
        return {};
    }

    // Drops the fraction, so -2.7 gives -2, and clamps what i64 cannot hold. Casting NaN or an
    // out-of-range double is undefined in C++, so those cases must be settled before the cast.
    Status f64_to_integer(NativeCall&, std::span<Value> args, Value& result)
    {
        auto a = f64_arg(args, 0);
        if (!a)
            return fail(std::move(a).error());
        double const d = *a;
        int64_t out = 0;
        // Has to come first: comparisons with NaN are false, so it would otherwise fall through to
        // the cast.
        if (std::isnan(d))
            out = 0;
        else if (d >= 9223372036854775807.0)
            out = std::numeric_limits<int64_t>::max();
        else if (d <= -9223372036854775808.0)
            out = std::numeric_limits<int64_t>::min();
        else
            out = static_cast<int64_t>(d);
        result = Value::integer(out);
        return {};
    }

} // namespace

// Integer sits in an unnamed namespace, so this forwarder is what code in other source files can
// call. The registered i64 `parse` goes straight to Integer<int64_t>::parse, and both give the
// same results.
Status parse_i64(NativeCall& cx, std::span<Value> args, Value& result)
{
    return Integer<int64_t>::parse(cx, args, result);
}

// Follows the integer parse: a leading plus is dropped, and text that is not a number comes back
// as an Err value with a successful Status.
Status parse_f64(NativeCall&, std::span<Value> args, Value& result)
{
    auto s = text_arg(args, 0);
    if (!s)
        return fail(std::move(s).error());
    std::string_view t = **s;
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    double out = 0;
    auto const [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    // The whole text must be used up, so "1.5x" is refused because parsing ends at the "x".
    bool const whole = !t.empty() && end == t.data() + t.size();
    if (!whole || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        auto message = Value::string(t.empty() ? "cannot parse float from empty string" : "invalid float literal");
        if (!message)
            return fail(std::move(message).error());
        return made(Value::err(std::move(*message)), result);
    }
    return made(Value::ok(Value::real(out)), result);
}

namespace {

    // --- char ----------------------------------------------------------------------

    bool alphabetic(char32_t c)
    {
        return unicode::alphabetic(c);
    }
    bool numeric(char32_t c)
    {
        return unicode::numeric(c);
    }
    bool alphanumeric(char32_t c)
    {
        return unicode::alphabetic(c) || unicode::numeric(c);
    }
    bool control(char32_t c)
    {
        // Covers the control characters below the space, then 0x7F to 0x9F. The upper bound is
        // exclusive, so the no-break space at 0xA0 is not one.
        return c < 0x20 || (c >= 0x7F && c < 0xA0);
    }
    bool lowercase(char32_t c)
    {
        return unicode::lowercase(c);
    }
    bool uppercase(char32_t c)
    {
        return unicode::uppercase(c);
    }

    template<bool (*test)(char32_t)> Status char_test(NativeCall&, std::span<Value> args, Value& result)
    {
        auto c = char_arg(args, 0);
        if (!c)
            return fail(std::move(c).error());
        result = Value::boolean(test(*c));
        return {};
    }

    Status char_to_digit(NativeCall&, std::span<Value> args, Value& result)
    {
        auto c = char_arg(args, 0);
        auto radix = count_arg(args, 1);
        if (!c)
            return fail(std::move(c).error());
        if (!radix)
            return fail(std::move(radix).error());
        // A radix outside 2 to 36 is a mistake by the caller and fails the call, whereas a
        // character that is no digit in a valid radix gives None. Ten digits and 26 letters make
        // 36 the largest radix.
        if (*radix < 2 || *radix > 36)
            return fail(err::bad_argument(1, err::out_of_range(std::to_string(*radix), "radix 2..=36")));
        // 99 exceeds the largest radix, so a character that matches no range fails the same `digit
        // < *radix` test as a digit that is too big. With radix 16, "f" is 15 and gives Some(15),
        // while "g" is 16 and gives None.
        uint64_t digit = 99;
        if (*c >= '0' && *c <= '9')
            digit = *c - '0';
        else if (*c >= 'a' && *c <= 'z')
            digit = *c - 'a' + 10;
        else if (*c >= 'A' && *c <= 'Z')
            digit = *c - 'A' + 10;
        return some_or_none(
            digit < *radix ? std::optional<Value>(Value::unsigned_integer(digit)) : std::nullopt, result);
    }

    Status char_to_i64(NativeCall&, std::span<Value> args, Value& result)
    {
        auto c = char_arg(args, 0);
        if (!c)
            return fail(std::move(c).error());
        result = Value::integer(static_cast<int64_t>(*c));
        return {};
    }

    Status char_from_i64(NativeCall&, std::span<Value> args, Value& result)
    {
        auto n = i64_arg(args, 0);
        if (!n)
            return fail(std::move(n).error());
        // The cast keeps the low 32 bits, so is_scalar alone is not enough: 0x100000041 would be
        // seen as 0x41. The upper bound is checked on the full number and rejects it, and `*n >=
        // 0` rules out negatives such as -1, which give None.
        bool const ok = *n >= 0 && utf8::is_scalar(static_cast<uint32_t>(*n)) && *n <= 0x10FFFF;
        return some_or_none(
            ok ? std::optional<Value>(Value::character(static_cast<char32_t>(*n))) : std::nullopt, result);
    }

} // namespace

void install_numbers(Module& m)
{
    Integer<int64_t>::install(m, I64, Tag::I64);
    Integer<uint64_t>::install(m, U64, Tag::U64);
    method(m, { Tag::I64 }, I64, "abs", 1, i64_abs);
    method(m, { Tag::I64 }, I64, "signum", 1, i64_signum);
    // The same two handlers serve the four types, since total_order takes the values themselves
    // and needs no template per type. The list holds pointers, so the paths are not copied.
    for (auto const& [type, tag] : { std::pair { &I64, Tag::I64 }, std::pair { &U64, Tag::U64 },
             std::pair { &F64, Tag::F64 }, std::pair { &CHAR, Tag::Char } }) {
        method(m, { tag }, *type, "cmp", 2, cmp);
        method(m, { tag }, *type, "partial_cmp", 2, partial_cmp);
    }
    // Strings, Vecs and Tuples order as `<` does: bytes, then element by
    // element.
    ItemPath const string { "std", "string", "String" };
    ItemPath const vec { "std", "vec", "Vec" };
    ItemPath const tuple { "std", "tuple", "Tuple" };
    method(m, { Tag::String }, string, "cmp", 2, cmp);
    method(m, { Tag::String }, string, "partial_cmp", 2, partial_cmp);
    method(m, { Tag::Vec }, vec, "cmp", 2, cmp);
    method(m, { Tag::Vec }, vec, "partial_cmp", 2, partial_cmp);
    // Both tags lead to the Tuple path, so a unit value finds these methods too.
    method(m, { Tag::Tuple, Tag::Unit }, tuple, "cmp", 2, cmp);
    method(m, { Tag::Tuple, Tag::Unit }, tuple, "partial_cmp", 2, partial_cmp);

    method(m, { Tag::F64 }, F64, "is_nan", 1, float_test<is_nan>);
    method(m, { Tag::F64 }, F64, "is_infinite", 1, float_test<is_infinite>);
    method(m, { Tag::F64 }, F64, "is_finite", 1, float_test<is_finite>);
    method(m, { Tag::F64 }, F64, "sqrt", 1, float_unary<f_sqrt>);
    method(m, { Tag::F64 }, F64, "abs", 1, float_unary<f_abs>);
    method(m, { Tag::F64 }, F64, "floor", 1, float_unary<f_floor>);
    method(m, { Tag::F64 }, F64, "ceil", 1, float_unary<f_ceil>);
    method(m, { Tag::F64 }, F64, "round", 1, float_unary<f_round>);
    method(m, { Tag::F64 }, F64, "powf", 2, float_binary<f_powf>);
    method(m, { Tag::F64 }, F64, "min", 2, float_binary<f_min>);
    method(m, { Tag::F64 }, F64, "max", 2, float_binary<f_max>);
    method(m, { Tag::F64 }, F64, "powi", 2, f64_powi);
    method(m, { Tag::F64 }, F64, "to_integer", 1, f64_to_integer);
    // Registered with `function`, like the integer parse, because it takes text and not an f64
    // receiver; from_i64 below likewise takes an i64 and not a char.
    function(m, F64, "parse", 1, parse_f64);

    method(m, { Tag::Char }, CHAR, "is_alphabetic", 1, char_test<alphabetic>);
    method(m, { Tag::Char }, CHAR, "is_alphanumeric", 1, char_test<alphanumeric>);
    method(m, { Tag::Char }, CHAR, "is_numeric", 1, char_test<numeric>);
    method(m, { Tag::Char }, CHAR, "is_whitespace", 1, char_test<white_space>);
    method(m, { Tag::Char }, CHAR, "is_lowercase", 1, char_test<lowercase>);
    method(m, { Tag::Char }, CHAR, "is_uppercase", 1, char_test<uppercase>);
    method(m, { Tag::Char }, CHAR, "is_control", 1, char_test<control>);
    method(m, { Tag::Char }, CHAR, "to_digit", 2, char_to_digit);
    method(m, { Tag::Char }, CHAR, "to_i64", 1, char_to_i64);
    function(m, CHAR, "from_i64", 1, char_from_i64);
}

} // namespace rune::stdlib
