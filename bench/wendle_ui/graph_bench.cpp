// The graph view's layout and frame: one simulation step over dots on the
// starting spiral (which keeps the density the same however many there are)
// with twice as many random links, and a settled frame of a large graph with
// the pointer over it, drawing and hit testing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gui/headless.hpp"
#include "wendle_core/vault/queries.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/graph.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace {

using wendle_ui::graph::GraphView;

// Draws random pairs until the set holds the asked number of distinct links. That needs at least
// two dots, and no more links than dots × (dots - 1) / 2, or the loop would never end.
wendle_core::vault::Graph random_graph(std::size_t dots, std::size_t links)
{
    wendle_core::vault::Graph graph;
    for (std::size_t i = 0; i < dots; ++i)
        graph.nodes.push_back("/v/note " + std::to_string(i) + ".md");
    // The fixed seed gives the same graph on every call, so two runs of one build measure the same
    // layout.
    std::mt19937 rng(144);
    std::uniform_int_distribution<std::uint32_t> pick(0, static_cast<std::uint32_t>(dots - 1));
    std::set<std::pair<std::uint32_t, std::uint32_t>> edges;
    while (edges.size() < links) {
        std::uint32_t const a = pick(rng);
        std::uint32_t const b = pick(rng);
        // Self links are dropped and the smaller index goes first, so 7-3 and 3-7 both become (3,
        // 7) and count once.
        if (a != b)
            edges.emplace(std::min(a, b), std::max(a, b));
    }
    graph.edges.assign(edges.begin(), edges.end());
    return graph;
}

GraphView built(std::size_t dots, std::size_t links)
{
    GraphView view("");
    view.rebuild(1, random_graph(dots, links), [](std::filesystem::path const&) { return nullptr; });
    view.read_shown({});
    return view;
}

void BM_GraphStep(benchmark::State& state)
{
    // The argument is the number of dots; the links are twice that, 10,000 for 5,000 dots.
    std::size_t const dots = static_cast<std::size_t>(state.range(0));
    GraphView view = built(dots, dots * 2);
    for (auto _ : state) {
        // Held warm so every step moves dots the same distance.
        view.heat = wendle_ui::graph::WARM_HEAT;
        view.step();
        benchmark::DoNotOptimize(view.dots.front().pos);
    }
    // Links grow in step with dots, so the curve fitted over N covers the growth of both.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GraphStep)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// Theme and fonts are declared before the kit, which is initialised from them; members are built
// in declaration order.
struct Frame {
    gui::headless::Headless h { { 1280, 800 } };
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };
    GraphView view = built(5000, 10000);
    std::vector<std::filesystem::path> recent;
    std::vector<wendle_ui::views::ViewAction> asks;

    Frame()
    {
        theme.apply(h.ctx());
        // Zero heat is the settled state, and BM_GraphSettledShow checks that it is still exactly
        // zero at the end.
        view.heat = 0.0f;
        view.fit(h.ctx().screen_rect());
        view.fit_pending = false;
        gui::input::RawInput raw;
        // The middle of the 1280 by 800 window. The pointer is moved once, in this first frame;
        // the later frames send no events.
        raw.events.push_back(gui::input::PointerMovedEvent { { 640, 400 } });
        h.run(std::move(raw), [&](gui::Context& ctx) { show(ctx, nullptr); });
        for (int i = 0; i < 3; ++i)
            frame(nullptr);
    }
    void show(gui::Context& ctx, std::chrono::nanoseconds* spent)
    {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        wendle_ui::views::ViewEnv env {
            .kit = kit,
            .tree = {},
            .index = nullptr,
            .resolver = nullptr,
            .recent = recent,
            .asks = asks,
            .area = ctx.screen_rect(),
            .vault_root = std::nullopt,
        };
        // The clock starts once the Ui and the environment exist, so only view.show is timed. A
        // null spent means the caller times the whole frame.
        auto const start = std::chrono::steady_clock::now();
        view.show(ui, env);
        if (spent)
            *spent = std::chrono::steady_clock::now() - start;
    }
    void frame(std::chrono::nanoseconds* spent)
    {
        h.run({}, [&](gui::Context& ctx) { show(ctx, spent); });
    }
};

void BM_GraphSettledShow(benchmark::State& state)
{
    Frame scene;
    for (auto _ : state) {
        std::chrono::nanoseconds spent {};
        scene.frame(&spent);
        // Manual timing takes seconds: 2,500,000 ns is handed over as 0.0025.
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
    // The asks are never cleared, so one from any frame, the warm-up included, shows up here.
    if (scene.view.heat != 0.0f || !scene.asks.empty())
        state.SkipWithError("the settled graph moved or asked for something");
}
BENCHMARK(BM_GraphSettledShow)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GraphSettledFrame(benchmark::State& state)
{
    Frame scene;
    for (auto _ : state)
        scene.frame(nullptr);
}
BENCHMARK(BM_GraphSettledFrame)->Unit(benchmark::kMillisecond);

} // namespace
