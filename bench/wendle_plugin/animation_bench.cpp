// Sampling keyframe tracks. Every animated icon part samples up to five
// tracks on every painted frame, so sampling must stay far below a frame's
// budget even for long tracks.
#include "wendle_plugin/animation/key.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace wendle_plugin::animation;

void BM_Sample64Keys(benchmark::State& state)
{
    std::vector<Key<float>> track;
    for (int i = 0; i < 64; ++i)
        track.push_back({ static_cast<float>(i) * 0.25f, static_cast<float>(i % 7), static_cast<Ease::Member>(i % 8) });
    float t = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sample(track, t));
        t += 0.0137f;
        if (t > 16.5f)
            t = -0.5f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Sample64Keys);

} // namespace

BENCHMARK_MAIN();
