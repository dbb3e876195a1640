// The window's mark at start-up: readying the letter's font, which stays on
// the main thread, and the drawing that runs beside the rest of start-up.

#include "wendle_ui/app_mark.hpp"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

namespace {

namespace app_mark = wendle_ui::app_mark;

// Once only, as at start-up: the first call loads the font configuration.
void first_letter_family(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(app_mark::body_family());
}
BENCHMARK(first_letter_family)->Iterations(1)->Unit(benchmark::kMillisecond);

// The window's 512-pixel mark, its family readied.
void draw_window_mark(benchmark::State& state)
{
    std::optional<std::string> const family = app_mark::body_family();
    for (auto _ : state)
        benchmark::DoNotOptimize(app_mark::icon(512, false, family));
}
BENCHMARK(draw_window_mark)->Unit(benchmark::kMillisecond);

} // namespace
