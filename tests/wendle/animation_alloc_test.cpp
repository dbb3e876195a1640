// Easing and sampling run for every animated part on every frame, so they
// must never reach the heap. This program's operator new is the counting
// allocator's, which sees every request.
#include <gtest/gtest.h>

#include <vector>

#include "wendle_perf/heap.hpp"
#include "wendle_plugin/animation/ease.hpp"
#include "wendle_plugin/animation/key.hpp"
#include "wendle_plugin/drawing.hpp"

namespace animation_alloc_tests {

using namespace wendle_plugin::animation;

TEST(AnimationHeap, EasingAndSamplingAllocateNothing)
{
    // Both lists are filled before the count is taken, since growing them allocates. The keys sit
    // at 0 to 6.3, and i % 8 gives the float keys easings 0 to 7 in turn.
    std::vector<Key<float>> floats;
    std::vector<Key<Point>> points;
    for (int i = 0; i < 64; ++i) {
        floats.push_back({ static_cast<float>(i) * 0.1f, static_cast<float>(i), static_cast<Ease::Member>(i % 8) });
        points.push_back({ static_cast<float>(i) * 0.1f, { static_cast<float>(i), 1.0f }, Ease::Spring });
    }
    std::uint64_t const before = wendle_perf::ALLOCATED.count;
    float sum = 0.0f;
    // t goes from -0.1 to 7.99, so sampling is tried before the first key, between keys and past
    // the last one at 6.3.
    for (int i = -10; i < 800; ++i) {
        float const t = static_cast<float>(i) * 0.01f;
        // Relies on the enumerators from Linear to Step being consecutive.
        for (int member = Ease::Linear; member <= Ease::Step; ++member)
            sum += Ease::apply(static_cast<Ease::Member>(member), t);
        sum += sample(floats, t).value_or(0.0f);
        sum += sample(points, t).value_or(Point {}).x;
        sum += local_time(Repeat::Bounce, 6.3, static_cast<double>(t) * 7.0);
    }
    EXPECT_EQ(wendle_perf::ALLOCATED.count, before);
    // Using the sum keeps the compiler from dropping the calls whose results feed it.
    EXPECT_GT(sum, 0.0f);
}

TEST(AnimationHeap, PosingADrawnPartAllocatesNothing)
{
    namespace drawing = wendle_plugin::drawing;
    namespace motions = drawing::motions;
    // Every track gets twelve keys, 0.25 apart, from 0 to 2.75.
    drawing::Keys keys;
    for (int i = 0; i < 12; ++i) {
        float const at = static_cast<float>(i) * 0.25f;
        keys.shift.push_back({ at, { static_cast<float>(i % 3), 1.0f } });
        keys.turn.push_back({ at, static_cast<float>(i) });
        keys.grow.push_back({ at, 1.0f + static_cast<float>(i % 2) });
        keys.alpha.push_back({ at, 0.5f });
        keys.trace.push_back({ at, 1.0f, Ease::Back });
    }
    // Building this list copies the keys' vectors, so it too is finished before the count is
    // taken.
    std::vector<drawing::Motion> moving {
        { motions::Spin { { 8, 8 } }, 2.0f, 0.5f },
        { motions::Sway { { 8, 8 }, 0.5f }, 2.0f, 0.0f },
        { motions::Pulse { { 8, 8 }, 0.2f }, 2.0f, 0.0f },
        { motions::Bob { { 0, 2 } }, 2.0f, 0.0f },
        { motions::Drift { { 2, 0 } }, 2.0f, 0.0f },
        { motions::Fade { 0.2f }, 2.0f, 0.0f },
        { motions::Blink {}, 2.0f, 0.0f },
        { keys, keys.period(), 0.25f },
    };
    for (Repeat repeat : { Repeat::Once, Repeat::Loop, Repeat::Bounce }) {
        // Set before the motion is built from keys, so each of the three is made with its own
        // repeat mode.
        keys.repeat = repeat;
        moving.push_back({ keys, keys.period(), 0.0f });
    }
    std::uint64_t const before = wendle_perf::ALLOCATED.count;
    float sum = 0.0f;
    // Times run from -0.13 to about 10.39: before the start, then through more than five of the
    // 2.0 periods.
    for (int i = -10; i < 800; ++i) {
        for (drawing::Motion const& motion : moving) {
            drawing::Pose const pose = motion.pose(static_cast<double>(i) * 0.013);
            sum += pose.turn + pose.grow + pose.alpha + pose.trace + pose.shift.x;
        }
    }
    EXPECT_EQ(wendle_perf::ALLOCATED.count, before);
    EXPECT_GT(sum, 0.0f);
}

} // namespace animation_alloc_tests
