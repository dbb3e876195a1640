// How long building the application object takes before it opens a vault
// ("set wendle up"), on a warm process: the fonts come from the fixed faces
// of the font set, with no configuration folder and no vault to open.

#include "wendle_app/app.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string_view>

#include "gui/headless.hpp"
#include "wendle_perf/record.hpp"

namespace {

void BM_set_wendle_up(benchmark::State& state)
{
    // No home: no configuration folder and no default vault, so the part
    // measured is the part before the vault.
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    gui::headless::Headless headless({ 1180, 760 });
    for (auto _ : state) {
        auto app = wendle_app::app::WendleApp::new_in(headless.ctx(), {}, true, false);
        auto const& steps = wendle_perf::record().steps;
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            if (it->label.text() == "set wendle up") {
                state.SetIterationTime(it->ms / 1000.0);
                break;
            }
        }
        wendle_perf::record().steps.clear();
        benchmark::DoNotOptimize(app);
    }
}
BENCHMARK(BM_set_wendle_up)->UseManualTime()->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

} // namespace

BENCHMARK_MAIN();
