#pragma once

// What the media player plays through: the sound record in the
// application, a fake that accepts, refuses or loses a spool in tests.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "wendle_app/sound/source.hpp"
#include "wendle_shared/result.hpp"

namespace wendle_app::sound::player {

class Out {
public:
    virtual ~Out() = default;
    /// Plays `source` at full volume, fading it out over 6 ms once `stop` is
    /// raised. A refused source is destroyed before this returns; the error
    /// is the output's own text.
    virtual wendle_shared::Result<void> play(std::unique_ptr<Source> source, std::shared_ptr<std::atomic<bool>> stop)
        = 0;
    /// What went wrong with the output, when it knows.
    virtual std::optional<std::string> trouble() const = 0;
};

} // namespace wendle_app::sound::player
