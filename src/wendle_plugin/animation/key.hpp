#pragma once
// Keyframe tracks and how a keyframed motion repeats. Sampling is a binary
// search and a few float operations: it never sorts and never allocates.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "wendle_plugin/animation/ease.hpp"

namespace wendle_plugin::animation {

/// How a keyframed motion carries on after its last key.
enum class Repeat : std::uint8_t { Once, Loop, Bounce };

struct Point {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(Point const&) const = default;
};

/// One keyframe; its `ease` shapes the segment that ends at it.
template<typename T> struct Key {
    float at = 0.0f;
    T value {};
    Ease ease = Ease::Out;
    bool operator==(Key const&) const = default;
};

inline float lerp(float a, float b, float e)
{
    return a + (b - a) * e;
}
inline Point lerp2(Point a, Point b, float e)
{
    return { lerp(a.x, b.x, e), lerp(a.y, b.y, e) };
}

namespace detail {
    inline float mix(float a, float b, float e)
    {
        return lerp(a, b, e);
    }
    inline Point mix(Point a, Point b, float e)
    {
        return lerp2(a, b, e);
    }

    template<typename T> std::optional<T> sample(std::span<Key<T> const> track, float t)
    {
        if (track.empty())
            return std::nullopt;
        // The track is in order of time (its reader refuses any other), so the
        // keys already passed are a prefix; keys at exactly `t` count as passed.
        auto const passed = std::upper_bound(
            track.begin(), track.end(), t, [](float time, Key<T> const& key) { return time < key.at; });
        std::size_t const i = static_cast<std::size_t>(passed - track.begin());
        if (i == 0)
            return track.front().value;
        if (i == track.size())
            return track.back().value;
        Key<T> const& a = track[i - 1];
        Key<T> const& b = track[i];
        float const f = a.at < b.at ? (t - a.at) / (b.at - a.at) : 1.0f;
        return mix(a.value, b.value, Ease::apply(b.ease, f));
    }
} // namespace detail

/// The track's value at `t` seconds; none only for an empty track.
inline std::optional<float> sample(std::span<Key<float> const> track, float t)
{
    return detail::sample(track, t);
}
inline std::optional<Point> sample(std::span<Key<Point> const> track, float t)
{
    return detail::sample(track, t);
}

/// The time at which a motion of period `period` is sampled at running time
/// `t`. Worked out in doubles, so a long-running clock keeps its precision,
/// and narrowed only at the end.
inline float local_time(Repeat repeat, double period, double t)
{
    if (!(t > 0.0) || !(period > 0.0))
        return 0.0f;
    double u = 0.0;
    switch (repeat) {
    case Repeat::Once:
        u = std::min(t, period);
        break;
    case Repeat::Loop:
        u = std::fmod(t, period);
        break;
    case Repeat::Bounce: {
        double const m = std::fmod(t, 2.0 * period);
        u = m <= period ? m : 2.0 * period - m;
        break;
    }
    }
    return static_cast<float>(u);
}

} // namespace wendle_plugin::animation
