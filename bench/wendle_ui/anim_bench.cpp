// The animation clocks' cost per thing on screen: one clock step over 512
// live clocks, against what it can't do without, one mutex lock and one
// hash-map find in a map of the same size.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "gui/headless.hpp"
#include "wendle_ui/anim/clock.hpp"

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

} // namespace
