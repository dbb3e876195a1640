/*
 * Sums sources into one interleaved stream. `add` wraps a source in a Converter and queues it;
 * `next` calls `mix_frame` whenever it stands at channel 0, and that takes in the queue, zeroes
 * the frame and lets each Converter add its share. A Converter reads its source in blocks, keeps
 * the current and the following frame, and blends them when the rates differ. The adders and the
 * puller meet only at the pending list and its flag.
 */
#include "wendle_app/sound/mixer.hpp"

#include <algorithm>
#include <array>

namespace wendle_app::sound {

namespace {

    // Channels of a source beyond these are pulled and dropped.
    constexpr std::size_t MOST_CHANNELS = 8;
    // Samples taken from a source at once.
    constexpr std::size_t BLOCK = 512;

} // namespace

// One source turned to the mixer's channel count and rate: frames are read
// whole, and between two of them the output is drawn on a straight line.
class Converter {
public:
    Converter(std::unique_ptr<Source> source, std::uint16_t channels, std::uint32_t rate)
        : m_source(std::move(source))
        , m_channels(channels)
        , m_rate(rate)
    {
    }

    // Adds one output frame into `out`; false once the source has ended.
    bool add_to(float* out)
    {
        // The first two frames are read here and not in the constructor, so the source is first
        // pulled by the mixing thread.
        if (!m_started) {
            m_started = true;
            m_have_now = pull(m_now);
            // A pull tells the shape of the frame it read as the next one's.
            m_now_channels = m_next_channels;
            m_now_rate = m_next_rate;
            m_have_next = m_have_now && pull(m_next);
        }
        if (!m_have_now)
            return false;
        std::uint32_t const in_rate = m_now_rate;
        if (in_rate == m_rate) {
            put(out, m_now);
            advance();
            return true;
        }
        std::array<float, MOST_CHANNELS> mixed {};
        float const t = static_cast<float>(m_at);
        for (std::size_t c = 0; c < m_now_channels; ++c) {
            // The last frame has no follower, so it slopes towards silence. Half way from 0.2 to
            // 0.6, `t` is 0.5 and the result 0.4.
            float const after = m_have_next ? m_next[c] : 0.0f;
            mixed[c] = m_now[c] + (after - m_now[c]) * t;
        }
        put(out, mixed);
        // The step is in source frames: 22050 Hz into 44100 gives 0.5, so a source frame serves
        // two outputs; 48000 into 24000 gives 2.0, and the loop below advances twice.
        m_at += static_cast<double>(in_rate) / static_cast<double>(m_rate);
        while (m_at >= 1.0 && m_have_now) {
            m_at -= 1.0;
            advance();
        }
        return true;
    }

private:
    // Reads one whole frame; a frame cut short is finished with silence.
    bool pull(std::array<float, MOST_CHANNELS>& frame)
    {
        if (m_block_at >= m_block_len && !refill())
            return false;
        std::size_t const n = m_block_channels;
        std::size_t const kept = std::min(n, MOST_CHANNELS);
        frame.fill(0.0f);
        if (n <= MOST_CHANNELS) {
            std::copy_n(m_block.begin() + static_cast<std::ptrdiff_t>(m_block_at), kept, frame.begin());
            m_block_at += n;
        } else {
            // Wider than a block holds: read sample by sample, the rest dropped.
            frame[0] = m_block[0];
            // Marks the lone sample as used, so the next pull refills and tests for the end again.
            m_block_at = m_block_len;
            for (std::size_t c = 1; c < n; ++c) {
                std::optional<float> const s = m_source->next();
                if (!s)
                    break;
                if (c < MOST_CHANNELS)
                    frame[c] = *s;
            }
        }
        m_next_channels = kept;
        m_next_rate = m_block_rate;
        return true;
    }

