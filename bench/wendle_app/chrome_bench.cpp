// The window's chrome on a steady frame, without the editors it frames: the
// title bar with three pinned panels (one open, the notices one with a
// badge), the formatting bars over two notes side by side (one narrow enough
// to fold tools into "More") and a status bar with a selection, three cursors
// and the badge. What a frame of them costs, and what it allocates: nothing,
// once the first frames laid everything out. Runs on the application's
// counting allocator.

#include <benchmark/benchmark.h>

#include <vector>

#include "gui/headless.hpp"
#include "wendle_perf/heap.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/statusbar/bar.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/titlebar.hpp"
#include "wendle_ui/toolbar/bar.hpp"
#include "wendle_ui/toolbar/built_in.hpp"

namespace {

namespace statusbar = wendle_ui::statusbar;
namespace titlebar = wendle_ui::titlebar;
namespace toolbar = wendle_ui::toolbar;
using wendle_ui::icons::Icon;

void BM_SteadyChrome(benchmark::State& state)
{
    gui::headless::Headless h({ 1280, 800 });
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };

    titlebar::Bar bar;
    bar.palette_keys = "Ctrl+P";
    bar.sidebar_keys = "Ctrl+\\";
    bar.sidebar_shown = true;
    bar.panels = false;
    for (auto [icon, label] : { std::pair { Icon::List, "Outline (Ctrl+Alt+O)" },
             std::pair { Icon::Link, "Links (Ctrl+Alt+L)" }, std::pair { Icon::Bell, "Notices" } }) {
        titlebar::Tool tool;
        tool.icon = icon;
        tool.label = label;
        bar.pinned.push_back(tool);
    }
    bar.pinned[0].active = true;
    bar.pinned[2].badge = 4;

    toolbar::ToolRegistry registry;
    toolbar::Formatting formatting;
    formatting.heading = 2;
    formatting.bold = true;
    formatting.color = "teal";
    formatting.can_undo = true;
    std::vector<toolbar::ToolItem> const tools
        = registry.items(toolbar::built_in(formatting, toolbar::HEADING_LEVELS), { "Journal/Ideas.md", true });

    statusbar::TabInfo tab;
    tab.path = "Journal/Ideas.md";
    tab.words = 1234;
    tab.line = 12;
    tab.column = 30;
    tab.cursors = 3;
    tab.selected = 17;
    tab.notices = statusbar::NoticeBadge { "toggle_notices", 4, theme.accent };

    std::size_t asked = 0;
    auto frame = [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        asked += titlebar::show(ui, gui::Rect::from_min_size({ 0, 0 }, { 1280, 32 }), bar, kit).size();
        // A wide bar with every tool, and a narrow one that folds some.
        asked += toolbar::show(
            ui, kit, gui::Rect::from_min_size({ 260, 66 }, { 700, 36 }), gui::id::make("formatting-bar-1"), tools, 1.0f)
                     .has_value();
        asked += toolbar::show(
            ui, kit, gui::Rect::from_min_size({ 960, 66 }, { 320, 36 }), gui::id::make("formatting-bar-2"), tools, 1.0f)
                     .has_value();
        asked += statusbar::show(ui, gui::Rect::from_min_size({ 260, 770 }, { 1020, 30 }), &tab, kit).has_value();
    };
    theme.apply(h.ctx());
    gui::input::RawInput pointer;
    pointer.events.push_back(gui::input::PointerMovedEvent { { 640, 500 } });
    h.run(std::move(pointer), frame);
    for (int i = 0; i < 10; ++i)
        h.run({}, frame);

    std::uint64_t const before = wendle_perf::ALLOCATED.count;
    std::size_t frames = 0;
    for (auto _ : state) {
        h.run({}, frame);
        ++frames;
    }
    std::uint64_t const allocations = wendle_perf::ALLOCATED.count - before;
    benchmark::DoNotOptimize(asked);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    if (allocations != 0)
        state.SkipWithError("a steady frame of the chrome allocated");
}
BENCHMARK(BM_SteadyChrome)->Unit(benchmark::kMicrosecond);

} // namespace
