// The one conversion every value a script hands over goes through.
// - Script to JSON and back of a 1 MB document, beside nlohmann-json's own
//   parse and dump of the same document's text: the round trip should take
//   at most twice as long.
// - A script table to a plain value and back, beside a plain deep copy of
//   the same value: at most four times as long, and growing with the input
//   alone (10 MB and ten times that).
#include "../goal.hpp"
#include "wendle_script/values.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

namespace {

using wendle_plugin::store::Value;
namespace values = wendle_script::values;

// Notes-like records: objects of texts, numbers and short lists, grouped a
// few levels deep, until the JSON text is about `bytes` long.
Value document(std::size_t bytes)
{
    std::mt19937 random(187);
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    Value::List groups;
    std::size_t size = 0;
    while (size < bytes) {
        Value::List records;
        for (int r = 0; r < 50; ++r) {
            Value::List tags;
            for (int t = pick(0, 4); t > 0; --t)
                tags.push_back(Value("tag-" + std::to_string(pick(0, 99))));
            std::string body(static_cast<std::size_t>(pick(20, 200)), 'x');
            Value::Table record {
                { "title", Value("Record " + std::to_string(size)) },
                { "body", Value(body) },
                { "words", Value(std::int64_t { pick(0, 5000) }) },
                { "score", Value(pick(0, 1000) / 7.0) },
                { "done", Value(pick(0, 1) == 1) },
                { "tags", Value(std::move(tags)) },
                { "where",
                    Value(Value::Table { { "line", Value(std::int64_t { pick(1, 900) }) },
                        { "column", Value(std::int64_t { pick(1, 80) }) } }) },
            };
            size += body.size() + 150;
            records.push_back(Value(std::move(record)));
        }
        groups.push_back(Value(Value::Table { { "records", Value(std::move(records)) } }));
    }
    return Value(Value::Table { { "groups", Value(std::move(groups)) } });
}

rune::Value script_value(Value const& plain)
{
    auto script = values::to_rune_at(plain, 0);
    if (!script)
        std::abort();
    return std::move(*script);
}

/// The fastest rounds of the conversions, by run, for the goals their
/// references check when they run after them.
double json_round_trip = 0.0;
std::map<std::int64_t, double> plain_round_trip;

void BM_ScriptToJsonToScript(benchmark::State& state)
{
    rune::Value const script = script_value(document(1 << 20));
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] {
            auto plain = values::from_rune_at(script, 0);
            auto json = values::to_json_at(*plain, 0);
            auto back = values::from_json_at(*json, 0);
            benchmark::DoNotOptimize(back);
        });
    }
    json_round_trip = fastest.seconds();
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_ScriptToJsonToScript)->Unit(benchmark::kMillisecond);

void BM_NlohmannParseAndDump(benchmark::State& state)
{
    std::string const text = values::to_json_at(document(1 << 20), 0)->dump();
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] {
            auto json = wendle_core::json::Value::parse(text);
            std::string again = json.dump();
            benchmark::DoNotOptimize(again);
        });
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    if (json_round_trip > 0.0) {
        state.counters["x_json"] = json_round_trip / fastest.seconds();
        bench_goal::at_most(
            state, "the script round trip against nlohmann's:", json_round_trip / fastest.seconds(), 2.0, "x");
    }
}
BENCHMARK(BM_NlohmannParseAndDump)->Unit(benchmark::kMillisecond);

void BM_ScriptToPlainToScript(benchmark::State& state)
{
    rune::Value const script = script_value(document(static_cast<std::size_t>(state.range(0)) << 20));
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] {
            auto plain = values::from_rune_at(script, 0);
            auto back = values::to_rune_at(*plain, 0);
            benchmark::DoNotOptimize(back);
        });
    }
    plain_round_trip[state.range(0)] = fastest.seconds();
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_ScriptToPlainToScript)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_PlainDeepCopy(benchmark::State& state)
{
    Value const plain = document(static_cast<std::size_t>(state.range(0)) << 20);
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] {
            Value copy = plain;
            benchmark::DoNotOptimize(copy);
        });
    }
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
    if (auto const trip = plain_round_trip.find(state.range(0)); trip != plain_round_trip.end()) {
        state.counters["x_copy"] = trip->second / fastest.seconds();
        bench_goal::at_most(
            state, "the table to plain and back against a deep copy:", trip->second / fastest.seconds(), 4.0, "x");
    }
}
BENCHMARK(BM_PlainDeepCopy)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
