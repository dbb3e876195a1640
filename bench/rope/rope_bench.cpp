/*
 * Times a rope's small edits, line lookups and construction on generated text of several sizes.
 * Random positions come from fixed seeds, so a run repeats the same sequence.
 */
#include "rope/rope.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

// Whole lines are added until the size is reached, so it can be passed: 1024 bytes asked give 22
// lines of 47 bytes, 1034 in all. The two multi-byte characters make character and byte positions
// differ.
std::string sample_text(size_t bytes)
{
    std::string const line = "Some words of a note, with \u00e9 and \u20ac in them.\n";
    std::string text;
    while (text.size() < bytes)
        text += line;
    return text;
}

void insert_and_remove(benchmark::State& state)
{
    rope::Rope text(sample_text(static_cast<size_t>(state.range(0))));
    std::mt19937 random(1);
    for (auto _ : state) {
        size_t const at = random() % text.len_chars();
        // The pair leaves the text as it was, so its length holds steady over the iterations.
        text.insert(at, "x");
        text.remove(at, at + 1);
    }
}
BENCHMARK(insert_and_remove)->Arg(1 << 10)->Arg(1 << 20)->Arg(16 << 20);

void line_lookups(benchmark::State& state)
{
    rope::Rope const text(sample_text(static_cast<size_t>(state.range(0))));
    std::mt19937 random(2);
    for (auto _ : state) {
        size_t const line = text.line_of(random() % text.len_chars());
        benchmark::DoNotOptimize(text.line_start(line));
        benchmark::DoNotOptimize(text.line_end(line));
    }
}
BENCHMARK(line_lookups)->Arg(1 << 10)->Arg(1 << 20);

void build_from_text(benchmark::State& state)
{
    std::string const text = sample_text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        rope::Rope const built(text);
        benchmark::DoNotOptimize(built.len_lines());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(build_from_text)->Arg(1 << 20);

} // namespace
