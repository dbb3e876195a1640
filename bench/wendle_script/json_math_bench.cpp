// The JSON and math modules as scripts call them.
// - `json::parse` of a 1 MiB document into script values: at least 20 MB/s;
//   `json::text` of the values back: at least 40 MB/s.
// - `math::sin` of a 100,000-item list costs no more than `math::sin(1.0)`:
//   a value that isn't a number is 0 by its kind, never converted whole.
#include "../goal.hpp"
#include "rune/build.hpp"
#include "rune/context.hpp"
#include "rune/diagnostics.hpp"
#include "rune/vm.hpp"
#include "wendle_script/host/formats.hpp"
#include "wendle_script/host/modules.hpp"

#include <fmt/format.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Rows of a table a plugin might keep: texts, integers, floats, flags and
// short lists, until the text is 1 MiB.
std::string document()
{
    std::mt19937 random(193);
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::string out = "{\"rows\":[";
    for (int row = 0; out.size() < (1u << 20) - 200; ++row) {
        if (row > 0)
            out += ',';
        out += fmt::format(R"({{"id":"row-{}","title":"{}","count":{},"share":{},"done":{},"tags":["a{}","b{}"],)"
                           R"("at":{{"x":{},"y":{}}}}})",
            row, std::string(static_cast<std::size_t>(pick(10, 80)), 't'), pick(0, 100000), pick(0, 1000) / 7.0,
            pick(0, 1) == 1 ? "true" : "false", pick(0, 99), pick(0, 99), pick(-500, 500), pick(-500, 500) / 3.0);
    }
    out += "]}";
    return out;
}

void JsonParse(benchmark::State& state)
{
    std::string const text = document();
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] {
            auto value = wendle_script::host::json_parse(text);
            if (!value)
                std::abort();
            benchmark::DoNotOptimize(value);
        });
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    bench_goal::at_least(
        state, "json::parse at", static_cast<double>(text.size()) / 1e6 / fastest.seconds(), 20.0, " MB/s");
}
BENCHMARK(JsonParse)->Unit(benchmark::kMillisecond);

void JsonText(benchmark::State& state)
{
    std::string const text = document();
    auto parsed = wendle_script::host::json_parse(text);
    std::optional<rune::Value> const value = parsed ? parsed->inner() : std::nullopt;
    if (!value)
        std::abort();
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] {
            auto written = wendle_script::host::json_text(*value);
            if (!written || written->size() < text.size() / 2)
                std::abort();
            benchmark::DoNotOptimize(written);
        });
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    bench_goal::at_least(
        state, "json::text at", static_cast<double>(text.size()) / 1e6 / fastest.seconds(), 40.0, " MB/s");
}
BENCHMARK(JsonText)->Unit(benchmark::kMillisecond);

// A script calling `math::sin` on what it is given.
struct Sine {
    Sine()
    {
        rune::Context context = rune::Context::with_std();
        auto math = wendle_script::host::math_module({});
        if (!math || !context.install(*math))
            std::abort();
        auto runtime = context.runtime();
        rune::Sources sources;
        sources.insert(rune::Source { "main.rn", "pub fn f(x) { wendle::math::sin(x) }", std::nullopt });
        rune::Diagnostics diagnostics;
        auto unit = rune::build(sources, context, diagnostics, nullptr);
        if (!runtime || !unit)
            std::abort();
        vm.emplace(*runtime, *unit);
        function = *vm->lookup_function("f");
    }
    void call(rune::Value const& argument)
    {
        std::vector<rune::Value> args { argument };
        auto result = vm->call(function, args);
        if (!result)
            std::abort();
        benchmark::DoNotOptimize(result);
    }
    std::optional<rune::Vm> vm;
    rune::Value function;
};

/// The fastest call on a number, for the list's goal.
double sin_of_a_number = 0.0;

void MathSinOfANumber(benchmark::State& state)
{
    Sine sine;
    rune::Value const one = rune::Value::real(1.0);
    bench_goal::Fastest fastest;
    for (auto _ : state)
        fastest.time([&] { sine.call(one); });
    sin_of_a_number = fastest.seconds();
}
BENCHMARK(MathSinOfANumber);

void MathSinOfAList(benchmark::State& state)
{
    Sine sine;
    std::vector<rune::Value> items(100'000, rune::Value::real(1.0));
    auto list = rune::Value::vec(items);
    if (!list)
        std::abort();
    bench_goal::Fastest fastest;
    for (auto _ : state)
        fastest.time([&] { sine.call(*list); });
    // No more than the call on a number, give or take a fifth for the clock
    // read around each call.
    if (sin_of_a_number > 0.0) {
        state.counters["x_number"] = fastest.seconds() / sin_of_a_number;
        bench_goal::at_most(
            state, "sin of a list against sin of a number:", fastest.seconds() / sin_of_a_number, 1.2, "x");
    }
}
BENCHMARK(MathSinOfAList);

} // namespace

BENCHMARK_MAIN();
