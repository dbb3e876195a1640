// The mix the audio callback writes: 32 stereo sounds, each through the
// voice every script sound plays in, summed into 48 kHz stereo buffers of
// 1024 frames. The rate counter tells how many times faster than real time
// one core mixes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "wendle_app/sound/mixer.hpp"
#include "wendle_app/sound/slot.hpp"
#include "wendle_app/sound/voice.hpp"

namespace {

using namespace wendle_app::sound;

// A stereo sound that never ends: a tenth of a second of two tones, again
// and again.
class Looped final : public Source {
public:
    explicit Looped(float hz)
        : m_samples(2 * 4800)
    {
        for (std::size_t i = 0; i < 4800; ++i) {
            float const t = static_cast<float>(i) / 48000.0f;
            m_samples[2 * i] = 0.02f * std::sin(2.0f * std::numbers::pi_v<float> * hz * t);
            m_samples[2 * i + 1] = 0.02f * std::sin(2.0f * std::numbers::pi_v<float> * 2.0f * hz * t);
        }
    }
    std::optional<float> next() override
    {
        float const s = m_samples[m_at];
        m_at = m_at + 1 == m_samples.size() ? 0 : m_at + 1;
        return s;
    }
    std::size_t take(std::span<float> out) override
    {
        for (float& s : out) {
            s = m_samples[m_at];
            m_at = m_at + 1 == m_samples.size() ? 0 : m_at + 1;
        }
        return out.size();
    }
    std::uint16_t channels() const override { return 2; }
    std::uint32_t rate() const override { return 48000; }

private:
    std::vector<float> m_samples;
    std::size_t m_at = 0;
};

void BM_MixThirtyTwoStereoSounds(benchmark::State& state)
{
    Mixer mixer = make_mixer(2, 48000);
    auto master = std::make_shared<Cell>(1.0f);
    for (int i = 0; i < 32; ++i)
        mixer.input->add(std::make_unique<Voice>(
            EndReport {}, std::make_unique<Looped>(100.0f + 10.0f * i), master, std::make_shared<Flag>(false), 0.5f));
    Slot slot;
    slot.output = std::move(mixer.output);
    std::vector<float> buffer(2 * 1024);
    for (auto _ : state) {
        fill(slot, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    // Seconds of sound mixed per second of work.
    state.counters["x_real_time"]
        = benchmark::Counter(static_cast<double>(state.iterations()) * 1024.0 / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixThirtyTwoStereoSounds);

} // namespace
