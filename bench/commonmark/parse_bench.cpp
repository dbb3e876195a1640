// Parse time of our parser on note-like text, and on pathological inputs at
// growing sizes: the reported complexity must come out as O(N).

#include "commonmark/parser.hpp"
#include "inputs.hpp"

#include <benchmark/benchmark.h>

namespace {

std::string repeat(std::string_view unit, size_t times)
{
    std::string out;
    out.reserve(unit.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

std::string pathological(int kind, size_t n)
{
    switch (kind) {
    case 0:
        return repeat("[[", n);
    case 1:
        return repeat(">", n) + " a\n";
    case 2:
        return repeat("*a _b ", n);
    case 3:
        return repeat("[", n) + "a" + repeat("]", n);
    case 4:
        return repeat("- ", n) + "a\n";
    case 5: {
        // Nested list items, each on its own line, one level deeper each time.
        std::string out;
        size_t lines = n / 64;
        for (size_t i = 0; i < lines; ++i)
            out += std::string(std::min<size_t>(i * 2, 60), ' ') + "- item\n";
        return out;
    }
    case 6:
        return repeat("`a``b", n);
    case 7:
        return repeat("<!--a $", n);
    default:
        return repeat("[a](b ", n);
    }
}

char const* const NAMES[]
    = { "[[", ">", "*a _b", "nested [ ]", "- - -", "list lines", "backticks", "<!-- and $", "[a](b" };

void notes(benchmark::State& state)
{
    std::string text = commonmark_bench::note_like();
    commonmark::Parser parser(commonmark::Options::all());
    // Measure re-parses, as the editor does them: buffers already grown.
    parser.parse(text);
    for (auto _ : state) {
        auto parsed = parser.parse(text);
        benchmark::DoNotOptimize(parsed.events.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(notes)->Unit(benchmark::kMillisecond);

template<int KIND> void pathological_input(benchmark::State& state)
{
    std::string text = pathological(KIND, static_cast<size_t>(state.range(0)));
    state.SetLabel(NAMES[KIND]);
    commonmark::Parser parser(commonmark::Options::all());
    // Measure re-parses, as the editor does them: buffers already grown.
    parser.parse(text);
    for (auto _ : state) {
        auto parsed = parser.parse(text);
        benchmark::DoNotOptimize(parsed.events.data());
    }
    state.SetComplexityN(static_cast<int64_t>(text.size()));
}

// Sizes double from 25,000 to 200,000 repetitions; Complexity fits the times
// to O(N) and reports how well they follow it.
#define WENDLE_PATHOLOGICAL(kind)                                                                                      \
    BENCHMARK_TEMPLATE(pathological_input, kind)                                                                       \
        ->RangeMultiplier(2)                                                                                           \
        ->Range(25000, 200000)                                                                                         \
        ->Complexity(benchmark::oN)                                                                                    \
        ->Unit(benchmark::kMillisecond)

WENDLE_PATHOLOGICAL(0);
WENDLE_PATHOLOGICAL(1);
WENDLE_PATHOLOGICAL(2);
WENDLE_PATHOLOGICAL(3);
WENDLE_PATHOLOGICAL(4);
WENDLE_PATHOLOGICAL(5);
WENDLE_PATHOLOGICAL(6);
WENDLE_PATHOLOGICAL(7);
WENDLE_PATHOLOGICAL(8);

} // namespace
