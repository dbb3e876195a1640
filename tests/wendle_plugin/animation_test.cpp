/*
 * Pins down the easing curves, the sampling of keyframe tracks and the mapping of a running clock
 * to a time within one period. Each test calls these functions with fixed inputs and compares the
 * results, exactly where the arithmetic allows it and within a small tolerance elsewhere. The
 * tests share nothing but the constant table ALL, so their order doesn't matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "wendle_plugin/animation/ease.hpp"
#include "wendle_plugin/animation/key.hpp"

namespace animation_tests {

using namespace wendle_plugin::animation;

// Listed by hand: an ease left out here is passed over by the loops below.
constexpr Ease::Member ALL[]
    = { Ease::Linear, Ease::In, Ease::Out, Ease::InOut, Ease::Smooth, Ease::Back, Ease::Spring, Ease::Step };

TEST(Ease, EndsAndClamping)
{
    for (Ease ease : ALL) {
        SCOPED_TRACE(std::string(Ease::name(ease)));
        EXPECT_EQ(Ease::apply(ease, 0.0f), 0.0f);
        if (ease == Ease::Spring)
            EXPECT_NEAR(Ease::apply(ease, 1.0f), 1.0f, 1e-6);
        else
            EXPECT_EQ(Ease::apply(ease, 1.0f), 1.0f);
        EXPECT_EQ(Ease::apply(ease, -0.5f), Ease::apply(ease, 0.0f));
        EXPECT_EQ(Ease::apply(ease, 2.0f), Ease::apply(ease, 1.0f));
        // NaN counts as the start of the curve instead of passing through to the result.
        EXPECT_EQ(Ease::apply(ease, NAN), Ease::apply(ease, 0.0f));
    }
    EXPECT_EQ(Ease::apply(Ease::InOut, 0.5f), 0.5f);
    EXPECT_EQ(Ease::apply(Ease::Step, 0.999f), 0.0f);
}

TEST(Ease, OvershootingCurvesPeakWhereExpected)
{
    // Scans 1001 evenly spaced times. Only a strictly greater value replaces the best, so the
    // first of equal peaks is kept.
    auto peak = [](Ease ease) {
        float best = 0.0f, at = 0.0f;
        for (int i = 0; i <= 1000; ++i) {
            float const t = static_cast<float>(i) / 1000.0f;
            if (float const v = Ease::apply(ease, t); v > best) {
                best = v;
                at = t;
            }
        }
        return std::pair { best, at };
    };
    auto const [back, back_at] = peak(Ease::Back);
    EXPECT_NEAR(back, 1.1f, 0.01f);
    EXPECT_NEAR(back_at, 0.58f, 0.02f);
    auto const [spring, spring_at] = peak(Ease::Spring);
    EXPECT_NEAR(spring, 1.29f, 0.01f);
    EXPECT_NEAR(spring_at, 0.19f, 0.02f);
}

TEST(Ease, NamesAreExactAndInOrder)
{
    EXPECT_EQ(Ease::names(), "linear, in, out, in_out, smooth, back, spring, step");
    EXPECT_EQ(Ease::named("in_out"), Ease(Ease::InOut));
    for (char const* wrong : { "In", " in", "", "in ", "inout" })
        EXPECT_EQ(Ease::named(wrong), std::nullopt) << wrong;
    for (Ease ease : ALL)
        EXPECT_EQ(Ease::named(Ease::name(ease)), ease);
}

TEST(Sample, FloatTracks)
{
    EXPECT_EQ(sample(std::vector<Key<float>> {}, 1.0f), std::nullopt);

    std::vector<Key<float>> const one { { 1.0f, 7.0f, Ease::Out } };
    for (float t : { -1.0f, 0.0f, 1.0f, 5.0f })
        EXPECT_EQ(sample(one, t), 7.0f);

    // Two keys share time 1.0: the value runs towards 5, then jumps to 10, the later key's value,
    // at that very time.
    std::vector<Key<float>> const track { { 0.0f, 0.0f, Ease::Out }, { 1.0f, 5.0f, Ease::Out },
        { 1.0f, 10.0f, Ease::Out }, { 2.0f, 20.0f, Ease::Out } };
    float const half = *sample(track, 0.5f);
    EXPECT_GT(half, 0.0f);
    EXPECT_LT(half, 5.0f);
    EXPECT_EQ(sample(track, 1.0f), 10.0f);
    float const later = *sample(track, 1.5f);
    EXPECT_GT(later, 10.0f);
    EXPECT_LT(later, 20.0f);
    EXPECT_EQ(sample(track, 3.0f), 20.0f);

    std::vector<Key<float>> const late { { 0.5f, 3.0f, Ease::Out }, { 1.0f, 4.0f, Ease::Out } };
    EXPECT_EQ(sample(late, 0.0f), 3.0f);

    // The segment takes the curve of the key that ends it, not the one that starts it.
    std::vector<Key<float>> const stepped { { 0.0f, 0.0f, Ease::Linear }, { 1.0f, 1.0f, Ease::Step } };
    EXPECT_EQ(sample(stepped, 0.9f), 0.0f);
    EXPECT_EQ(sample(stepped, 1.0f), 1.0f);
}

TEST(Sample, PointTracksShareOneFraction)
{
    std::vector<Key<Point>> const track { { 0.0f, { 0.0f, 0.0f }, Ease::Linear }, { 1.0f, { 1.0f, 1.0f }, Ease::Out } };
    // Halfway, Out gives 1 - 0.5 * 0.5 * 0.5 = 0.875 for both coordinates.
    EXPECT_EQ(sample(track, 0.5f), (Point { 0.875f, 0.875f }));
    std::vector<Key<Point>> const apart { { 0.0f, { 0.0f, 10.0f }, Ease::Linear },
        { 2.0f, { 4.0f, 30.0f }, Ease::In } };
    // 1 of 2 seconds is half, where In gives 0.125, so x is 0.5 and y is 12.5.
    Point const p = *sample(apart, 1.0f);
    EXPECT_FLOAT_EQ(p.x, 4.0f * 0.125f);
    EXPECT_FLOAT_EQ(p.y, 10.0f + 20.0f * 0.125f);
}

TEST(Repeat, LocalTime)
{
    struct Case {
        Repeat repeat;
        double period, t;
        float want;
    };
    // At t = 5 with period 2, once stops at 2, loop gives 5 - 4 = 1, and bounce, which repeats
    // every 4, gives 1 as well. At t = 3 bounce is on its way back: 4 - 3 = 1. A period of 0, a
    // time below 0 and NaN all give 0.
    for (Case c : { Case { Repeat::Once, 2, 5, 2 }, Case { Repeat::Loop, 2, 5, 1 }, Case { Repeat::Bounce, 2, 5, 1 },
             Case { Repeat::Bounce, 2, 3, 1 }, Case { Repeat::Bounce, 2, 1.5, 1.5 }, Case { Repeat::Once, 2, 1, 1 },
             Case { Repeat::Loop, 0, 5, 0 }, Case { Repeat::Bounce, 0, 5, 0 }, Case { Repeat::Once, 2, 0, 0 },
             Case { Repeat::Loop, 2, -3, 0 }, Case { Repeat::Loop, 2, NAN, 0 } })
        EXPECT_EQ(local_time(c.repeat, c.period, c.t), c.want)
            << static_cast<int>(c.repeat) << " P=" << c.period << " t=" << c.t;
    // A clock running for days still lands inside the period.
    EXPECT_NEAR(local_time(Repeat::Loop, 0.75, 86400.0 * 30 + 0.5), 0.5f, 1e-6);
}

} // namespace animation_tests
