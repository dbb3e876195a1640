#include "wendle_script/host/modules.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace wendle_script::host {

namespace math_module_parts {

    using Real = rune::Result<double, std::string>;
    using Whole = rune::Result<std::int64_t, std::string>;

    // Any argument is a number: integers as the nearest float, an unsigned
    // integer only while a signed one holds it, anything else 0. The kind is
    // read off the value, never by converting it whole, so a long list costs
    // no more than a number.
    double number_of(rune::Value const& value)
    {
        if (std::optional<std::int64_t> const i = value.as_i64())
            return static_cast<double>(*i);
        if (std::optional<std::uint64_t> const u = value.as_u64())
            return *u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? static_cast<double>(*u)
                                                                                              : 0.0;
        if (std::optional<double> const f = value.as_f64())
            return *f;
        return 0.0;
    }

    // Converting NaN or a float out of range to an integer is undefined, so
    // those saturate here first.
    std::int64_t whole(double value)
    {
        constexpr double TOP = 9223372036854775808.0; // 2^63
        if (std::isnan(value))
            return 0;
        if (value >= TOP)
            return std::numeric_limits<std::int64_t>::max();
        if (value < -TOP)
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(value);
    }

    // NaN gives way to the other number; of two equal ones (0.0 and -0.0)
    // the second is taken.
    double least(double a, double b)
    {
        if (std::isnan(a))
            return b;
        if (std::isnan(b))
            return a;
        return a < b ? a : b;
    }
    double most(double a, double b)
    {
        if (std::isnan(a))
            return b;
        if (std::isnan(b))
            return a;
        return a > b ? a : b;
    }

    template<double (*F)(double)>
    rune::Result<void, rune::ContextError> one(rune::Module& module, std::string_view name)
    {
        return module.function(
            name, rune::Arg::Any, [](rune::NativeCall&, rune::Value x) -> Real { return F(number_of(x)); });
    }
    template<double (*F)(double)>
    rune::Result<void, rune::ContextError> rounding(rune::Module& module, std::string_view name)
    {
        return module.function(
            name, rune::Arg::Any, [](rune::NativeCall&, rune::Value x) -> Whole { return whole(F(number_of(x))); });
    }
    template<double (*F)(double, double)>
    rune::Result<void, rune::ContextError> two(rune::Module& module, std::string_view name)
    {
        return module.function(name, rune::Arg::Any, rune::Arg::Any,
            [](rune::NativeCall&, rune::Value a, rune::Value b) -> Real { return F(number_of(a), number_of(b)); });
    }

    // The system's own functions, named so they can be template arguments.
    double sine(double x)
    {
        return std::sin(x);
    }
    double cosine(double x)
    {
        return std::cos(x);
    }
    double tangent(double x)
    {
        return std::tan(x);
    }
    double arcsine(double x)
    {
        return std::asin(x);
    }
    double arccosine(double x)
    {
        return std::acos(x);
    }
    double arctangent(double x)
    {
        return std::atan(x);
    }
    double arctangent2(double y, double x)
    {
        return std::atan2(y, x);
    }
    double hypotenuse(double a, double b)
    {
        return std::hypot(a, b);
    }
    double to_radians(double x)
    {
        return x * 0.017453292519943295;
    }
    double to_degrees(double x)
    {
        return x * 57.29577951308232;
    }
    double exponential(double x)
    {
        return std::exp(x);
    }
    double natural_log(double x)
    {
        return std::log(x);
    }
    double decimal_log(double x)
    {
        return std::log10(x);
    }
    // Halves away from zero.
    double nearest(double x)
    {
        return std::round(x);
    }
    double down(double x)
    {
        return std::floor(x);
    }
    double up(double x)
    {
        return std::ceil(x);
    }
    double itself(double x)
    {
        return x;
    }
    double absolute(double x)
    {
        return std::fabs(x);
    }

} // namespace math_module_parts

Built math_module(Permissions)
{
    using rune::Arg;
    using namespace math_module_parts;
    rune::Module module({ "wendle", "math" });
    WENDLE_REGISTER(module.function("pi", [](rune::NativeCall&) -> Real { return 3.141592653589793; }));
    WENDLE_REGISTER(one<sine>(module, "sin"));
    WENDLE_REGISTER(one<cosine>(module, "cos"));
    WENDLE_REGISTER(one<tangent>(module, "tan"));
    WENDLE_REGISTER(one<arcsine>(module, "asin"));
    WENDLE_REGISTER(one<arccosine>(module, "acos"));
    WENDLE_REGISTER(one<arctangent>(module, "atan"));
    WENDLE_REGISTER(two<arctangent2>(module, "atan2"));
    WENDLE_REGISTER(two<hypotenuse>(module, "hypot"));
    WENDLE_REGISTER(one<to_radians>(module, "radians"));
    WENDLE_REGISTER(one<to_degrees>(module, "degrees"));
    WENDLE_REGISTER(one<exponential>(module, "exp"));
    WENDLE_REGISTER(one<natural_log>(module, "ln"));
    WENDLE_REGISTER(one<decimal_log>(module, "log10"));
    WENDLE_REGISTER(rounding<nearest>(module, "round"));
    WENDLE_REGISTER(rounding<down>(module, "floor"));
    WENDLE_REGISTER(rounding<up>(module, "ceil"));
    WENDLE_REGISTER(one<itself>(module, "float"));
    WENDLE_REGISTER(one<absolute>(module, "abs"));
    WENDLE_REGISTER(two<least>(module, "min"));
    WENDLE_REGISTER(two<most>(module, "max"));
    WENDLE_REGISTER(module.function("clamp", Arg::Any, Arg::Any, Arg::Any,
        [](rune::NativeCall&, rune::Value x, rune::Value lo, rune::Value hi) -> Real {
            double const a = number_of(lo);
            double const b = number_of(hi);
            return least(most(number_of(x), least(a, b)), most(b, a));
        }));
    return module;
}

} // namespace wendle_script::host
