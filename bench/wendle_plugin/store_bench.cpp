// Reading and writing plugin store files. A store is read whenever a
// plugin's script changes it, and rendered whole by every data set to
// measure it against its limit, so both must stay fast at the full 1 MiB.
#include "wendle_plugin/store.hpp"
#include "wendle_plugin/toml/document.hpp"

#include <benchmark/benchmark.h>
#include <toml++/toml.h>

#include <string>

namespace {

using wendle_plugin::store::Store;
using wendle_plugin::store::Value;

// About `bytes` of what plugins keep: counters, names, lists, small tables,
// arrays of tables.
Store store_of_size(std::size_t bytes)
{
    Store store;
    store.version = "2.4.1";
    for (int i = 0; store.to_text().size() < bytes; ++i) {
        for (int j = 0; j < 64; ++j, ++i) {
            std::string const key = "entry-" + std::to_string(i);
            switch (i % 5) {
            case 0:
                store.data[key] = Value(static_cast<std::int64_t>(i) * 7919);
                break;
            case 1:
                store.data[key] = Value("a note about item " + std::to_string(i) + " with \"quotes\" and \u00e9");
                break;
            case 2:
                store.data[key] = Value(Value::List { Value(1.5), Value(std::int64_t { 2 }), Value("three") });
                break;
            case 3:
                store.data[key] = Value(Value::Table { { "done", Value(true) }, { "score", Value(0.25 * i) } });
                break;
            default:
                store.data[key] = Value(Value::List { Value(Value::Table { { "n", Value(std::int64_t { i }) } }),
                    Value(Value::Table { { "n", Value(std::int64_t { -i }) } }) });
            }
        }
    }
    return store;
}

std::string const& document()
{
    static std::string const text = store_of_size(1 << 20).to_text();
    return text;
}

void parse_ours(benchmark::State& state)
{
    std::string const& text = document();
    for (auto _ : state) {
        auto read = wendle_plugin::toml::parse(text);
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parse_ours)->Unit(benchmark::kMillisecond);

void parse_tomlplusplus(benchmark::State& state)
{
    std::string const& text = document();
    for (auto _ : state) {
        auto read = toml::parse(text);
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parse_tomlplusplus)->Unit(benchmark::kMillisecond);

void render_store(benchmark::State& state)
{
    Store const store = store_of_size(1 << 20);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = store.to_text();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(render_store)->Unit(benchmark::kMillisecond);

// A data set in a store near its limit: render, measure, keep.
void set_at_the_limit(benchmark::State& state)
{
    Store store = store_of_size((1 << 20) - 4096);
    for (auto _ : state) {
        auto done = store.set("counter", Value(static_cast<std::int64_t>(state.iterations())));
        benchmark::DoNotOptimize(done);
    }
}
BENCHMARK(set_at_the_limit)->Unit(benchmark::kMillisecond);

// Nesting, the hostile input of a recursive reader, at 1, 4 and 16 times the
// count: the time grows with the text, and at 128 levels the reader stops.
std::string nested(std::int64_t count)
{
    std::string text;
    for (std::int64_t i = 0; i < count; ++i)
        text += "[[deep]]\nv = [[[[[[[[1]]]]]]]]\nw = {a = {b = {c = {d = 1}}}}\n";
    text += "too_deep = " + std::string(200, '[');
    return text;
}

void parse_nested(benchmark::State& state)
{
    std::string const text = nested(state.range(0));
    for (auto _ : state) {
        auto read = wendle_plugin::toml::parse(text);
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parse_nested)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// The same text without its refused end, for toml++, whose own limit is lower.
void parse_nested_tomlplusplus(benchmark::State& state)
{
    std::string text = nested(state.range(0));
    text.resize(text.rfind("too_deep"));
    for (auto _ : state) {
        auto read = toml::parse(text);
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parse_nested_tomlplusplus)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
