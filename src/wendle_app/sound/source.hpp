#pragma once

// Everything that plays is a pull source of interleaved 32-bit float
// samples. Sources run on the audio device's callback thread, inside the
// mixer: `next` must neither block for long nor allocate.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace wendle_app::sound {

class Source {
public:
    virtual ~Source() = default;
    /// The next sample, interleaved by channel; none once the source has ended.
    virtual std::optional<float> next() = 0;
    /// At least 1.
    virtual std::uint16_t channels() const = 0;
    /// In Hz, at least 1.
    virtual std::uint32_t rate() const = 0;
    /// How long the whole source plays, when it knows.
    virtual std::optional<std::chrono::milliseconds> total() const { return std::nullopt; }
    /// The samples still to come before the channel count or the rate may
    /// change; none when they never change.
    virtual std::optional<std::size_t> span() const { return std::nullopt; }
    /// Moves to `at` from the start; false when the source can't seek.
    virtual bool seek(std::chrono::milliseconds /*at*/) { return false; }
    /// The next samples into `out`, as `next` would give them; fewer than
    /// asked only once the source has ended. The mixer pulls this way, a
    /// block at a time, so that a sound costs one call per block.
    virtual std::size_t take(std::span<float> out)
    {
        std::size_t done = 0;
        for (; done < out.size(); ++done) {
            std::optional<float> const s = next();
            if (!s)
                break;
            out[done] = *s;
        }
        return done;
    }
};

/// Samples given whole, played once.
class SamplesSource final : public Source {
public:
    SamplesSource(std::vector<float> samples, std::uint32_t rate, std::uint16_t channels);
    std::optional<float> next() override;
    std::uint16_t channels() const override { return m_channels; }
    std::uint32_t rate() const override { return m_rate; }
    std::optional<std::chrono::milliseconds> total() const override;
    std::optional<std::size_t> span() const override { return m_samples.size() - m_at; }
    std::size_t take(std::span<float> out) override;

private:
    std::vector<float> m_samples;
    std::size_t m_at = 0;
    std::uint32_t m_rate;
    std::uint16_t m_channels;
};

} // namespace wendle_app::sound
