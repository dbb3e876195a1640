// A server's sign-up pattern is checked as the user types: a long value must
// stay well under a frame, and a pattern built to backtrack must cost no
// more than a plain one (the engine runs in time linear in the value).

#include <benchmark/benchmark.h>

#include <string>

#include "wendle_remote/proto.hpp"

namespace {

void check_pattern(benchmark::State& state, std::string pattern, std::string value)
{
    std::optional<wendle_remote::proto::Field> const rule = wendle_remote::proto::Field { std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, std::move(pattern), std::nullopt };
    for (auto _ : state)
        benchmark::DoNotOptimize(wendle_remote::proto::Field::check(rule, value, "Name"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * value.size()));
}

// 10 KB of letters: the plain pattern matches, the backtracking one fails
// only at the very end.
BENCHMARK_CAPTURE(check_pattern, plain, "[a-z]+", std::string(10'000, 'a'))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(check_pattern, nested_star, "(a*)*b", std::string(10'000, 'a'))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(check_pattern, email_like, "[^@ ]+@[^@ ]+\\.[a-z]{2,}", std::string(10'000, 'a') + "@x.org")
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
