// What notices cost a frame: one that drains 10,000 queued posts (a plugin
// posting in a loop) and draws the toasts, and a warm frame with five toasts
// up, 200 kept entries and the notifications panel open beside them.

#include <benchmark/benchmark.h>

#include <string>

#include "gui/headless.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/notices_panel.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace {

using wendle_ui::notices::Kind;
using wendle_ui::notices::Notice;

// The values go in by position, so their order has to follow that of the fields in Notice. Callers
// that need a title, an action or a longer life change the result afterwards.
Notice plain(std::string text)
{
    return Notice { std::move(text), {}, std::nullopt, std::chrono::seconds(5), Kind::Info };
}

// The kit is built from the theme and the fonts, so both have to stay declared before it.
struct Screen {
    gui::headless::Headless h { { 1280, 800 } };
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };
    double now = 100.0;

    Screen() { theme.apply(h.ctx()); }

    // Runs the body in one headless frame stamped with `now`. It doesn't move the clock: frames
    // run without a change to `now` in between all see the same time.
    template<typename F> void frame(F&& body)
    {
        gui::input::RawInput raw;
        raw.time = now;
        h.run(std::move(raw), std::forward<F>(body));
    }
};

// Each iteration queues 10,000 posts outside the timing, then times the one
// frame that drains and draws them.
void BM_FrameDrainingTenThousandPosts(benchmark::State& state)
{
    Screen s;
    wendle_ui::notices::Notices notices(s.h.ctx());
    auto poster = notices.notifier();
    auto draw = [&](gui::Context& ctx) { (void)notices.show(ctx, s.kit, 1260.0f, 780.0f); };
    std::size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The number runs on across iterations, so no text repeats: the first batch ends at 9999
        // and the second starts at 10000.
        for (int k = 0; k < 10000; ++k)
            poster.notify(plain("Plugin says " + std::to_string(i++)));
        // Ten seconds is twice the life that `plain` gives, so the last batch's toasts are past
        // their time when the next one is drained.
        s.now += 10.0;
        state.ResumeTiming();
        s.frame(draw);
    }
}
BENCHMARK(BM_FrameDrainingTenThousandPosts)->Unit(benchmark::kMillisecond);

void BM_WarmFrameFiveToastsTwoHundredKept(benchmark::State& state)
{
    bool const panel = state.range(0) != 0;
    Screen s;
    wendle_ui::notices::Notices notices(s.h.ctx());
    auto poster = notices.notifier();
    for (int k = 0; k < 200; ++k) {
        Notice n = plain("Exported note " + std::to_string(k) + " as a PDF.");
        // Gives 67 of the 200 entries an action and, below, 40 a title; 14 have both, those where
        // k is a multiple of 15.
        if (k % 3 == 0)
            n = std::move(n).open("Open", "/tmp/a.pdf");
        if (k % 5 == 0)
            n.title = "Export";
        // The warm-up moves the clock by only 2.5 seconds and the timed loop not at all, so an
        // hour keeps toasts from running out.
        n.life = std::chrono::hours(1);
        poster.notify(std::move(n));
    }
    // The panel starts at x = 940, just right of the 920 handed to the toasts.
    gui::Rect const side { { 940, 0 }, { 1280, 800 } };
    auto draw = [&](gui::Context& ctx) {
        (void)notices.show(ctx, s.kit, 920.0f, 780.0f);
        if (panel) {
            gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
            (void)wendle_ui::notices_panel::show(ui, side, s.kit, notices.kept(), false, s.now);
        }
    };
    // Drains the 200 posts before timing starts, in frames at 100.0 to 102.0; the timed frames
    // then all run at 102.5.
    for (int k = 0; k < 5; ++k) {
        s.frame(draw);
        s.now += 0.5;
    }
    for (auto _ : state)
        s.frame(draw);
    if (notices.shown().size() != 5 || notices.kept().size() != 200)
        state.SkipWithError("the toasts or the kept entries are not all there");
}
BENCHMARK(BM_WarmFrameFiveToastsTwoHundredKept)->Arg(0)->Arg(1)->ArgName("panel")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
