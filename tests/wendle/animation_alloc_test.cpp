// Easing and sampling run for every animated part on every frame, so they
// must never reach the heap. This program's operator new is the counting
// allocator's, which sees every request.
#include <gtest/gtest.h>

#include <vector>

#include "wendle_perf/heap.hpp"
#include "wendle_plugin/animation/ease.hpp"
#include "wendle_plugin/animation/key.hpp"

namespace {

using namespace wendle_plugin::animation;

TEST(AnimationHeap, EasingAndSamplingAllocateNothing)
{
    std::vector<Key<float>> floats;
    std::vector<Key<Point>> points;
    for (int i = 0; i < 64; ++i) {
        floats.push_back({ static_cast<float>(i) * 0.1f, static_cast<float>(i), static_cast<Ease::Member>(i % 8) });
        points.push_back({ static_cast<float>(i) * 0.1f, { static_cast<float>(i), 1.0f }, Ease::Spring });
    }
    std::uint64_t const before = wendle_perf::ALLOCATED.count;
    float sum = 0.0f;
    for (int i = -10; i < 800; ++i) {
        float const t = static_cast<float>(i) * 0.01f;
        for (int member = Ease::Linear; member <= Ease::Step; ++member)
            sum += Ease::apply(static_cast<Ease::Member>(member), t);
        sum += sample(floats, t).value_or(0.0f);
        sum += sample(points, t).value_or(Point {}).x;
        sum += local_time(Repeat::Bounce, 6.3, static_cast<double>(t) * 7.0);
    }
    EXPECT_EQ(wendle_perf::ALLOCATED.count, before);
    EXPECT_GT(sum, 0.0f);
}

} // namespace
