// Posing drawn icon parts. Every moving part of every drawn icon in view is
// posed on every painted frame, so a pose must cost far less than a frame's
// budget: the simple kinds take one sine or cosine, keyframes five binary
// searches.
#include "wendle_plugin/drawing.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

namespace drawing = wendle_plugin::drawing;
namespace motions = drawing::motions;
namespace animation = wendle_plugin::animation;

void pose_all(benchmark::State& state, std::vector<drawing::Motion> const& moving)
{
    double t = 0.0;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(moving[i].pose(t));
        i = i + 1 == moving.size() ? 0 : i + 1;
        t += 0.0137;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PoseSimpleKinds(benchmark::State& state)
{
    pose_all(state,
        {
            { motions::Spin { { 8, 8 } }, 2.0f, 0.5f },
            { motions::Sway { { 8, 8 }, 0.5f }, 1.5f, 0.0f },
            { motions::Pulse { { 8, 8 }, 0.2f }, 2.0f, 0.0f },
            { motions::Bob { { 0, 2 } }, 1.0f, 0.0f },
            { motions::Drift { { 2, 0 } }, 3.0f, 0.0f },
            { motions::Fade { 0.2f }, 2.0f, 0.0f },
            { motions::Blink {}, 0.7f, 0.0f },
        });
}
BENCHMARK(BM_PoseSimpleKinds);

void BM_PoseFiveTrackKeys(benchmark::State& state)
{
    drawing::Keys keys;
    // 64 keys over five tracks, the most a drawing may hold.
    for (int i = 0; i < 13; ++i) {
        float const at = static_cast<float>(i) * 0.3f;
        auto ease = static_cast<animation::Ease::Member>(i % 8);
        keys.shift.push_back({ at, { static_cast<float>(i % 3), 1.0f }, ease });
        keys.turn.push_back({ at, static_cast<float>(i) * 0.5f, ease });
        keys.grow.push_back({ at, 1.0f + static_cast<float>(i % 2), ease });
        keys.alpha.push_back({ at, static_cast<float>(i % 2), ease });
        if (i < 12)
            keys.trace.push_back({ at, static_cast<float>(i) / 12.0f, ease });
    }
    std::vector<drawing::Motion> moving;
    for (animation::Repeat repeat : { animation::Repeat::Once, animation::Repeat::Loop, animation::Repeat::Bounce }) {
        keys.repeat = repeat;
        moving.push_back({ keys, keys.period(), 0.0f });
    }
    pose_all(state, moving);
}
BENCHMARK(BM_PoseFiveTrackKeys);

} // namespace

BENCHMARK_MAIN();
