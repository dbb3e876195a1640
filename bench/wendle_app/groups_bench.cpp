// The editors area's share of a steady frame: six groups laid out, their
// dividers drawn and the bodies checked for a dragged tab. It runs every
// frame, so once warm it must not allocate; the application's counting
// allocator, linked into this program, checks it.

#include <benchmark/benchmark.h>

#include <vector>

#include "gui/context.hpp"
#include "gui/ui.hpp"
#include "wendle_app/groups/area.hpp"
#include "wendle_perf/heap.hpp"

namespace {

using namespace wendle_app::groups;

Groups six_groups()
{
    std::vector<std::vector<TabId>> tabs { { 1, 2 }, { 3 }, { 4, 5, 6 }, { 7 }, { 8 }, { 9 } };
    std::vector<std::optional<TabId>> active(tabs.size());
    return Groups::restore("r(0.3 g0,0.4 c(0.5 g1,0.5 r(0.5 g2,0.5 g3)),0.3 c(0.6 g4,0.4 g5))", tabs, active, 0);
}

void BM_EditorsAreaFrame(benchmark::State& state)
{
    Groups groups = six_groups();
    auto const theme = wendle_ui::theme::Theme::light();
    gui::Context ctx;
    gui::FullOutput out;
    gui::RawInput raw;
    Laid laid;
    std::vector<Placement> bodies;
    gui::Rect const strip_row { { 260, 32 }, { 1280, 66 } };
    gui::Rect const middle { { 260, 66 }, { 1280, 770 } };
    auto frame = [&] {
        raw.screen_rect = gui::Rect { { 0, 0 }, { 1280, 800 } };
        ctx.run(
            raw,
            [&](gui::Context& c) {
                gui::ui::Ui ui(c, gui::LayerId::background(), gui::id::make("window"), c.screen_rect());
                groups.rects(middle, laid);
                bodies.clear();
                for (Placement const& placed : laid.groups)
                    bodies.push_back({ placed.group, area::place(placed.rect, middle, strip_row, 36.0f).body });
                area::show_dividers(ui, groups, laid.dividers, middle, strip_row, theme);
                benchmark::DoNotOptimize(area::show_tab_drop(ui, bodies, theme));
            },
            out);
    };
    for (int i = 0; i < 3; ++i)
        frame();
    std::uint64_t const before = wendle_perf::ALLOCATED.count;
    std::size_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    std::uint64_t const allocations = wendle_perf::ALLOCATED.count - before;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    if (allocations != 0)
        state.SkipWithError("a steady frame allocated");
}
BENCHMARK(BM_EditorsAreaFrame);

void BM_LayOutSixGroups(benchmark::State& state)
{
    Groups groups = six_groups();
    Laid laid;
    for (auto _ : state) {
        groups.rects(gui::Rect { { 260, 66 }, { 1280, 770 } }, laid);
        benchmark::DoNotOptimize(laid.dividers.data());
    }
}
BENCHMARK(BM_LayOutSixGroups);

// Eight groups in splits three deep, laid out into fresh lists each time as
// a caller without kept storage does; the target is a microsecond.
void BM_RectsEightGroupsThreeDeep(benchmark::State& state)
{
    std::vector<std::vector<TabId>> tabs { { 1 }, { 2 }, { 3 }, { 4 }, { 5 }, { 6 }, { 7 }, { 8 } };
    std::vector<std::optional<TabId>> active(tabs.size());
    Groups const groups = Groups::restore(
        "r(0.25 c(0.5 g0,0.5 r(0.5 g1,0.5 g2)),0.25 g3,0.5 c(0.3 g4,0.3 r(0.5 g5,0.5 g6),0.4 g7))", tabs, active, 0);
    for (auto _ : state) {
        Laid laid = groups.rects(gui::Rect { { 260, 66 }, { 1280, 770 } });
        benchmark::DoNotOptimize(laid.dividers.data());
    }
}
BENCHMARK(BM_RectsEightGroupsThreeDeep);

} // namespace