    bool refill()
    {
        if (m_ended)
            return false;
        std::size_t const n = std::max<std::uint16_t>(m_source->channels(), 1);
        m_block_rate = std::max<std::uint32_t>(m_source->rate(), 1);
        m_block_channels = n;
        m_block_at = 0;
        // A wide source gives just its first sample here, as the test for its end; `pull` reads
        // the rest of the frame.
        if (n > MOST_CHANNELS) {
            std::optional<float> const s = m_source->next();
            m_block[0] = s.value_or(0.0f);
            m_block_len = s ? 1 : 0;
            m_ended = !s;
            return s.has_value();
        }
        // Whole frames only: 3 channels give 170 frames, 510 samples. A span is rounded up to
        // frames too, so 5 samples in stereo ask for 3 frames, and a span of 0 still asks for one.
        std::size_t frames = BLOCK / n;
        // Never past a change of the format.
        if (std::optional<std::size_t> const span = m_source->span())
            frames = std::clamp<std::size_t>((*span + n - 1) / n, 1, frames);
        std::size_t const asked = frames * n;
        std::size_t got = m_source->take(std::span<float>(m_block.data(), asked));
        // A short take counts as the end, and the source isn't asked again. A cut frame is padded,
        // 5 stereo samples becoming 6, because `pull` steps by whole frames and needs a block
        // length that is a multiple of the channel count.
        if (got < asked) {
            m_ended = true;
            std::size_t const whole = (got + n - 1) / n * n;
            std::fill(m_block.begin() + static_cast<std::ptrdiff_t>(got),
                m_block.begin() + static_cast<std::ptrdiff_t>(whole), 0.0f);
            got = whole;
        }
        m_block_len = got;
        return got > 0;
    }

    void advance()
    {
        // The shape moves along with its frame, so a new channel count or rate takes hold when its
        // first frame becomes the current one.
        m_now = m_next;
        m_now_channels = m_next_channels;
        m_now_rate = m_next_rate;
        m_have_now = m_have_next;
        m_have_next = m_have_now && pull(m_next);
    }

    void put(float* out, std::array<float, MOST_CHANNELS> const& frame) const
    {
        std::size_t const in = m_now_channels;
        if (in == 1) {
            for (std::uint16_t c = 0; c < m_channels; ++c)
                out[c] += frame[0];
            return;
        }
        if (m_channels == 1) {
            // Averaged, not summed: a stereo pair of 0.5 and 0.25 gives 0.375.
            float sum = 0.0f;
            for (std::size_t c = 0; c < in; ++c)
                sum += frame[c];
            out[0] += sum / static_cast<float>(in);
            return;
        }
        // Channels match by index: six into two keeps the first two, and two into six adds nothing
        // to the other four.
        for (std::size_t c = 0; c < std::min<std::size_t>(in, m_channels); ++c)
            out[c] += frame[c];
    }

    std::unique_ptr<Source> m_source;
    std::uint16_t m_channels;
    std::uint32_t m_rate;
    std::array<float, MOST_CHANNELS> m_now {};
    std::array<float, MOST_CHANNELS> m_next {};
    std::size_t m_now_channels = 1;
    std::size_t m_next_channels = 1;
    std::uint32_t m_now_rate = 1;
    std::uint32_t m_next_rate = 1;
    std::array<float, BLOCK> m_block {};
    // The next unread sample of `m_block`; reaching `m_block_len` makes `pull` refill.
    std::size_t m_block_at = 0;
    std::size_t m_block_len = 0;
    std::size_t m_block_channels = 1;
    std::uint32_t m_block_rate = 1;
    bool m_ended = false;
    bool m_started = false;
    bool m_have_now = false;
    bool m_have_next = false;
    // How far the output stands between `m_now` and `m_next`, from 0 to below 1 between calls
    // while the source lasts.
    double m_at = 0.0;

