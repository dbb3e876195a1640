#pragma once

// The mixer: any thread adds sources to its input side; the audio thread
// pulls the sum from its output side one sample at a time, each source
// turned to the mixer's channel count and rate on the way. Sources join at a
// frame boundary through a locked pending list that moves into a list
// reserved up front, so the audio thread never grows a vector.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "wendle_app/sound/source.hpp"

namespace wendle_app::sound {

class Converter;

/// The input side, shared by whoever adds sources.
class MixerInput {
public:
    MixerInput(std::uint16_t channels, std::uint32_t rate);
    ~MixerInput();
    MixerInput(MixerInput const&) = delete;
    MixerInput& operator=(MixerInput const&) = delete;

    /// The source joins the output at its next frame.
    void add(std::unique_ptr<Source> source);
    std::uint16_t channels() const { return m_channels; }
    std::uint32_t rate() const { return m_rate; }

private:
    friend class MixerOutput;
    std::uint16_t m_channels;
    std::uint32_t m_rate;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Converter>> m_pending;
    std::atomic<bool> m_has_pending { false };
};

/// The output side, owned by one puller at a time.
class MixerOutput {
public:
    /// How many sources play at once; more wait in the pending list.
    static constexpr std::size_t MOST = 1024;

    explicit MixerOutput(std::shared_ptr<MixerInput> input);
    ~MixerOutput();
    MixerOutput(MixerOutput const&) = delete;
    MixerOutput& operator=(MixerOutput const&) = delete;

    /// The next sample of the sum; none, at a frame's start, when nothing plays.
    std::optional<float> next();
    std::uint16_t channels() const { return m_channels; }
    std::uint32_t rate() const { return m_rate; }
    /// Sources playing now, not counting those still pending.
    std::size_t playing() const { return m_active.size(); }

private:
    bool mix_frame();

    std::shared_ptr<MixerInput> m_input;
    std::uint16_t m_channels;
    std::uint32_t m_rate;
    std::vector<std::unique_ptr<Converter>> m_active;
    std::vector<float> m_frame;
    std::uint16_t m_channel = 0;
};

struct Mixer {
    std::shared_ptr<MixerInput> input;
    std::unique_ptr<MixerOutput> output;
};

/// A mixer for `channels` (at least 1) and `rate` (at least 1 Hz).
Mixer make_mixer(std::uint16_t channels, std::uint32_t rate);

} // namespace wendle_app::sound
