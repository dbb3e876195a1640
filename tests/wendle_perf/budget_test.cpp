/*
 * Pins down how a frame budget is read from text in milliseconds and held in whole microseconds.
 * parse_budget keeps three outcomes apart: no budget for a null or non-UTF-8 value, 16 ms for text
 * that is not a number, and otherwise the number, clamped to what 64 bits can hold.
 */
#include "wendle_perf/budget.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace budget_tests {

using wendle_perf::Budget;
using wendle_perf::parse_budget;

struct BudgetCase {
    char const* value;
    // std::nullopt means no budget at all, which differs from Budget { 0 }, a budget that any
    // frame reaches.
    std::optional<Budget> expected;
};

constexpr Budget MAX { UINT64_MAX };

TEST(Budget, ReadsMillisecondsAndFallsBackToSixteen)
{
    const BudgetCase cases[] = {
        { nullptr, std::nullopt },
        { "\xff\xfe", std::nullopt },
        { "abc", Budget { 16'000 } },
        { "", Budget { 16'000 } },
        { "  ", Budget { 16'000 } },
        { "8ms", Budget { 16'000 } },
        { "0x10", Budget { 16'000 } },
        { ".", Budget { 16'000 } },
        { "1e", Budget { 16'000 } },
        { " 8 ", Budget { 8'000 } },
        { "\t12.25\n", Budget { 12'250 } },
        { "0.5", Budget { 500 } },
        { ".5", Budget { 500 } },
        { "2.", Budget { 2'000 } },
        { "+3", Budget { 3'000 } },
        { "1.5e1", Budget { 15'000 } },
        { "0.0004", Budget { 0 } },
        { "0", Budget { 0 } },
        { "-3", Budget { 0 } },
        { "NaN", Budget { 0 } },
        { "-inf", Budget { 0 } },
        { "1e30", MAX },
        { "1e400", MAX },
        { "infinity", MAX },
    };
    for (BudgetCase const& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        EXPECT_EQ(parse_budget(c.value), c.expected);
    }
}

// Converting a double outside the target's range to an integer is undefined in C++, so the bounds
// have to be settled before the cast. UINT64_MAX itself has no double; it rounds up to 2^64, which
// is why the upper cases sit on either side of that value.
TEST(Budget, DoubleToIntegerSaturates)
{
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        std::uint64_t expected;
    } cases[] = {
        { NaN, 0 },
        { -1.0, 0 },
        { -0.0, 0 },
        { 0.99, 0 },
        { 1.99, 1 },
        { 18446744073709549568.0, 18446744073709549568u }, // the largest double below 2^64
        { 18446744073709551616.0, UINT64_MAX },
        { std::numeric_limits<double>::infinity(), UINT64_MAX },
    };
    for (auto const& c : cases)
        EXPECT_EQ(wendle_perf::saturating_u64(c.value), c.expected) << c.value;
}

TEST(Budget, MillisecondsOfABudget)
{
    EXPECT_EQ(wendle_perf::budget_ms(Budget { 16'000 }), 16.0);
    EXPECT_EQ(wendle_perf::budget_ms(Budget { 2'500'001 }), 2500.001);
    EXPECT_EQ(wendle_perf::budget_ms(Budget { 0 }), 0.0);
}

} // namespace budget_tests
