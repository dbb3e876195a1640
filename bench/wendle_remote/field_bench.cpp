// A server's sign-up pattern is checked as the user types: a long value must
// stay well under a frame, and a pattern built to backtrack must cost no
// more than a plain one (the engine runs in time linear in the value).

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "../goal.hpp"
#include "wendle_remote/proto.hpp"

namespace {

std::optional<wendle_remote::proto::Field> rule_of(std::string pattern)
{
    return wendle_remote::proto::Field { std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::move(pattern),
        std::nullopt };
}

void check_pattern(benchmark::State& state, std::string pattern, std::string value)
{
    bool const backtracks = pattern == "(a*)*b";
    std::optional<wendle_remote::proto::Field> const rule = rule_of(std::move(pattern));
    // The plain pattern on the same value, checked in turn with this one so
    // that both meet the machine as it is: a ratio of two runs made one
    // after the other is the machine's change between them as much as the
    // patterns'.
    std::optional<wendle_remote::proto::Field> const plain = rule_of("[a-z]+");
    bench_goal::Fastest plain_fastest;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] { benchmark::DoNotOptimize(wendle_remote::proto::Field::check(rule, value, "Name")); });
        if (backtracks) {
            state.PauseTiming();
            plain_fastest.time(
                [&] { benchmark::DoNotOptimize(wendle_remote::proto::Field::check(plain, value, "Name")); });
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * value.size()));
    // Well under a frame: a tenth of one at 60 a second.
    bench_goal::at_most(state, "a check of 10 KB took", fastest.ms(), 1.6, " ms");
    if (backtracks) {
        // No more than the plain one, give or take a fifth for the clock.
        state.counters["x_plain"] = fastest.seconds() / plain_fastest.seconds();
        bench_goal::at_most(
            state, "this pattern against the plain one:", fastest.seconds() / plain_fastest.seconds(), 1.2, "x");
    }
}

// 10 KB of letters: the plain pattern matches, the backtracking one fails
// only at the very end.
BENCHMARK_CAPTURE(check_pattern, plain, "[a-z]+", std::string(10'000, 'a'))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(check_pattern, nested_star, "(a*)*b", std::string(10'000, 'a'))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(check_pattern, email_like, "[^@ ]+@[^@ ]+\\.[a-z]{2,}", std::string(10'000, 'a') + "@x.org")
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
