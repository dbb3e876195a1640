// A frame of the theme studio lays out only the rows in view: the Colors tab
// with 200 plugin colours should cost at most a fifth more than with none,
// and the Icons tab with 500 icons registered at run time likewise.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "../goal.hpp"
#include "gui/headless.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/icons/registry.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/studio.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

/// The fastest frame of each tab with nothing added, for the goal with
/// many.
std::map<wendle_ui::studio::StudioTab, double> bare_frame;

// Times frames of one tab and links two runs through `bare_frame`: the run with argument 0 leaves
// its fastest frame there, and the run with many divides its own by it. The bare run must
// therefore come first; without it no ratio or goal is reported.
void run_frames(benchmark::State& state, wendle_ui::theme::Theme& theme, wendle_ui::studio::StudioTab tab)
{
    gui::headless::Headless h({ 800, 700 });
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::settings::Settings settings;
    wendle_ui::settings_page::SettingsEnv env { .theme = theme, .fonts = fonts };
    wendle_ui::studio::Studio page;
    page.tab = tab;
    std::vector<wendle_ui::settings_page::Action> actions;
    // The actions of a frame are dropped at once, so the vector does not grow over the iterations.
    auto frame = [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        page.draw(ui, settings, env, actions);
        actions.clear();
    };
    theme.apply(h.ctx());
    // Three untimed frames keep first-time work out of the figures.
    for (int i = 0; i < 3; ++i)
        h.run({}, frame);
    bench_goal::Fastest fastest;
    for (auto _ : state)
        fastest.time([&] { h.run({}, frame); });
    if (state.range(0) == 0) {
        // The benchmark library may call the function several times while it settles the iteration
        // count; each call overwrites the entry, so the last one stands.
        bare_frame[tab] = fastest.seconds();
    } else if (auto const bare = bare_frame.find(tab); bare != bare_frame.end()) {
        // A bare frame of 100 µs and a full one of 115 µs give 1.15, within the goal of 1.2.
        state.counters["x_none"] = fastest.seconds() / bare->second;
        bench_goal::at_most(state, "the tab with many against none:", fastest.seconds() / bare->second, 1.2, "x");
    }
}

void BM_StudioColorsFrame(benchmark::State& state)
{
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    // Ten colours share a group, so 200 of them make groups 0 to 19. The index is also the blue
    // channel, which stays distinct up to 255.
    for (int i = 0; i < state.range(0); ++i)
        theme.plugin_colors.push_back(wendle_ui::theme::PluginColor { .name = "bench/c" + std::to_string(i),
            .label = "Colour " + std::to_string(i),
            .plugin = "group " + std::to_string(i / 10),
            .follows = std::nullopt,
            .dark = gui::Color32::from_rgb(10, 20, static_cast<std::uint8_t>(i)),
            .light = std::nullopt });
    run_frames(state, theme, wendle_ui::studio::StudioTab::Colors);
}
BENCHMARK(BM_StudioColorsFrame)->Arg(0)->Arg(200)->ArgName("plugin_colours")->Unit(benchmark::kMicrosecond);

void BM_StudioIconsFrame(benchmark::State& state)
{
    std::string_view const svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><circle cx=\"8\" "
                                 "cy=\"8\" r=\"6\"/></svg>";
    std::vector<std::string> names;
    // Icons are registered by name outside any object of this function, so the names are kept to
    // take them out again once the frames are done. Left in, they would be there for later runs,
    // the bare one included.
    for (int i = 0; i < state.range(0); ++i) {
        names.push_back("bench.icon" + std::to_string(i));
        (void)wendle_ui::icons::register_icon(names.back(), svg, true, wendle_ui::icons::Icon::Star);
    }
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    run_frames(state, theme, wendle_ui::studio::StudioTab::Icons);
    for (std::string const& name : names)
        wendle_ui::icons::unregister(name);
}
BENCHMARK(BM_StudioIconsFrame)->Arg(0)->Arg(500)->ArgName("runtime_icons")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
