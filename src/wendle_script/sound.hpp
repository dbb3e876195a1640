#pragma once

// One sound request of a script, as `FromScript::Sound` carries it to the
// application, and what a request to play asks for; and `wendle::sound`,
// which checks a request on the script's thread, numbers the sound and sends
// it, playing nothing itself.

#include "rune/context.hpp"
#include "rune/result.hpp"

#include "rune/value.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace wendle_script::sound {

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

namespace call {
    /// Starts a sound under `id`, the script's own number for it.
    struct Play {
        SoundSource source;
        std::uint64_t id = 0;
        float volume = 1.0f;
        bool looped = false;
        friend bool operator==(Play const&, Play const&) = default;
    };
    /// More samples for the plugin's stream `id`.
    struct Push {
        std::vector<float> samples;
        std::uint64_t id = 0;
        friend bool operator==(Push const&, Push const&) = default;
    };
    struct Stop {
        std::uint64_t id = 0;
        friend bool operator==(Stop const&, Stop const&) = default;
    };
    /// Every sound of the plugin that sends it.
    struct StopAll {
        friend bool operator==(StopAll const&, StopAll const&) = default;
    };
} // namespace call

/// One sound request of a script.
struct SoundCall {
    std::variant<call::Play, call::Push, call::Stop, call::StopAll> kind;
    friend bool operator==(SoundCall const&, SoundCall const&) = default;
};

/// Samples from −1 to 1 a stream takes at once: ten seconds at the highest
/// rate on two channels.
inline constexpr std::size_t PUSH_LIMIT = 3'840'000;
/// The bytes of a sound file a script hands over: 16 MiB.
inline constexpr std::size_t FILE_LIMIT = 16'777'216;

/// The samples of a script list, clamped to −1 to 1 and in single
/// precision; "samples are a list of numbers from -1 to 1", "that's {n}
/// samples, and {most} is the most at once" or "sample {i} isn't a number".
rune::Result<std::vector<float>, std::string> samples_of(rune::Value const& list, std::size_t most);
/// A 16-bit PCM WAV file of `samples`, sized once.
std::vector<std::uint8_t> wav_bytes(std::span<float const> samples, std::uint32_t rate, std::uint16_t channels);
/// The same file made straight from a script list, in one pass with no
/// list of samples between: `samples_of`'s failures, else `wav_bytes` of
/// its samples.
rune::Result<std::vector<std::uint8_t>, std::string> wav_of(
    rune::Value const& list, std::size_t most, std::uint32_t rate, std::uint16_t channels);

/// `wendle::sound`, for a plugin holding `sound`.
rune::Result<rune::Module, rune::ContextError> module();

} // namespace wendle_script::sound
