// A tab strip's frame: 20 tabs against 200, both overflowing a 1,000-point
// strip. Only the shown tabs are laid out and the titles' widths come from
// the cache, so the larger group should cost little more.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gui/headless.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/tabs.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

void BM_TabStripFrame(benchmark::State& state)
{
    auto const count = static_cast<std::size_t>(state.range(0));
    gui::headless::Headless h({ 1000, 200 });
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < count; ++i)
        titles.push_back("Meeting notes " + std::to_string(i));
    std::vector<wendle_ui::tabs::TabInfo> tabs(count);
    for (std::size_t i = 0; i < count; ++i) {
        tabs[i].title = titles[i];
        tabs[i].id = i + 1;
        tabs[i].dirty = i % 5 == 0;
    }
    wendle_ui::tabs::Group const group { 1, count / 2, true, false };
    std::size_t actions = 0;
    auto frame = [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        actions += wendle_ui::tabs::show(ui, gui::Rect::from_min_size({ 0, 0 }, { 1000, 34 }), tabs, group, kit).size();
    };
    theme.apply(h.ctx());
    gui::input::RawInput pointer;
    pointer.events.push_back(gui::input::PointerMovedEvent { { 500, 150 } });
    h.run(std::move(pointer), frame);
    for (int i = 0; i < 3; ++i)
        h.run({}, frame);
    for (auto _ : state)
        h.run({}, frame);
    benchmark::DoNotOptimize(actions);
}
BENCHMARK(BM_TabStripFrame)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
