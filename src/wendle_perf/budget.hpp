#pragma once

// The frame budget from WENDLE_PERF: frames that reach it are reported.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace wendle_perf {

using Budget = std::chrono::duration<std::uint64_t, std::micro>;

inline constexpr Budget DEFAULT_BUDGET { 16'000 };

/// The budget a WENDLE_PERF value gives: none when the variable is unset
/// (null) or not valid UTF-8; the milliseconds it holds, trimmed, as whole
/// microseconds saturated to the range (negative and NaN give 0); and 16 ms
/// when it does not read as a number.
std::optional<Budget> parse_budget(char const* value);

/// The process's budget, read from the environment on the first call.
std::optional<Budget> budget();

/// `value` truncated to an unsigned 64-bit integer: 0 for NaN and negatives,
/// the largest value beyond the range.
std::uint64_t saturating_u64(double value);

/// Milliseconds of a budget as a double.
double budget_ms(Budget budget);

} // namespace wendle_perf
