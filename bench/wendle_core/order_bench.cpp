// The manual order: sorting a 10,000-entry tree after a walk of the vault
// (target: at most 3 ms with 50 arranged folders), and reading and writing
// the order file at 2,500, 10,000 and 40,000 ranks.
#include "../goal.hpp"
#include "wendle_core/order.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using wendle_core::order::Order;
using wendle_core::vault::Node;

fs::path const ROOT = "/home/someone/Documents/Vault";

constexpr int FOLDERS = 100;
constexpr int FILES_PER_FOLDER = 99;

/// 100 folders of 99 notes each: 10,000 entries in the walk's own order.
std::vector<Node> tree()
{
    std::vector<Node> top;
    for (int folder = 0; folder < FOLDERS; ++folder) {
        auto name = "folder " + std::to_string(folder);
        std::vector<Node> children;
        for (int file = 0; file < FILES_PER_FOLDER; ++file) {
            auto file_name = "note " + std::to_string(file) + ".md";
            children.push_back(Node { file_name, ROOT / name / file_name, std::nullopt });
        }
        top.push_back(Node { name, ROOT / name, std::move(children) });
    }
    return top;
}

/// The root and 49 folders arranged in the reverse of the walk's order, so
/// every arranged folder's sort moves every entry.
Order arranged(std::vector<Node> const& top, int folders)
{
    Order order;
    std::vector<std::string> names;
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        names.push_back(it->name);
    order.arrange(ROOT, ROOT, names);
    for (int folder = 0; folder + 1 < folders; ++folder) {
        auto const& node = top[static_cast<size_t>(folder) * 2];
        names.clear();
        for (auto it = node.children->rbegin(); it != node.children->rend(); ++it)
            names.push_back(it->path.filename().string());
        order.arrange(ROOT, node.path, names);
    }
    return order;
}

void BM_ApplyTo(benchmark::State& state)
{
    auto const top = tree();
    auto const order = arranged(top, static_cast<int>(state.range(0)));
    std::vector<Node> nodes;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        // A fresh copy in the walk's order; making it and freeing the last
        // one is no part of the sort.
        state.PauseTiming();
        nodes = top;
        state.ResumeTiming();
        fastest.time([&] { order.apply_to(ROOT, ROOT, nodes); });
        benchmark::DoNotOptimize(nodes.data());
    }
    state.counters["entries"] = FOLDERS * (FILES_PER_FOLDER + 1);
    if (state.range(0) == 50)
        bench_goal::at_most(state, "sorting with 50 arranged folders took", fastest.ms(), 3.0, " ms");
}
BENCHMARK(BM_ApplyTo)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

/// An order of `ranks` entries in folders of 100, with ranks as placing
/// leaves them (midpoints, not just multiples of 1024).
Order ranks(int64_t count)
{
    Order order;
    for (int64_t at = 0; at < count; ++at) {
        auto folder = ROOT / ("folder " + std::to_string(at / 100)) / "sub";
        order.place(ROOT, folder, "entry " + std::to_string(at) + ".md", static_cast<double>(at % 100) * 1000.5,
            static_cast<double>(at % 100) * 1000.5 + 3.0);
    }
    return order;
}

void BM_ToBytes(benchmark::State& state)
{
    auto const order = ranks(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(order.to_bytes());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ToBytes)->Arg(2'500)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

void BM_Parse(benchmark::State& state)
{
    auto const bytes = ranks(state.range(0)).to_bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(Order::parse(bytes));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Parse)->Arg(2'500)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

/// A damaged file whose counts promise far more than it holds: the reader
/// must stop where the data does.
void BM_ParseLyingCounts(benchmark::State& state)
{
    auto bytes = ranks(state.range(0)).to_bytes();
    // The folder count becomes 2^56 - 1 written in full.
    wendle_idx::bytes::Bytes lying { 'w', 'd', 'o', 2, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    size_t first_record = 5 + (state.range(0) / 100 >= 128 ? 1 : 0);
    lying.insert(lying.end(), bytes.begin() + static_cast<ptrdiff_t>(first_record), bytes.end());
    for (auto _ : state)
        benchmark::DoNotOptimize(Order::parse(lying));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseLyingCounts)->Arg(2'500)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
