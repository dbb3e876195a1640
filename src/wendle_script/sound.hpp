#pragma once

// One sound request of a script, as `FromScript::Sound` carries it to the
// application. The sound module fills in what each kind plays.

#include <cstdint>

namespace wendle_script::sound {

struct SoundCall {
    enum class Kind : std::uint8_t {
        /// A sound the plugin declared, by name.
        Named,
        /// Encoded bytes.
        Bytes,
        Tone,
        Synth,
        Samples,
        OpenStream,
        PushStream,
        Stop,
        StopAll,
    };
    Kind kind = Kind::StopAll;
    friend bool operator==(SoundCall const&, SoundCall const&) = default;
};

} // namespace wendle_script::sound
