// The math module's leniency and its edges: anything that isn't a number is
// 0, integers are taken wherever floats are, rounding saturates, and NaN
// gives way in min, max and clamp. Results are compared bit for bit, their
// kind (integer or float) included.

#include "host_fixture.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace wendle_script::host {
namespace math_module_tests {

    using namespace fixture;

    using Expected = std::variant<double, std::int64_t>;

    // The alternative that `expected` holds is part of the expectation: `3.0` asks for a float and
    // `std::int64_t { 3 }` for an integer.
    struct Row {
        char const* call;
        Expected expected;
    };

    // Stands for any NaN in the table, since the test asks only whether the result is one.
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double INF = std::numeric_limits<double>::infinity();
    constexpr std::int64_t MOST = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t LEAST = std::numeric_limits<std::int64_t>::min();

    // Some rows pin down less obvious choices. Halves round away from zero, and
    // 0.49999999999999994 gives 0, where adding 0.5 and flooring would give 1. The integer
    // 9007199254740993 passes through a double, which can't hold it, and comes out one lower.
    // Crossed bounds in `clamp(15, 10, 0)` give the lower bound, 10. Zeros of either sign compare
    // equal, and min and max then give the second argument. Squaring 1e300 would overflow, but
    // hypot must not.
    Row const ROWS[] = {
        { "pi()", 3.141592653589793 },
        // Texts are never read as numbers; nor is anything else.
        { "sin(\"1\")", 0.0 },
        { "float(\"3.5\")", 0.0 },
        { "ln(true)", -INF },
        { "exp([1, 2])", 1.0 },
        { "cos(#{ a: 1 })", 1.0 },
        { "float(())", 0.0 },
        { "float(None)", 0.0 },
        { "abs(-3)", 3.0 },
        { "float(7)", 7.0 },
        { "min(1, 2)", 1.0 },
        { "round(2.5)", std::int64_t { 3 } },
        { "round(-2.5)", std::int64_t { -3 } },
        { "round(0.49999999999999994)", std::int64_t { 0 } },
        { "round(f64::NAN)", std::int64_t { 0 } },
        { "round(1e300)", MOST },
        { "round(-1e300)", LEAST },
        { "ceil(f64::INFINITY)", MOST },
        { "floor(-9223372036854775808.0)", LEAST },
        { "round(9007199254740993)", std::int64_t { 9007199254740992 } },
        { "floor(-0.5)", std::int64_t { -1 } },
        { "ceil(-0.5)", std::int64_t { 0 } },
        { "clamp(15, 10, 0)", 10.0 },
        { "clamp(5, 0, 10)", 5.0 },
        { "clamp(f64::NAN, 0, 1)", 0.0 },
        { "clamp(5, f64::NAN, 3)", 3.0 },
        { "min(f64::NAN, 2)", 2.0 },
        { "min(2, f64::NAN)", 2.0 },
        { "max(f64::NAN, -2)", -2.0 },
        { "min(0.0, -0.0)", -0.0 },
        { "max(-0.0, 0.0)", 0.0 },
        { "max(0.0, -0.0)", -0.0 },
        { "atan2(1, 0)", 1.5707963267948966 },
        { "hypot(3, 4)", 5.0 },
        { "hypot(1e300, 1e300)", std::hypot(1e300, 1e300) },
        { "radians(180)", 3.141592653589793 },
        { "degrees(3.141592653589793)", 180.0 },
        { "ln(-1)", NaN },
        { "asin(2)", NaN },
        { "log10(1000)", 3.0 },
        { "abs(-0.0)", 0.0 },
    };

    // Row `i` becomes the function `r` plus `i`, so row 0 reads `pub fn r0() { wendle::math::pi()
    // }`. The test finds its function by the same index, so both loops must walk `ROWS` in the
    // same way.
    std::string script_of()
    {
        std::string source;
        for (std::size_t i = 0; i < std::size(ROWS); ++i)
            source += "pub fn r" + std::to_string(i) + "() { wendle::math::" + ROWS[i].call + " }\n";
        // These two stand outside the table because they have no result to compare: the test
        // expects their calls to fail.
        source += "pub fn pi_one() { wendle::math::pi(1) }\n";
        source += "pub fn atan2_one() { wendle::math::atan2(1) }\n";
        return source;
    }

    TEST_F(HostTest, MathTakesAnyValueAndGivesNumbersOfItsKinds)
    {
        Loaded script(script_of());
        for (std::size_t i = 0; i < std::size(ROWS); ++i) {
            Row const& row = ROWS[i];
            auto got = script.call("r" + std::to_string(i));
            ASSERT_TRUE(got) << row.call << ": " << got.error().describe();
            if (double const* want = std::get_if<double>(&row.expected)) {
                std::optional<double> const real = got->as_f64();
                ASSERT_TRUE(real) << row.call << " gave " << rune::testkit::show(*got);
                // NaN has many bit patterns, so any of them passes. Everything else is compared by
                // bits, because `==` would take -0.0 for 0.0 and let a wrong sign through.
                if (std::isnan(*want))
                    EXPECT_TRUE(std::isnan(*real)) << row.call;
                else
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(*real), std::bit_cast<std::uint64_t>(*want))
                        << row.call << " gave " << *real;
            } else {
                EXPECT_EQ(got->as_i64(), std::get<std::int64_t>(row.expected))
                    << row.call << " gave " << rune::testkit::show(*got);
            }
        }
        // A wrong count is the interpreter's own refusal.
        for (char const* function : { "pi_one", "atan2_one" }) {
            // Only one word is looked for, as the rest of the wording belongs to the interpreter.
            std::string const got = script.outcome(function);
            EXPECT_NE(got.find("argument"), std::string::npos) << function << ": " << got;
        }
    }

} // namespace math_module_tests
} // namespace wendle_script::host
