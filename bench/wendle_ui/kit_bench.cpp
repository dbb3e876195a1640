// The widget kit's hot paths: a styled label found in the warm cache, a
// long sparkline, and whole headless frames of the gallery's scenes once
// everything is cached.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../tests/wendle_ui/tools/foundations_scene.hpp"
#include "../../tests/wendle_ui/tools/pieces_scene.hpp"
#include "gui/headless.hpp"
#include "wendle_ui/fonts.hpp"

namespace {

// The first frame lays the label out and the second holds the whole measuring loop, so beginning
// and ending a frame isn't timed.
void BM_StyledLabelWarm(benchmark::State& state)
{
    gui::headless::Headless h({ 800, 600 });
    wendle_ui::fonts::FontSet fonts;
    gui::Color32 ink = gui::Color32::from_gray(220);
    auto frame = [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        // Text, size, weight, width and colour must stay the same as in the loop below; otherwise
        // the loop would start with a label that isn't cached yet.
        wendle_ui::styled_label(ui, fonts, "Open in new tab", 13.0f, 500.0f, 200.0f, ink, false);
    };
    h.run({}, frame);
    // The closure has to run exactly once, because a benchmark state can be looped over only once.
    h.run({}, [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        for (auto _ : state)
            benchmark::DoNotOptimize(
                wendle_ui::styled_label(ui, fonts, "Open in new tab", 13.0f, 500.0f, 200.0f, ink, false));
    });
}
BENCHMARK(BM_StyledLabelWarm);

// A cache hit for a 60-character label: the key's hash of text, scale and
// style, the look-up, the text compared and the reference taken.
void BM_LaidOutHitSixtyChars(benchmark::State& state)
{
    gui::headless::Headless h({ 800, 600 });
    wendle_ui::fonts::FontSet fonts;
    gui::Color32 ink = gui::Color32::from_gray(220);
    std::string const text = "Quarterly planning notes for the product and design reviews.";
    // Sixty characters and the closing zero make 61. The literal is repeated from the line above,
    // so edit both together.
    static_assert(sizeof("Quarterly planning notes for the product and design reviews.") == 61);
    auto frame = [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        wendle_ui::styled_label(ui, fonts, text, 13.5f, 450.0f, 400.0f, ink, false);
    };
    h.run({}, frame);
    h.run({}, [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        // An untimed call in the same frame as the loop, so the label's first use in a new frame
        // isn't measured.
        wendle_ui::styled_label(ui, fonts, text, 13.5f, 450.0f, 400.0f, ink, false);
        for (auto _ : state)
            benchmark::DoNotOptimize(wendle_ui::styled_label(ui, fonts, text, 13.5f, 450.0f, 400.0f, ink, false));
    });
}
BENCHMARK(BM_LaidOutHitSixtyChars);

void BM_FoundationsFrameWarm(benchmark::State& state)
{
    gui::headless::Headless h(kit_scene::SIZE);
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };
    auto frame = [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        kit_scene::foundations(ui, kit, true);
    };
    // Applied before the first frame, so the warm-up frames already cache text and shapes for the
    // theme that is measured.
    theme.apply(h.ctx());
    for (int i = 0; i < 3; ++i)
        h.run({}, frame);
    // Here each iteration is a complete headless frame, unlike the label benchmarks, which loop
    // inside one.
    for (auto _ : state)
        h.run({}, frame);
}
BENCHMARK(BM_FoundationsFrameWarm)->Unit(benchmark::kMicrosecond);

// Ten thousand values reduced to the maxima of a 300-point plot each frame.
void BM_SparklineTenThousand(benchmark::State& state)
{
    gui::headless::Headless h({ 328, 200 });
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };
    std::vector<double> values;
    // A wave between 2 and 8 with 12.5 added at every 97th value, starting with 17.5 at i = 0. The
    // 104 lone spikes are what a reduction to maxima has to keep.
    for (int i = 0; i < 10000; ++i)
        values.push_back(5.0 + 3.0 * std::sin(i * 0.01) + (i % 97 == 0 ? 12.5 : 0.0));
    auto frame = [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        for (auto _ : state) {
            // A new child over the same rectangle each time makes every sparkline start at the
            // same place instead of below the last one.
            gui::Ui area = ui.child(ctx.screen_rect());
            kit.sparkline(area, values, "ms", 110);
        }
    };
    // The warm-up needs its own closure: frame contains the measuring loop, so it can be run only
    // once, below.
    h.run({}, [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        kit.sparkline(ui, values, "ms", 110);
    });
    h.run({}, frame);
}
BENCHMARK(BM_SparklineTenThousand)->Unit(benchmark::kMicrosecond);

void BM_PiecesFrameWarm(benchmark::State& state)
{
    gui::headless::Headless h(pieces_scene::SIZE);
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };
    // Kept outside the closure so that the scene's state carries over from frame to frame; a new
    // one each time would undo the warm-up.
    pieces_scene::State scene;
    auto frame = [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        pieces_scene::pieces(ui, kit, scene);
    };
    theme.apply(h.ctx());
    for (int i = 0; i < 3; ++i)
        h.run({}, frame);
    for (auto _ : state)
        h.run({}, frame);
}
BENCHMARK(BM_PiecesFrameWarm)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
