#pragma once
// The eight easing curves of plugin motion, computed in 32-bit floats so a
// frame may ease as many parts as it likes without allocating.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wendle_plugin::animation {

class Ease {
public:
    /// Declaration order is the order of `names()`.
    enum Member : std::uint8_t { Linear, In, Out, InOut, Smooth, Back, Spring, Step };

    constexpr Ease(Member member = Linear)
        : m_member(member)
    {
    }
    constexpr Member member() const { return m_member; }
    constexpr operator Member() const { return m_member; }

    /// The curve's value at progress `t`, clamped to 0..1 first.
    static float apply(Ease ease, float t)
    {
        // Written with `!(t > 0)` so a NaN progress counts as the start.
        if (!(t > 0.0f))
            t = 0.0f;
        else if (t > 1.0f)
            t = 1.0f;
        switch (ease.m_member) {
        case Linear:
            return t;
        case In:
            return t * t * t;
        case Out:
            // 1 - (1 - t)^3, multiplied out: the written form loses most of its
            // digits to cancellation just after the start.
            return t * (3.0f + t * (t - 3.0f));
        case InOut: {
            if (t < 0.5f)
                return 4.0f * t * t * t;
            float const v = 2.0f - 2.0f * t;
            return 1.0f - 0.5f * v * v * v;
        }
        case Smooth:
            return t * t * (3.0f - 2.0f * t);
        case Back: {
            // 1 + 2.70158 u^3 + 1.70158 u^2 with u = t - 1. Its three terms
            // cancel to nothing at the start, so the first half runs on the same
            // polynomial multiplied out in t, whose constant term is exactly 0.
            if (t < 0.5f)
                return t * (4.70158f + t * (-6.40316f + t * 2.70158f));
            float const u = t - 1.0f;
            return 1.0f + 2.70158f * u * u * u + 1.70158f * u * u;
        }
        case Spring: {
            // 1 - cos(k t) e^(-6t), regrouped as (1 - e^(-6t)) + e^(-6t) (1 - cos(k t))
            // so the start does not cancel away; 14.137167 is 4.5 pi, so the
            // curve settles on 1 at the end.
            float const k = 14.137167f * t;
            float const half = std::sin(0.5f * k);
            return -std::expm1(-6.0f * t) + std::exp(-6.0f * t) * (2.0f * half * half);
        }
        case Step:
            return t < 1.0f ? 0.0f : 1.0f;
        }
        return t;
    }
    float apply(float t) const { return apply(*this, t); }

    /// The member written exactly `name` ("in_out"); nothing is trimmed or folded.
    static std::optional<Ease> named(std::string_view name);
    /// "linear, in, out, in_out, smooth, back, spring, step".
    static std::string const& names();
    /// The name a plugin writes for `ease`.
    static std::string_view name(Ease ease);

private:
    Member m_member;
};

} // namespace wendle_plugin::animation
