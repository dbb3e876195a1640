/*
 * Times a burst of repeated writes through later::write. Two latches park the writer inside a
 * first job while the burst queues up behind it, and a round ends when later::wait returns.
 */
#include "wendle_core/later.hpp"

#include <benchmark/benchmark.h>

#include <latch>
#include <memory>
#include <string>
#include <vector>

namespace later = wendle_core::later;

namespace {

// Queues 10,000 writes over 100 files while the writer is held on another
// file, then lets it drain: 100 jobs run.
void queue_and_drain(benchmark::State& state)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 100; ++i)
        paths.push_back("/vault/notes/note" + std::to_string(i) + ".md");
    int ran = 0;
    for (auto _ : state) {
        auto release = std::make_shared<std::latch>(1);
        auto started = std::make_shared<std::latch>(1);
        later::write("/vault/held", [release, started] {
            started->count_down();
            release->wait();
        });
        // Without this wait the burst could start queuing before the writer is held, and the
        // number of jobs run would vary between rounds.
        started->wait();
        for (int i = 0; i < 10'000; ++i)
            later::write(paths[static_cast<size_t>(i % 100)], [&ran] { ++ran; });
        release->count_down();
        later::wait();
    }
    benchmark::DoNotOptimize(ran);
    // Counts the writes queued, not the jobs run.
    state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(queue_and_drain)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
