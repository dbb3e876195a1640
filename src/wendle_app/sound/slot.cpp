#include "wendle_app/sound/slot.hpp"

#include <algorithm>
#include <cmath>

namespace wendle_app::sound {

void fill(Slot& slot, std::span<float> buffer)
{
    std::lock_guard const lock(slot.mutex);
    if (!slot.output) {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        return;
    }
    MixerOutput& output = *slot.output;
    for (float& out : buffer) {
        std::optional<float> const s = output.next();
        if (!s) {
            slot.dry.store(true, std::memory_order_relaxed);
            out = 0.0f;
            continue;
        }
        // A sum past full scale is clamped, never wrapped; NaN is neither
        // above nor below and would pass a clamp.
        out = std::isnan(*s) ? 0.0f : std::clamp(*s, -1.0f, 1.0f);
    }
}

} // namespace wendle_app::sound
