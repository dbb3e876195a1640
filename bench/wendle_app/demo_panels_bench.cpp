// What the sample "Note info" panel works out from the open note every
// frame, over a note of 1 MiB: the text taken from the rope, then its words,
// lines, headings and links. It must stay well under 2 ms so that typing in
// a large note doesn't drop frames while the panel is open.

#include <benchmark/benchmark.h>

#include <string>

#include "../goal.hpp"
#include "rope/rope.hpp"
#include "wendle_app/demo/panels.hpp"

namespace {

void BM_NoteInfoFacts(benchmark::State& state)
{
    std::string const block = "## A heading\n\nA line of a long note with [[a link]], words\u00a0and a number 12345.\n"
                              "- [ ] a task to do\n- [x] one done\n\n";
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0)))
        text += block;
    rope::Rope const note(text);
    std::size_t total = 0;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] {
            std::string const whole = note.to_string();
            auto const counted = wendle_app::demo::facts(whole);
            total += counted.words + counted.lines + counted.headings + counted.links;
        });
        benchmark::DoNotOptimize(total);
    }
    state.SetLabel(std::to_string(text.size() / 1024) + " KiB");
    state.counters["fastest_ms"] = fastest.ms();
    bench_goal::at_most(state, "the facts of 1 MiB took", fastest.ms(), 2.0, " ms");
}
BENCHMARK(BM_NoteInfoFacts)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
