/*
 * Moves values towards their targets along easing curves, with one record per id. animate_bool
 * maps to 0 or 1 and goes through animate_value, which starts or redirects a record and has
 * value_at work out the current point. value_at also sets the running flag, which stays set until
 * end_frame clears it.
 */
#include "gui/animation.hpp"

#include <algorithm>
#include <cmath>

namespace gui::animation {

float ease(Easing easing, float t)
{
    // Written as a negation so that NaN also gives 0.
    if (!(t > 0.0f))
        return 0.0f;
    if (t >= 1.0f)
        return 1.0f;
    switch (easing) {
    case Easing::Linear:
        return t;
    case Easing::EaseInCubic:
        return t * t * t;
    case Easing::EaseOutCubic: {
        float u = 1.0f - t;
        return 1.0f - u * u * u;
    }
    case Easing::EaseInOutCubic:
        if (t < 0.5f)
            return 4.0f * t * t * t;
        float u = -2.0f * t + 2.0f;
        // The halves meet at 0.5; t = 0.75 gives u = 0.5 and the result 0.9375.
        return 1.0f - u * u * u / 2.0f;
    }
    return t;
}

float AnimationManager::value_at(Anim const& a, double now)
{
    if (!(a.duration > 0.0f))
        return a.to;
    float t = static_cast<float>((now - a.start) / static_cast<double>(a.duration));
    if (t < 1.0f)
        m_running = true;
    return a.from + (a.to - a.from) * ease(a.easing, t);
}

float AnimationManager::animate_bool(Id id, bool value, float duration, double now, Easing easing)
{
    return animate_value(id, value ? 1.0f : 0.0f, duration, now, easing);
}

float AnimationManager::animate_value(Id id, float target, float duration, double now, Easing easing)
{
    auto [it, inserted] = m_anims.try_emplace(id.value);
    Anim& a = it->second;
    if (inserted) {
        a = { target, target, now, 0.0f, easing };
        return target;
    }
    // A changed duration or easing takes effect only together with a new target.
    if (a.to != target) {
        float current = value_at(a, now);
        a = { current, target, now, std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f, easing };
    }
    return value_at(a, now);
}

} // namespace gui::animation
