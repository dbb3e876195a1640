/*
 * Times the recording of spans and frames, and the summary made from them. A frame is opened with
 * `start`, spans open and close by scope inside it, and `frame` closes it with the time it ended.
 * Kept frames land in a record that outlives each benchmark, which is why the last one checks its
 * size before timing.
 */
#include "wendle_perf/record.hpp"
#include "wendle_perf/summary.hpp"

#include <benchmark/benchmark.h>

#include <array>

namespace {

using namespace wendle_perf;

constexpr std::array<Name, 20> NAMES = {
    "autosave",
    "editor: parse",
    "editor: parse: markdown",
    "editor: layout",
    "editor: draw",
    "sidebar",
    "sidebar: tags",
    "sidebar: tree",
    "images: upload",
    "images: decode",
    "shell: tabs",
    "shell: status",
    "palette",
    "settings",
    "scripts: tick",
    "scripts: events",
    "board: draw",
    "board: layout",
    "search",
    "outline",
};

// A busy frame: 1,000 spans over 20 names, closed and kept.
void frame_of_1000_spans(benchmark::State& state)
{
    double at = 0;
    for (auto _ : state) {
        FrameStart started = start();
        for (int i = 0; i < 1000; ++i) {
            auto part = span(NAMES[static_cast<std::size_t>(i) % NAMES.size()]);
            benchmark::DoNotOptimize(&part);
        }
        at += 0.016;
        benchmark::DoNotOptimize(frame(started, at, 16.0, {}));
    }
}
BENCHMARK(frame_of_1000_spans)->Unit(benchmark::kMicrosecond);

// One frame is opened before the loop and closed after it, so only the span's own opening and
// closing is timed.
void one_span(benchmark::State& state)
{
    FrameStart started = start();
    for (auto _ : state) {
        auto part = span("editor: parse");
        benchmark::DoNotOptimize(&part);
    }
    benchmark::DoNotOptimize(frame(started, 0, std::nullopt, {}));
}
BENCHMARK(one_span);

// The summary over a full window of 20,000 recent frames.
void summary_of_full_window(benchmark::State& state)
{
    const Cause causes[] = { { "app.cpp", 10 }, { "tree.cpp", 3 }, { "shell.cpp", 77 } };
    std::uint64_t mix = 1;
    for (int i = 0; i < 20'000; ++i) {
        FrameStart started = start();
        {
            // The inner braces end the span before `frame` closes the frame around it.
            auto part = span(NAMES[static_cast<std::size_t>(i) % NAMES.size()]);
        }
        // The unsigned product wraps by design. The top ten bits, the best mixed ones, give
        // durations from 0 to 1023. The end times run from 0 to 49.9975, just short of the 50.0
        // handed to `summary`.
        mix = mix * 6364136223846793005u + 1442695040888963407u;
        (void)frame(started, i * 0.0025, static_cast<double>(mix >> 54), std::span(causes, 1 + i % 3));
    }
    if (record().recent.size() != 20'000)
        state.SkipWithError("the window is not full");
    for (auto _ : state)
        benchmark::DoNotOptimize(summary(50.0));
}
BENCHMARK(summary_of_full_window)->Unit(benchmark::kMillisecond);

} // namespace
