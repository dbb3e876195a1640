#pragma once

// The mixer's output side while an output thread plays it, and the device
// callback that empties it into each buffer: one lock per buffer, one pass,
// no allocation.

#include <atomic>
#include <memory>
#include <mutex>
#include <span>

#include "wendle_app/sound/mixer.hpp"

namespace wendle_app::sound {

struct Slot {
    std::mutex mutex;
    /// Empty while the output thread tests the mix; the callback then
    /// writes silence.
    std::unique_ptr<MixerOutput> output;
    /// Raised whenever the mixer yields nothing: a hint that the mix may be dry.
    std::atomic<bool> dry { false };
};

/// Fills `buffer` from the slot's output side, each sample kept within
/// -1 to 1 and NaN written as silence.
void fill(Slot& slot, std::span<float> buffer);

} // namespace wendle_app::sound
