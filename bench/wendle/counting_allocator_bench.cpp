#include "wendle/counting_allocator.hpp"

#include <benchmark/benchmark.h>
#include <mimalloc.h>

#include <new>

namespace {

// Each loop keeps one more block of its own size alive. A page whose only block
// is freed on every round sends each free down mimalloc's page-retire path, a
// state a working heap is rarely in; and which size classes start out holding
// the harness's own blocks is luck (the prefix that carries a block's size
// moves 64-byte requests to another class), so without it the loops would
// measure different paths of mimalloc rather than the counting.
void counting_new_delete_64(benchmark::State& state)
{
    void* kept = ::operator new(64);
    for (auto _ : state) {
        void* block = ::operator new(64);
        benchmark::DoNotOptimize(block);
        ::operator delete(block, 64);
    }
    ::operator delete(kept, 64);
}
BENCHMARK(counting_new_delete_64);
// Every thread at once: the counters must not make the threads wait on each other.
BENCHMARK(counting_new_delete_64)->Threads(8)->UseRealTime();

void bare_mimalloc_64(benchmark::State& state)
{
    void* kept = mi_malloc(64);
    for (auto _ : state) {
        void* block = mi_malloc(64);
        benchmark::DoNotOptimize(block);
        mi_free(block);
    }
    mi_free(kept);
}
BENCHMARK(bare_mimalloc_64);
BENCHMARK(bare_mimalloc_64)->Threads(8)->UseRealTime();

// mimalloc's own C++ operators, as its header defines them for a program that
// replaces new and delete with them and counts nothing: the same call into an
// operator that the counting one makes.
[[gnu::noinline]] void* mimalloc_new(std::size_t size)
{
    return mi_new(size);
}

[[gnu::noinline]] void mimalloc_delete(void* block, std::size_t size) noexcept
{
    mi_free_size(block, size);
}

void mimalloc_new_delete_64(benchmark::State& state)
{
    void* kept = mimalloc_new(64);
    for (auto _ : state) {
        void* block = mimalloc_new(64);
        benchmark::DoNotOptimize(block);
        mimalloc_delete(block, 64);
    }
    mimalloc_delete(kept, 64);
}
BENCHMARK(mimalloc_new_delete_64);

void bare_mimalloc_aligned_64(benchmark::State& state)
{
    void* kept = mi_malloc_aligned(64, alignof(std::max_align_t));
    for (auto _ : state) {
        void* block = mi_malloc_aligned(64, alignof(std::max_align_t));
        benchmark::DoNotOptimize(block);
        mi_free(block);
    }
    mi_free(kept);
}
BENCHMARK(bare_mimalloc_aligned_64);

// Many live blocks, so the allocators work beyond one recycled slot.
enum class Through { counting, mimalloc_operators, bare_calls };

template<Through through> void churn_64(benchmark::State& state)
{
    constexpr int COUNT = 1024;
    void* blocks[COUNT];
    for (auto _ : state) {
        for (void*& block : blocks) {
            if constexpr (through == Through::counting)
                block = ::operator new(64);
            else if constexpr (through == Through::mimalloc_operators)
                block = mimalloc_new(64);
            else
                block = mi_malloc(64);
            benchmark::DoNotOptimize(block);
        }
        for (void* block : blocks) {
            if constexpr (through == Through::counting)
                ::operator delete(block, 64);
            else if constexpr (through == Through::mimalloc_operators)
                mimalloc_delete(block, 64);
            else
                mi_free(block);
        }
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK_TEMPLATE(churn_64, Through::counting)->Name("counting_churn_64");
BENCHMARK_TEMPLATE(churn_64, Through::mimalloc_operators)->Name("mimalloc_new_delete_churn_64");
BENCHMARK_TEMPLATE(churn_64, Through::bare_calls)->Name("bare_mimalloc_churn_64");

} // namespace
