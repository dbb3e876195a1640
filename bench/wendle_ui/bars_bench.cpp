// A note's two bars in one warm frame: the formatting bar of 30 tools (the
// built-in ones made from the caret's formatting, eight plugin tools from the
// registry, folded to the bar's width) and a status bar with 20 items.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gui/headless.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/statusbar/bar.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/toolbar/bar.hpp"
#include "wendle_ui/toolbar/built_in.hpp"

namespace {

namespace toolbar = wendle_ui::toolbar;
namespace statusbar = wendle_ui::statusbar;

void BM_BarsFrame(benchmark::State& state)
{
    gui::headless::Headless h({ 1000, 700 });
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };

    toolbar::ToolRegistry tools;
    for (int i = 0; i < 8; ++i) {
        toolbar::ToolItem t;
        t.id = "tool-" + std::to_string(i);
        t.hint = "Plugin tool " + std::to_string(i);
        t.group = "plugin";
        t.command = "plugin.bench." + t.id;
        t.plugin = "bench";
        t.order = 700 + i;
        // Tools 0 to 5 go left, 6 and 7 right, so both zones hold plugin tools.
        t.zone = i < 6 ? toolbar::Zone::Left : toolbar::Zone::Right;
        tools.set("bench", t);
    }
    toolbar::Formatting formatting;
    formatting.heading = 2;
    formatting.color = "teal";
    formatting.bold = true;
    formatting.can_undo = true;

    statusbar::TabInfo tab;
    tab.path = "Projects/Plans/Trip.md";
    tab.words = 1234;
    tab.line = 40;
    tab.column = 12;
    tab.edited = true;
    tab.notices = statusbar::NoticeBadge { "toggle_notices", 3, theme.warning };
    for (int i = 0; i < 20; ++i) {
        statusbar::StatusItem item
            = statusbar::StatusItem::make("item-" + std::to_string(i), "Item " + std::to_string(i));
        item.order = i;
        // Items 0, 4, 8, 12 and 16 go left and the other 15 right.
        item.side = i % 4 == 0 ? statusbar::Side::Left : statusbar::Side::Right;
        item.command = "plugin.bench.status";
        // Alternates a named colour with a hex one, so each frame meets both forms.
        item.color = i % 2 == 0 ? "accent" : "#e0914a";
        tab.items.push_back(item);
    }

    // Gathers what both bars return, at most two a frame, and is handed to `DoNotOptimize` at the
    // end so those results count as used.
    std::size_t picked = 0;
    auto frame = [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        // The list is built anew inside the frame, so making the built-in tools and joining the
        // registry's to them is part of the measured time.
        std::vector<toolbar::ToolItem> list
            = tools.items(toolbar::built_in(formatting, toolbar::HEADING_LEVELS), { "Projects/Plans/Trip.md", false });
        if (toolbar::show(ui, kit, gui::Rect::from_min_size({ 0, 0 }, { 700, 36 }), gui::id::make("bar"), list, 1.0f))
            ++picked;
        if (statusbar::show(ui, gui::Rect::from_min_size({ 0, 674 }, { 1000, 26 }), &tab, kit))
            ++picked;
    };
    theme.apply(h.ctx());
    // The pointer rests at y 300, below the toolbar's end at 36 and above the status bar's start
    // at 674, so it is over neither bar.
    gui::input::RawInput pointer;
    pointer.events.push_back(gui::input::PointerMovedEvent { { 500, 300 } });
    h.run(std::move(pointer), frame);
    // With the pointer's frame these make four untimed frames, so first-time work such as laying
    // out labels stays out of the timings.
    for (int i = 0; i < 3; ++i)
        h.run({}, frame);
    for (auto _ : state)
        h.run({}, frame);
    benchmark::DoNotOptimize(picked);
}
BENCHMARK(BM_BarsFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
