#pragma once
// Eased animations of a bool or a value, keyed by id and driven by the frame
// clock (the input's time, which a frame recorder may set), so the same input
// gives the same frames.

#include <cstdint>
#include <unordered_map>

#include "gui/layer.hpp"

namespace gui::animation {

using layer::Id;

enum class Easing : std::uint8_t { Linear, EaseInCubic, EaseOutCubic, EaseInOutCubic };

/// `t` (clamped to 0..1) through the curve.
float ease(Easing easing, float t);

class AnimationManager {
public:
    /// 0 for false and 1 for true, gliding between them over `duration`
    /// seconds when `value` changes. The first call jumps to the value.
    float animate_bool(Id id, bool value, float duration, double now, Easing easing = Easing::EaseInOutCubic);
    /// `target`, gliding from the previous target over `duration` seconds; a
    /// new target mid-way starts from where the value is.
    float animate_value(Id id, float target, float duration, double now, Easing easing = Easing::EaseInOutCubic);
    /// Whether some animation asked for this frame has not finished: the
    /// context keeps painting frames while this is set.
    bool any_running() const { return m_running; }
    /// Called by the context after each frame.
    void end_frame() { m_running = false; }
    void forget(Id id) { m_anims.erase(id.value); }

private:
    struct Anim {
        float from = 0.0f;
        float to = 0.0f;
        double start = 0.0;
        float duration = 0.0f;
        Easing easing = Easing::Linear;
    };
    float value_at(Anim const& a, double now);

    std::unordered_map<std::uint64_t, Anim> m_anims;
    bool m_running = false;
};

} // namespace gui::animation

namespace gui {
using animation::AnimationManager;
using animation::Easing;
} // namespace gui
