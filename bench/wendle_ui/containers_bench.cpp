// Row lists lay out only what shows, so a frame of a million rows costs what
// a frame of a hundred does; and a warm outline frame of 2,000 headings (its
// labels cached) stays well inside a frame's budget.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gui/headless.hpp"
#include "gui/scroll.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/outline_panel.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace {

// A frame of `count` 24-point rows in a 600-point list scrolled to its middle.
void BM_ScrollRowsFrame(benchmark::State& state)
{
    auto const count = static_cast<std::size_t>(state.range(0));
    gui::headless::Headless h({ 800, 700 });
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };
    gui::Id id = gui::id::make("rows");
    std::vector<std::string> labels;
    for (int i = 0; i < 64; ++i)
        labels.push_back("Row " + std::to_string(i));
    auto frame = [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        kit.scroll_rows(ui, gui::Rect::from_min_size({ 10, 10 }, { 400, 600 }), id, count, 24.0f,
            [&](gui::Ui& rows, std::size_t first, std::size_t end) {
                for (std::size_t i = first; i < end; ++i) {
                    gui::Rect r = rows.allocate_space({ rows.available_width(), 24.0f });
                    auto g = wendle_ui::styled_label(
                        rows, fonts, labels[i % labels.size()], 13.0f, 450.0f, 380.0f, theme.text, false);
                    rows.painter().galley(r.min, g, theme.text);
                }
            });
    };
    theme.apply(h.ctx());
    h.run({}, frame);
    gui::ScrollArea::scroll_to(h.ctx(), id, { 0.0f, 12.0f * static_cast<float>(count) });
    for (int i = 0; i < 3; ++i)
        h.run({}, frame);
    for (auto _ : state)
        h.run({}, frame);
}
BENCHMARK(BM_ScrollRowsFrame)->Arg(100)->Arg(1000000)->ArgName("rows")->Unit(benchmark::kMicrosecond);

// A warm frame of the outline panel over 2,000 headings of levels 1 to 4.
void BM_OutlineFrame(benchmark::State& state)
{
    gui::headless::Headless h({ 400, 900 });
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };
    std::vector<wendle_ui::outline_panel::Heading> headings;
    for (std::size_t i = 0; i < 2000; ++i)
        headings.push_back({ "Heading number " + std::to_string(i), static_cast<std::uint8_t>(1 + i % 4),
            static_cast<std::size_t>(i * 3) });
    auto frame = [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        benchmark::DoNotOptimize(
            wendle_ui::outline_panel::show(ui, gui::Rect::from_min_size({ 0, 0 }, { 300, 880 }), kit, headings, 700));
    };
    theme.apply(h.ctx());
    for (int i = 0; i < 3; ++i)
        h.run({}, frame);
    for (auto _ : state)
        h.run({}, frame);
}
BENCHMARK(BM_OutlineFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
