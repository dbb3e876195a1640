// What a name value costs where a script hands it to the application.
// - `from_rune_at` of 100,000 `Key` values against the same of their id
//   texts: `x_texts`, the names' best time over the texts', should stay at
//   1.25 or less.
// - `name_of` of an `Event` value, the tenth type it tries, against an
//   `Icon` value, the first, 1,000,000 calls each: `x_icon` should stay at
//   2 or less.
// Times are this thread's CPU time, the best of several runs in one process.
#include "../goal.hpp"
#include "wendle_script/names/event.hpp"
#include "wendle_script/names/icon.hpp"
#include "wendle_script/names/key.hpp"
#include "wendle_script/names/name_of.hpp"
#include "wendle_script/values.hpp"

#include "rune/native.hpp"
#include "rune/value.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <span>
#include <vector>

namespace name_of_bench {

using wendle_script::names::EventName;
using wendle_script::names::IconName;
using wendle_script::names::KeyName;

double cpu_seconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr std::size_t VALUES = 100'000;

/// The best time of converting every value of `values`, over `runs`.
double best_conversion(std::vector<rune::Value> const& values, int runs, benchmark::State& state)
{
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        std::size_t length = 0;
        double const start = cpu_seconds();
        for (rune::Value const& value : values) {
            auto plain = wendle_script::values::from_rune_at(value, 0);
            if (!plain) {
                state.SkipWithError("a value didn't convert");
                return best;
            }
            length += std::get<std::string>(plain->value).size();
        }
        best = std::min(best, cpu_seconds() - start);
        benchmark::DoNotOptimize(length);
    }
    return best;
}

void BM_FromRuneKeysAgainstTheirTexts(benchmark::State& state)
{
    rune::NativeCall const maker(std::span<rune::Value> {});
    std::vector<rune::Value> keys;
    std::vector<rune::Value> texts;
    keys.reserve(VALUES);
    texts.reserve(VALUES);
    for (std::size_t i = 0; i < VALUES; ++i) {
        KeyName const key = *KeyName::from_index(i % KeyName::COUNT);
        keys.push_back(*maker.make_native(KeyName::type(), key));
        texts.push_back(*rune::Value::string(KeyName::name(key)));
    }
    double named = 1e30;
    double plain = 1e30;
    for (auto _ : state) {
        named = std::min(named, best_conversion(keys, 5, state));
        plain = std::min(plain, best_conversion(texts, 5, state));
    }
    state.counters["keys_s"] = named;
    state.counters["texts_s"] = plain;
    state.counters["x_texts"] = named / plain;
    bench_goal::at_most(state, "x_texts", named / plain, 1.25);
}
BENCHMARK(BM_FromRuneKeysAgainstTheirTexts)->Unit(benchmark::kMillisecond)->Iterations(3);

double best_lookups(rune::Value const& value, int runs)
{
    constexpr int CALLS = 1'000'000;
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        std::size_t length = 0;
        double const start = cpu_seconds();
        for (int i = 0; i < CALLS; ++i) {
            benchmark::DoNotOptimize(&value);
            length += wendle_script::names::name_of(value)->size();
        }
        best = std::min(best, cpu_seconds() - start);
        benchmark::DoNotOptimize(length);
    }
    return best;
}

void BM_NameOfTheLastTypeAgainstTheFirst(benchmark::State& state)
{
    rune::NativeCall const maker(std::span<rune::Value> {});
    rune::Value const event = *maker.make_native(EventName::type(), EventName(EventName::AnySound));
    rune::Value const icon = *maker.make_native(IconName::type(), IconName(IconName::Plus));
    double last = 1e30;
    double first = 1e30;
    for (auto _ : state) {
        last = std::min(last, best_lookups(event, 5));
        first = std::min(first, best_lookups(icon, 5));
    }
    state.counters["event_s"] = last;
    state.counters["icon_s"] = first;
    state.counters["x_icon"] = last / first;
    bench_goal::at_most(state, "x_icon", last / first, 2.0);
}
BENCHMARK(BM_NameOfTheLastTypeAgainstTheFirst)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace name_of_bench

BENCHMARK_MAIN();
