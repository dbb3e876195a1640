// A frame of the Keybindings page lays out only the rows in view: with 1,000
// commands it should cost at most half as much again as with 20, the rows
// below the window taking only their room.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../goal.hpp"
#include "gui/headless.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/settings_page/keybindings.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

/// The fastest frame with 20 commands, for the goal of 1,000.
double frame_of_20 = 0.0;

void BM_KeybindingsFrame(benchmark::State& state)
{
    auto const count = static_cast<int>(state.range(0));
    gui::headless::Headless h({ 800, 700 });
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::settings::Settings settings;
    wendle_ui::commands::CommandRegistry commands;
    for (int i = 0; i < count; ++i) {
        wendle_ui::keymap::Shortcut shortcut {
            .key = i % 2 ? wendle_ui::keymap::Key::K : wendle_ui::keymap::Key::J, .cmd = true, .alt = i % 3 == 0
        };
        commands.register_spec(wendle_ui::commands::CommandSpec(
            "bench.c" + std::to_string(i), "Group " + std::to_string(i / 40), "Command number " + std::to_string(i))
                                   .with_shortcut(shortcut));
    }
    wendle_ui::settings_page::SettingsEnv env { .theme = theme, .fonts = fonts };
    env.commands = &commands;
    wendle_ui::settings_page::Keybindings page;
    std::vector<wendle_ui::settings_page::Action> actions;
    auto frame = [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
        page.keybindings(ui, settings, env, actions);
        actions.clear();
    };
    theme.apply(h.ctx());
    for (int i = 0; i < 3; ++i)
        h.run({}, frame);
    bench_goal::Fastest fastest;
    for (auto _ : state)
        fastest.time([&] { h.run({}, frame); });
    if (state.range(0) == 20) {
        frame_of_20 = fastest.seconds();
    } else if (frame_of_20 > 0.0) {
        state.counters["x_20"] = fastest.seconds() / frame_of_20;
        bench_goal::at_most(state, "1,000 commands against 20:", fastest.seconds() / frame_of_20, 1.5, "x");
    }
}
BENCHMARK(BM_KeybindingsFrame)->Arg(20)->Arg(1000)->ArgName("commands")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
