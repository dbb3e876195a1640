// The event bus on the UI thread. Every keystroke in a note publishes
// "note.changed", so publishing to many plugins whose queues are already full
// (plugins that stopped or fall behind) must stay well above 100,000 events a
// second; producers ask `wants` before building any event, so that must stay
// above 1,000,000 calls a second with 20 plugins of 10 patterns each.
#include "../goal.hpp"
#include "wendle_plugin/events.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace {

using namespace wendle_plugin::events;
using wendle_plugin::manifest::PluginId;
using wendle_plugin::permission::Permission;

constexpr wendle_plugin::permission::Set EVERYTHING { Permission::NotesRead, Permission::Keys, Permission::Sound };

PluginId plugin_number(int n)
{
    return PluginId::parse("bench.plugin-" + std::to_string(n)).value();
}

void publish_to_full_queues(benchmark::State& state)
{
    EventBus bus;
    for (int n = 0; n < 20; ++n) {
        PluginId const id = plugin_number(n);
        (void)bus.subscribe(id, n % 2 == 0 ? "note.changed" : "note.*", EVERYTHING);
        for (std::size_t k = 0; k < QUEUE_LIMIT; ++k)
            bus.tell_one(id, NoteChanged { "/home/someone/Notes/Projects/queue filler.md" });
    }
    std::filesystem::path const path = "/home/someone/Notes/Projects/A note being typed into.md";
    bench_goal::Fastest fastest;
    for (auto _ : state)
        fastest.time([&] { bus.publish(NoteChanged { path }); });
    state.SetItemsProcessed(state.iterations());
    bench_goal::at_least(state, "publishing at", 1.0 / fastest.seconds(), 100'000.0, " events a second");
    state.counters["dropped"] = static_cast<double>(bus.listeners().begin()->second.dropped);
}
BENCHMARK(publish_to_full_queues);

void wants_among_many_patterns(benchmark::State& state)
{
    constexpr std::array<std::string_view, 10> PATTERNS { "app.ready", "theme.changed", "command.ran", "sidebar.item",
        "zone.changed", "drawing.*", "hidden.changed", "vault.opened", "sound.*", "note.saved" };
    EventBus bus;
    for (int n = 0; n < 20; ++n) {
        for (std::string_view pattern : PATTERNS)
            (void)bus.subscribe(plugin_number(n), pattern, EVERYTHING);
    }
    // Every application name, covered or not, and what a script might ask.
    std::vector<std::string> asked(NAMES.begin(), NAMES.end());
    asked.emplace_back("note.changed.deep");
    asked.emplace_back("plugin.ready");
    std::size_t at = 0;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] { benchmark::DoNotOptimize(bus.wants(asked[at])); });
        at = at + 1 == asked.size() ? 0 : at + 1;
    }
    state.SetItemsProcessed(state.iterations());
    bench_goal::at_least(state, "wants at", 1.0 / fastest.seconds(), 1'000'000.0, " calls a second");
}
BENCHMARK(wants_among_many_patterns);

} // namespace
