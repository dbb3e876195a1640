/*
 * Times how long the keymap takes to match one frame's key events against a crowded command
 * registry. The built-in commands, 200 plugin commands and two keymap lines are set up once, then
 * every iteration passes a fresh copy of the same ten events to keymap::take.
 */
#include "wendle_ui/commands.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/keymap_input.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using gui::input::Event;
using gui::input::Key;
using gui::input::KeyEvent;
using wendle_ui::commands::CommandRegistry;
using wendle_ui::commands::CommandSpec;
namespace keymap = wendle_ui::keymap;

// Every frame hands its key presses to the keymap: the built-in commands plus
// many plugin commands (with defaults that clash) must not cost a frame.
void take_from_a_frame(benchmark::State& state)
{
    auto registry = CommandRegistry::builtin();
    for (int i = 0; i < 200; ++i) {
        // Keys repeat every 35 commands, so some defaults are identical: commands 1 and 71 share a
        // key, both are odd and neither divides by three.
        auto key = static_cast<keymap::Key>(static_cast<int>(keymap::Key::F1) + i % 35);
        registry.register_spec(CommandSpec("plugin" + std::to_string(i / 10) + ".command" + std::to_string(i), "Plugin",
            "Command " + std::to_string(i))
                                   .from_plugin("plugin" + std::to_string(i / 10))
                                   .with_shortcut(keymap::Shortcut { key, true, false, i % 2 == 0, i % 3 == 0 }));
    }
    keymap::Keymap map;
    map.apply_line("bold", "");
    // The id has to match a registered one: for i = 31 the plugin number is 31 / 10 = 3.
    map.apply_line("plugin3.command31", "Cmd+Alt+J");
    gui::input::Modifiers ctrl;
    ctrl.ctrl = true;
    ctrl.command = true;
    std::vector<Event> const frame {
        KeyEvent { Key::A, true, false, {} },
        KeyEvent { Key::P, true, false, ctrl },
        KeyEvent { Key::B, true, false, ctrl },
        KeyEvent { Key::F5, true, false, ctrl },
        KeyEvent { Key::F30, true, true, ctrl },
        KeyEvent { Key::ArrowDown, true, false, {} },
        KeyEvent { Key::Z, true, false, ctrl },
        KeyEvent { Key::Enter, true, false, {} },
        KeyEvent { Key::J, true, false, ctrl },
        KeyEvent { Key::A, false, false, {} },
    };
    for (auto _ : state) {
        // take gets a list it may change, so each iteration starts from a new copy; the copying is
        // part of the measured time.
        auto events = frame;
        auto ids = keymap::take(map, registry, events, keymap::Scope::App);
        benchmark::DoNotOptimize(ids);
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(take_from_a_frame)->Unit(benchmark::kMicrosecond);

} // namespace
