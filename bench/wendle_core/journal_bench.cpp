#include "wendle_core/journal.hpp"

#include <benchmark/benchmark.h>

namespace journal = wendle_core::journal;

namespace {

// A typical line: a source, a short message and two fields, into a full ring.
void push(benchmark::State& state)
{
    journal::Journal kept;
    journal::Entry entry;
    entry.source = "wendle_core::vault";
    entry.message = "saved note";
    entry.fields = { { "path", "notes/today.md" }, { "bytes", "2048" } };
    entry.time = 1'780'000'000.5;
    for (auto _ : state)
        kept.push(entry);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(push);

} // namespace
