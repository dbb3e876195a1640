// The content hash over file-sized inputs: it must keep pace with reading a
// picture from disk, and cost in proportion to the bytes (no set-up per call
// that dominates a small file).

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "wendle_remote/proto.hpp"

namespace {

std::string random_bytes(size_t size)
{
    std::mt19937_64 random(42);
    std::string out(size, '\0');
    for (char& c : out)
        c = static_cast<char>(random());
    return out;
}

void hash_bytes(benchmark::State& state)
{
    std::string const bytes = random_bytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(wendle_remote::proto::hash(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(hash_bytes)->Arg(4 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
