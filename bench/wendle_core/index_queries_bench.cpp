// The note index of the shared 10,000-note vault saved into its derived-index
// section and filled back from it (beside the first refresh on one thread
// that the saved section spares a start), and the questions asked across its
// notes: backlinks of one note, the graph and the mention counts.
#include "vault_sample.hpp"
#include "wendle_core/vault/index.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace wendle_core::vault;
using wendle_bench::vault::mem_vault;
using wendle_bench::vault::NOTES;

Workers const ONE_THREAD { 1, nullptr };

// What the benchmarks below share. The members build on each other: the resolver and the index are
// made from the tree, and the file holds the index's section in a finished container.
struct Sample {
    std::vector<Node> tree;
    Resolver resolver;
    NoteIndex index;
    wendle_idx::bytes::Bytes file;
};

// Built on the first call and kept until exit, so references into it stay valid. Each benchmark
// calls it ahead of its loop, which keeps the build out of the measured time whichever one runs
// first.
Sample const& sample()
{
    static Sample const made = [] {
        Sample sample;
        auto const& vault = *mem_vault();
        sample.tree = scan_in(vault).tree;
        sample.resolver = Resolver(vault.root(), sample.tree);
        (void)sample.index.refresh_in(vault, sample.tree, ONE_THREAD);
        wendle_idx::Container container;
        // take_from opens the file with this same key, so change both together.
        container.key = "bench";
        container.sections.push_back(sample.index.notes_section());
        sample.file = std::move(container).finish().file;
        return sample;
    }();
    return made;
}

/// Frees a filled index with the clock stopped: taking it down is no part of
/// what is measured.
void drop_untimed(benchmark::State& state, NoteIndex& index)
{
    state.PauseTiming();
    {
        // The inner block ends this object's life, and with it that of the contents moved in,
        // before the clock resumes. Otherwise the caller's index would be destroyed at the end of
        // its loop body with the clock running.
        auto done = std::move(index);
    }
    state.ResumeTiming();
}

void first_refresh(benchmark::State& state)
{
    auto const& vault = *mem_vault();
    auto const& tree = sample().tree;
    for (auto _ : state) {
        // A new index each round, so each refresh starts with nothing filled in.
        NoteIndex index;
        benchmark::DoNotOptimize(index.refresh_in(vault, tree, ONE_THREAD));
        drop_untimed(state, index);
    }
    state.SetItemsProcessed(state.iterations() * NOTES);
}

void notes_section(benchmark::State& state)
{
    auto const& index = sample().index;
    size_t bytes = 0;
    for (auto _ : state) {
        auto section = index.notes_section();
        bytes = section.bytes.size();
        benchmark::DoNotOptimize(section);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * NOTES);
}

void take_from(benchmark::State& state)
{
    // Opened once ahead of the loop, so the rounds time filling an index, not opening the
    // container.
    auto reading = wendle_idx::Reading::open(sample().file, "bench");
    for (auto _ : state) {
        NoteIndex index;
        index.take_from(*reading);
        benchmark::DoNotOptimize(index.notes().size());
        drop_untimed(state, index);
    }
    state.SetItemsProcessed(state.iterations() * NOTES);
}

void backlinks(benchmark::State& state)
{
    auto const& made = sample();
    // The note's path is joined to the resolver's root, so the query gets a path inside the vault
    // the sample was built from.
    auto const note = made.resolver.root() / wendle_bench::vault::note_path(42);
    size_t found = 0;
    for (auto _ : state) {
        auto linking = made.index.backlinks(made.resolver, note);
        found = linking.size();
        benchmark::DoNotOptimize(linking);
    }
    state.counters["found"] = static_cast<double>(found);
}

void graph(benchmark::State& state)
{
    auto const& made = sample();
    size_t edges = 0;
    for (auto _ : state) {
        auto drawn = made.index.graph(made.resolver);
        edges = drawn.edges.size();
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["edges"] = static_cast<double>(edges);
}

void mentions(benchmark::State& state)
{
    auto const& index = sample().index;
    for (auto _ : state)
        benchmark::DoNotOptimize(index.mentions());
    state.SetItemsProcessed(state.iterations() * NOTES);
}

} // namespace

// This and take_from stop the clock inside their loops; for both, wall-clock time decides the
// iteration count and the rate.
BENCHMARK(first_refresh)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(take_from)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(notes_section)->Unit(benchmark::kMillisecond);
BENCHMARK(backlinks)->Unit(benchmark::kMillisecond);
BENCHMARK(graph)->Unit(benchmark::kMillisecond);
BENCHMARK(mentions)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
