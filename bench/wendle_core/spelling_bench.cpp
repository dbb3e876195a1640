// The word finder runs over the lines in view whenever the editor updates its
// spelling marks, and the waypoint list is rebuilt after every vault walk.

#include "vault_sample.hpp"

#include "wendle_core/spelling.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/waypoint/list.hpp"
#include "wendle_perf/heap.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Repeats the five pieces in turn, the sixth being the first again, until the text reaches
// 1,048,576 bytes. The last piece goes in whole, so the text runs slightly over and no multi-byte
// character is cut at its end.
std::string mixed_megabyte()
{
    static constexpr std::string_view PIECES[] = {
        "The quick brown fox doesn't jump over the lazy dog. ",
        "See [[Projects/Plan|the plan]] and https://example.com/a?b=c for more. ",
        "**Bold** _snake_case_ `code` na\u00efve caf\u00e9 stra\u00dfe r\u00e9sum\u00e9, ",
        "NASA iPhone 2nd 3.14 e-mail notes.md <b>tag</b>\n",
        "\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440 \u2014 \u65e5\u672c\u8a9e\u306e\u6587\u7ae0 ",
    };
    std::string text;
    for (size_t i = 0; text.size() < (1u << 20); ++i)
        text += PIECES[i % std::size(PIECES)];
    return text;
}

// Besides the time, this holds the word finder to a rule: walking the words of a text must not
// allocate.
void BM_WordsInMixedText(benchmark::State& state)
{
    std::string const text = mixed_megabyte();
    size_t words = 0;
    // Read after the text is built, so that the text's own allocations don't count against the
    // word finder.
    std::uint64_t const before = wendle_perf::ALLOCATED.count;
    for (auto _ : state) {
        for (auto const& span : wendle_core::spelling::words_in(text)) {
            benchmark::DoNotOptimize(span);
            ++words;
        }
    }
    std::uint64_t const allocations = wendle_perf::ALLOCATED.count - before;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["allocs_per_run"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["words"] = static_cast<double>(words) / static_cast<double>(state.iterations());
    // Tests the total and not the average: one allocation in 100 iterations shows as 0.01 per run
    // and still fails.
    if (allocations != 0)
        state.SkipWithError("the word finder allocated");
}
BENCHMARK(BM_WordsInMixedText)->Unit(benchmark::kMillisecond);

void BM_WaypointOfTheRoot(benchmark::State& state)
{
    auto const& vault = wendle_bench::vault::mem_vault();
    // The walk, the resolver and an index left empty are made once, outside the loop, so only the
    // making of the list is timed.
    auto const tree = wendle_core::vault::scan_in(*vault).tree;
    wendle_core::vault::Resolver const resolver(vault->root(), tree);
    wendle_core::vault::NoteIndex const index;
    auto const note = vault->root() / "Home.md";
    size_t bytes = 0;
    for (auto _ : state) {
        std::string const body = wendle_core::waypoint::contents(tree, vault->root(), note, resolver, index);
        // Overwritten each time, not summed, so the counter shows the length of one list.
        bytes = body.size();
        benchmark::DoNotOptimize(body.data());
    }
    state.counters["body_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * wendle_bench::vault::NOTES);
}
BENCHMARK(BM_WaypointOfTheRoot)->Unit(benchmark::kMillisecond);

} // namespace
