// What tooltips cost while none shows: a frame of 1,000 buttons with and
// without `tip_with` on each, the pointer on none of them.

#include <benchmark/benchmark.h>

#include <string>

#include "gui/headless.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace {

// The frames get empty input, so no pointer event ever reaches a button. The argument chooses
// whether tips are attached, and everything else is the same in both runs.
void BM_ThousandButtonsFrame(benchmark::State& state)
{
    bool const tips = state.range(0) != 0;
    gui::headless::Headless h({ 1200, 800 });
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };
    auto frame = [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        for (int i = 0; i < 1000; ++i) {
            // Forty buttons a row, 30 apart, make 25 rows. The last, i = 999, sits at (1174, 724)
            // and ends at (1200, 750), still inside the 1200 by 800 screen.
            gui::Rect rect = gui::Rect::from_min_size(
                { 4.0f + 30.0f * static_cast<float>(i % 40), 4.0f + 30.0f * static_cast<float>(i / 40) }, { 26, 26 });
            gui::Response r = kit.button_with(ui, rect, gui::id::child(ui.id(), static_cast<std::uint64_t>(i)),
                std::nullopt, "B", wendle_ui::widgets::ButtonStyle::Plain);
            // The text is built in a callable that holds its own copy of `i`, so it doesn't depend
            // on the loop variable.
            if (tips)
                wendle_ui::widgets::Tip::tip_with(r, kit, [i] { return "Button " + std::to_string(i); });
        }
    };
    theme.apply(h.ctx());
    // Three untimed frames keep first-frame work out of the measurement.
    for (int i = 0; i < 3; ++i)
        h.run({}, frame);
    for (auto _ : state)
        h.run({}, frame);
}
BENCHMARK(BM_ThousandButtonsFrame)->Arg(0)->Arg(1)->ArgName("tips")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
