#include "wendle/counting_allocator.hpp"

#include <benchmark/benchmark.h>
#include <mimalloc.h>

#include <new>

namespace {

void counting_new_delete_64(benchmark::State& state)
{
    for (auto _ : state) {
        void* block = ::operator new(64);
        benchmark::DoNotOptimize(block);
        ::operator delete(block, 64);
    }
}
BENCHMARK(counting_new_delete_64);
// Every thread at once: the counters must not make the threads wait on each other.
BENCHMARK(counting_new_delete_64)->Threads(8)->UseRealTime();

void bare_mimalloc_64(benchmark::State& state)
{
    for (auto _ : state) {
        void* block = mi_malloc(64);
        benchmark::DoNotOptimize(block);
        mi_free(block);
    }
}
BENCHMARK(bare_mimalloc_64);
BENCHMARK(bare_mimalloc_64)->Threads(8)->UseRealTime();

void bare_mimalloc_aligned_64(benchmark::State& state)
{
    for (auto _ : state) {
        void* block = mi_malloc_aligned(64, alignof(std::max_align_t));
        benchmark::DoNotOptimize(block);
        mi_free(block);
    }
}
BENCHMARK(bare_mimalloc_aligned_64);

// Many live blocks, so the allocators work beyond one recycled slot.
template<bool counting> void churn_64(benchmark::State& state)
{
    constexpr int COUNT = 1024;
    void* blocks[COUNT];
    for (auto _ : state) {
        for (void*& block : blocks) {
            block = counting ? ::operator new(64) : mi_malloc(64);
            benchmark::DoNotOptimize(block);
        }
        for (void* block : blocks) {
            if (counting)
                ::operator delete(block);
            else
                mi_free(block);
        }
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK_TEMPLATE(churn_64, true)->Name("counting_churn_64");
BENCHMARK_TEMPLATE(churn_64, false)->Name("bare_mimalloc_churn_64");

} // namespace
