// Reading and copying plugin view trees. A script may send a new view every
// frame, and the view hub copies each tree it keeps, so both must stay far
// inside a frame even for a tree at the 2000-part limit.
#include "wendle_plugin/view.hpp"

#include <benchmark/benchmark.h>

namespace {

using wendle_plugin::store::Value;
namespace view = wendle_plugin::view;

Value part(std::string kind, Value::Table rest)
{
    rest["kind"] = Value(std::move(kind));
    return Value(std::move(rest));
}

// 2000 parts of the kinds a busy panel shows: folds of rows, checks, notes,
// progress bars and captions, some of them coming in with an entrance.
Value mixed_view()
{
    Value::List folds;
    std::size_t parts = 1;
    for (int f = 0; parts < 2000; ++f) {
        Value::List items;
        ++parts;
        for (int i = 0; i < 24 && parts < 2000; ++i, ++parts) {
            std::string const n = std::to_string(f * 100 + i);
            switch (i % 5) {
            case 0:
                items.push_back(part("row",
                    { { "text", Value("Row " + n) }, { "hint", Value("hint") },
                        { "actions", Value(Value::List { part("a", { { "icon", "x" }, { "target", "t" } }) }) } }));
                break;
            case 1:
                items.push_back(part("check", { { "text", Value("Task " + n) }, { "done", Value(i % 2 == 0) } }));
                break;
            case 2:
                items.push_back(Value("A plain note " + n));
                break;
            case 3:
                items.push_back(part("progress", { { "value", Value(0.5) }, { "enter", "fade" } }));
                break;
            default:
                items.push_back(part("caption", { { "text", Value("Caption " + n) } }));
            }
        }
        folds.push_back(
            part("fold", { { "title", Value("Fold " + std::to_string(f)) }, { "items", Value(std::move(items)) } }));
    }
    return Value(std::move(folds));
}

void BM_ReadMixedView(benchmark::State& state)
{
    Value const value = mixed_view();
    for (auto _ : state) {
        std::uint64_t count = 0;
        benchmark::DoNotOptimize(view::read(value, 0, count));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadMixedView);

void BM_CopyTree(benchmark::State& state)
{
    std::uint64_t count = 0;
    view::Node const tree = view::read(mixed_view(), 0, count);
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.clone());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyTree);

} // namespace

BENCHMARK_MAIN();
