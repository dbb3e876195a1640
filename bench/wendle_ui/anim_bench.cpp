// The animation clocks' cost per thing on screen: one clock step over 512
// live clocks, against what it can't do without, one mutex lock and one
// hash-map find in a map of the same size. The zoomed redraw of a card of
// 40 labels at a steady scale, against the same while the scale changes
// every frame; and a whole tour frame held still, which lays nothing out
// again after its first.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "gui/context.hpp"
#include "gui/headless.hpp"
#include "gui/ui.hpp"
#include "wendle_ui/anim/clock.hpp"
#include "wendle_ui/anim/scaled.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/welcome.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace {

constexpr std::uint64_t LIVE = 512;

void BM_ClockStep(benchmark::State& state)
{
    gui::headless::Headless h { { 640, 480 } };
    gui::input::RawInput raw;
    raw.time = 10.0;
    h.run(std::move(raw), [&](gui::Context& ctx) {
        for (std::uint64_t id = 0; id < LIVE; ++id)
            wendle_ui::anim::clock_in(ctx, id, false);
        std::uint64_t id = 0;
        for (auto _ : state) {
            benchmark::DoNotOptimize(wendle_ui::anim::clock_in(ctx, id, true));
            id = (id + 1) % LIVE;
        }
    });
}
BENCHMARK(BM_ClockStep);

void BM_LockAndFind(benchmark::State& state)
{
    std::mutex mutex;
    std::unordered_map<std::uint64_t, double> map;
    for (std::uint64_t id = 0; id < LIVE; ++id)
        map.emplace(id, 0.0);
    std::uint64_t id = 0;
    for (auto _ : state) {
        std::lock_guard lock(mutex);
        benchmark::DoNotOptimize(map.find(id));
        id = (id + 1) % LIVE;
    }
}
BENCHMARK(BM_LockAndFind);

constexpr int LABELS = 40;
gui::LayerId const CARD { gui::Order::Foreground, gui::Id { 0xCA4D } };
gui::LayerId const DRAWN { gui::Order::Foreground, gui::Id { 0xD4A3 } };

// One frame's worth of a card: its labels painted, then moved zoomed; the
// zoomed shapes are dropped so the frame's lists stay one card long.
void redraw_card(benchmark::State& state, bool changing)
{
    gui::headless::Headless h { { 1280, 800 } };
    wendle_ui::fonts::FontSet fonts;
    std::uint64_t const before = wendle_ui::anim::scaled::layouts();
    h.run({}, [&](gui::Context& ctx) {
        gui::Ui ui(ctx, CARD, gui::id::make("card"), ctx.screen_rect());
        std::vector<std::string> texts;
        for (int i = 0; i < LABELS; ++i)
            texts.push_back("Label number " + std::to_string(i));
        int step = 0;
        for (auto _ : state) {
            for (int i = 0; i < LABELS; ++i) {
                auto g = wendle_ui::styled_paragraph(ui, fonts, texts[i], 13.0f, 500.0f, 400.0f, gui::Color32::WHITE);
                ui.painter().galley({ 20.0f, 20.0f + 16.0f * static_cast<float>(i) }, g, gui::Color32::WHITE);
            }
            float const s = changing ? 1.0f + 0.001f * static_cast<float>(1 + step++ % 400) : 1.05f;
            wendle_ui::anim::scaled::redraw_scaled(ctx, CARD, DRAWN, gui::TSTransform { s, {} });
            benchmark::DoNotOptimize(ctx.take_layer_shapes(DRAWN));
        }
    });
    state.counters["layouts"] = benchmark::Counter(
        static_cast<double>(wendle_ui::anim::scaled::layouts() - before), benchmark::Counter::kAvgIterations);
}

void BM_RedrawScaledSteady(benchmark::State& state)
{
    redraw_card(state, false);
}
BENCHMARK(BM_RedrawScaledSteady);

void BM_RedrawScaledChanging(benchmark::State& state)
{
    redraw_card(state, true);
}
BENCHMARK(BM_RedrawScaledChanging);

// A tour frame on a slide held still in a 1280 x 800 window (zoom 1.05).
void BM_TourFrameHeld(benchmark::State& state)
{
    gui::headless::Headless h { { 1280, 800 } };
    wendle_ui::theme::Theme const theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit const kit { theme, fonts };
    wendle_ui::welcome::Welcome const tour;
    wendle_ui::wizard::Wizard wizard;
    wizard.page = static_cast<std::size_t>(state.range(0));
    wizard.elapsed = 3.0;
    wizard.paused = true;
    auto frame = [&] {
        gui::input::RawInput raw;
        raw.time = 5.0;
        h.run(std::move(raw), [&](gui::Context& ctx) { (void)tour.show(wizard, ctx, kit, 5.0, false, {}); });
    };
    frame();
    std::uint64_t const before = wendle_ui::anim::scaled::layouts();
    for (auto _ : state)
        frame();
    state.counters["layouts"] = static_cast<double>(wendle_ui::anim::scaled::layouts() - before);
}
BENCHMARK(BM_TourFrameHeld)->DenseRange(0, 6);

} // namespace
