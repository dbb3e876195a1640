#pragma once

// One sound request of a script, as `FromScript::Sound` carries it to the
// application, and what a request to play asks for. The sound module fills
// in what each kind plays.

#include "rune/context.hpp"
#include "rune/result.hpp"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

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

/// A sound named in the plugin's manifest; the bridge puts the file's bytes
/// in its place before asking to play.
struct Named {
    std::string name;
    friend bool operator==(Named const&, Named const&) = default;
};

/// A whole sound file, its format told by its bytes.
struct Encoded {
    std::vector<std::uint8_t> bytes;
    friend bool operator==(Encoded const&, Encoded const&) = default;
};

/// Samples interleaved by channel. The script interface admits 8,000 to
/// 192,000 Hz and one or two channels.
struct Samples {
    std::vector<float> samples;
    std::uint32_t rate = 48000;
    std::uint16_t channels = 1;
    friend bool operator==(Samples const&, Samples const&) = default;
};

/// A synthesized note gliding from `hz` to `to_hz`.
struct Note {
    float hz = 440.0f;
    float to_hz = 440.0f;
    std::uint32_t ms = 0;
    std::uint32_t attack = 0;
    std::uint32_t release = 0;
    /// 0 sine, 1 square, 2 saw, 3 triangle, 4 noise.
    std::uint8_t wave = 0;
    friend bool operator==(Note const&, Note const&) = default;
};

/// Samples the script keeps pushing while the sound plays.
struct Stream {
    std::uint32_t rate = 48000;
    std::uint16_t channels = 1;
    friend bool operator==(Stream const&, Stream const&) = default;
};

/// What a script asks to play, in this order.
using SoundSource = std::variant<Named, Encoded, Samples, Note, Stream>;

/// `wendle::sound`, for a plugin holding `sound`.
rune::Result<rune::Module, rune::ContextError> module();

} // namespace wendle_script::sound