    friend class MixerOutput;
};

MixerInput::MixerInput(std::uint16_t channels, std::uint32_t rate)
    : m_channels(std::max<std::uint16_t>(channels, 1))
    , m_rate(std::max<std::uint32_t>(rate, 1))
{
}

// Defined here because destroying the pending list needs Converter as a complete type.
MixerInput::~MixerInput() = default;

void MixerInput::add(std::unique_ptr<Source> source)
{
    // Built before the lock, so the puller never waits for this allocation.
    auto converter = std::make_unique<Converter>(std::move(source), m_channels, m_rate);
    std::lock_guard const lock(m_mutex);
    m_pending.push_back(std::move(converter));
    m_has_pending.store(true, std::memory_order_release);
}

MixerOutput::MixerOutput(std::shared_ptr<MixerInput> input)
    : m_input(std::move(input))
    , m_channels(m_input->channels())
    , m_rate(m_input->rate())
    , m_frame(m_channels, 0.0f)
{
    m_active.reserve(MOST);
}

MixerOutput::~MixerOutput() = default;

bool MixerOutput::mix_frame()
{
    // The flag spares the puller the mutex on frames when nothing is waiting.
    if (m_input->m_has_pending.load(std::memory_order_acquire)) {
        std::lock_guard const lock(m_input->m_mutex);
        auto& pending = m_input->m_pending;
        // With 1000 playing and 30 pending, 24 join and 6 wait. The playing list never exceeds
        // MOST, so the subtraction can't wrap and the reserved room is enough.
        std::size_t const room = std::min(pending.size(), MOST - m_active.size());
        for (std::size_t i = 0; i < room; ++i)
            m_active.push_back(std::move(pending[i]));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(room));
        // Stays true while some still wait, so the next frame tries again.
        m_input->m_has_pending.store(!pending.empty(), std::memory_order_release);
    }
    std::fill(m_frame.begin(), m_frame.end(), 0.0f);
    for (std::size_t i = 0; i < m_active.size();) {
        // A source that has ended adds nothing.
        if (m_active[i]->add_to(m_frame.data())) {
            ++i;
            continue;
        }
        // Order among the playing doesn't matter: the last fills the gap.
        std::swap(m_active[i], m_active.back());
        m_active.pop_back();
    }
    return !m_active.empty();
}

std::optional<float> MixerOutput::next()
{
    // Dryness shows only at channel 0; a frame once begun is handed out whole. After a dry answer
    // the channel stays 0, so the next pull looks for new sources.
    if (m_channel == 0 && !mix_frame())
        return std::nullopt;
    float const sample = m_frame[m_channel];
    // A compare, not a division: this runs for every sample.
    m_channel = m_channel + 1 == m_channels ? 0 : static_cast<std::uint16_t>(m_channel + 1);
    return sample;
}

Mixer make_mixer(std::uint16_t channels, std::uint32_t rate)
{
    auto input = std::make_shared<MixerInput>(channels, rate);
    auto output = std::make_unique<MixerOutput>(input);
    return { std::move(input), std::move(output) };
}

SamplesSource::SamplesSource(std::vector<float> samples, std::uint32_t rate, std::uint16_t channels)
    : m_samples(std::move(samples))
    , m_rate(std::max<std::uint32_t>(rate, 1))
    , m_channels(std::max<std::uint16_t>(channels, 1))
{
}

std::optional<float> SamplesSource::next()
{
    if (m_at >= m_samples.size())
        return std::nullopt;
    return m_samples[m_at++];
}

std::size_t SamplesSource::take(std::span<float> out)
{
    // Neither `next` nor `take` moves `m_at` past the size, so this can't wrap; at the end it
    // gives 0.
    std::size_t const n = std::min(out.size(), m_samples.size() - m_at);
    std::copy_n(m_samples.begin() + static_cast<std::ptrdiff_t>(m_at), n, out.begin());
    m_at += n;
    return n;
}

std::optional<std::chrono::milliseconds> SamplesSource::total() const
{
    // The full length, not what is left: 88200 stereo samples at 44100 Hz are 44100 frames, so
    // 1000 ms.
    std::uint64_t const frames = m_samples.size() / m_channels;
    return std::chrono::milliseconds(frames * 1000 / m_rate);
}

} // namespace wendle_app::sound
