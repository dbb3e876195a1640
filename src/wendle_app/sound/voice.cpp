/*
 * Makes the samples of script sounds by pulling them through sources. A Voice pulls from the
 * source it owns, scales by its own volume and a shared master level, and starts its fade when a
 * shared stop flag is set. Note computes its samples from a running position and phase, while Fed
 * copies them in batches from a mutex-guarded queue. Ends and requests for more samples go into a
 * HeardList under its mutex, and only then is a repaint requested.
 */
#include "wendle_app/sound/voice.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace wendle_app::sound {

Voice::Voice(EndReport ended, std::unique_ptr<Source> source, std::shared_ptr<Cell> master, std::shared_ptr<Flag> stop,
    float volume)
    : m_ended(std::move(ended))
    , m_source(std::move(source))
    , m_master(std::move(master))
    , m_stop(std::move(stop))
    , m_volume(volume)
    , m_fade_len(fade_length(*m_source))
{
}

Voice::~Voice()
{
    end();
}

std::uint32_t Voice::fade_length(Source const& source)
{
    // At 44100 Hz stereo this is 44100 * 6 / 1000 = 264 frames, times 2 = 528 samples. Dividing
    // before the channels come in keeps whole frames, and the floor of 1 keeps next from dividing
    // by zero.
    std::uint64_t const samples = std::uint64_t { source.rate() } * 6 / 1000 * source.channels();
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(samples, 1, std::numeric_limits<std::uint32_t>::max()));
}

void Voice::end()
{
    if (!m_ended)
        return;
    // A moved-from optional still holds a value, so the reset is what makes later calls, the
    // destructor's included, return at the check above.
    EndReport report = std::move(*m_ended);
    m_ended.reset();
    if (report.heard) {
        std::lock_guard const lock(report.heard->mutex);
        report.heard->events.emplace_back(Ended { std::move(report.plugin), report.id });
    }
    if (report.repaint)
        report.repaint->request();
}

std::optional<float> Voice::next()
{
    if (!m_ended)
        return std::nullopt;
    std::uint16_t const n = std::max<std::uint16_t>(m_source->channels(), 1);
    // An empty m_fade_left means no stop was seen, and 0 means the fade has run out. Once it is
    // set the flag isn't read again, so clearing the flag can't revive the voice.
    if (!m_fade_left && m_stop->load(std::memory_order_relaxed))
        m_fade_left = m_fade_len;
    float gain = 1.0f;
    bool faded = false;
    if (m_fade_left && *m_fade_left == 0) {
        gain = 0.0f;
        faded = true;
    } else if (m_fade_left) {
        gain = static_cast<float>(*m_fade_left) / static_cast<float>(m_fade_len);
        --*m_fade_left;
    }
    // A voice ends only at a frame's start; the rest of a frame goes silent.
    if (faded && m_channel == 0) {
        end();
        return std::nullopt;
    }
    std::optional<float> const pulled = m_source->next();
    if (!pulled && m_channel == 0) {
        end();
        return std::nullopt;
    }
    float const s = pulled.value_or(0.0f);
    m_channel = m_channel + 1 >= n ? 0 : static_cast<std::uint16_t>(m_channel + 1);
    return gain * (s * m_volume * m_master->load(std::memory_order_relaxed));
}

std::size_t Voice::take(std::span<float> out)
{
    // Stopping, fading and a frame begun go sample by sample.
    if (!m_ended || m_fade_left || m_channel != 0 || m_stop->load(std::memory_order_relaxed))
        return Source::take(out);
    std::size_t const n = std::max<std::uint16_t>(m_source->channels(), 1);
    std::size_t got = m_source->take(out);
    float const volume = m_volume;
    float const master = m_master->load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < got; ++i)
        out[i] = out[i] * volume * master;
    if (got == out.size())
        return got;
    // The source ended: its last frame is finished with silence, then the end.
    std::size_t const whole = std::min((got + n - 1) / n * n, out.size());
    // With 2 channels, 5 samples got and room for 8, whole is 6 and one zero is added. With 4
    // channels, 5 got and room for 6, the rounded 8 is cut to 6, and m_channel becomes 2 so that
    // next completes the frame before ending.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.begin() + static_cast<std::ptrdiff_t>(whole), 0.0f);
    if (whole % n == 0) {
        end();
        return whole;
    }
    m_channel = static_cast<std::uint16_t>(whole % n);
    return whole;
}

namespace {

    std::uint32_t saturated(std::uint64_t value)
    {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
    }

} // namespace

Note::Note(wendle_script::sound::Note const& asked)
    // A length past 32 bits stops at the largest rather than wrapping to a
    // short note.
    : m_len(saturated(std::uint64_t { asked.ms } * (RATE / 1000)))
    , m_hz(asked.hz)
    , m_to_hz(asked.to_hz)
    , m_ms(asked.ms)
    , m_attack(asked.attack)
    , m_release(asked.release)
    , m_wave(asked.wave)
{
}

float Note::wave_value()
{
    float const p = m_phase;
    switch (m_wave) {
    case 0:
        return std::sin(2.0f * std::numbers::pi_v<float> * p);
    case 1:
        return p < 0.5f ? 1.0f : -1.0f;
    case 2:
        return 2.0f * p - 1.0f;
    case 3:
        return 1.0f - 4.0f * std::abs(p - 0.5f);
    default: {
        // The state starts nonzero, and these shifts never turn a nonzero state into zero, so the
        // noise can't get stuck. Each note starts from the same state and repeats the same noise.
        std::uint32_t x = m_noise;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        m_noise = x;
        return 2.0f * static_cast<float>(static_cast<double>(x) / 4294967296.0) - 1.0f;
    }
    }
}

std::optional<float> Note::next()
{
    if (m_pos >= m_len)
        return std::nullopt;
    float const t = static_cast<float>(m_pos) / static_cast<float>(m_len);
    float const f = m_hz + (m_to_hz - m_hz) * t;
    float const value = wave_value();
    // Each ramp is capped at half the note so the two don't overlap: in a 100 ms note of 4800
    // samples, an 80 ms attack of 3840 is cut to 2400. A ramp of 0 skips its division below.
    std::uint32_t const attack
        = saturated(std::min<std::uint64_t>(std::uint64_t { m_attack } * RATE / 1000, m_len / 2));
    std::uint32_t const release
        = saturated(std::min<std::uint64_t>(std::uint64_t { m_release } * RATE / 1000, m_len / 2));
    float const a = m_pos < attack ? static_cast<float>(m_pos) / static_cast<float>(attack) : 1.0f;
    std::uint32_t const r0 = m_len - m_pos;
    float const r = r0 < release ? static_cast<float>(r0) / static_cast<float>(release) : 1.0f;
    // The phase is summed step by step rather than computed from the time, so a gliding pitch
    // bends the wave without jumps. One turn is 1, so only the fraction is kept.
    float const stepped = m_phase + f / static_cast<float>(RATE);
    m_phase = stepped - std::trunc(stepped);
    ++m_pos;
    return value * std::min(a, r);
}

Feed::Feed(std::uint32_t rate, std::uint16_t channels)
    : rate(std::max<std::uint32_t>(rate, 1))
    , channels(std::max<std::uint16_t>(channels, 1))
{
}

Fed::Fed(std::shared_ptr<Feed> feed, std::string plugin, std::uint64_t id, std::shared_ptr<HeardList> heard,
    std::shared_ptr<gui::RepaintSignal> repaint)
    : m_plugin(std::move(plugin))
    , m_feed(std::move(feed))
    , m_heard(std::move(heard))
    , m_repaint(std::move(repaint))
    , m_id(id)
{
}

std::optional<float> Fed::next()
{
    if (m_local_at < m_local_count) {
        m_starved = 0;
        return m_local[m_local_at++];
    }
    std::uint64_t left_ms = 0;
    std::uint64_t const per_second = std::max<std::uint64_t>(std::uint64_t { m_feed->rate } * m_feed->channels, 1);
    {
        std::lock_guard const lock(m_feed->mutex);
        auto& queue = m_feed->queue;
        m_local_count = std::min(queue.size(), TAKE);
        m_local_at = 0;
        std::copy_n(queue.begin(), m_local_count, m_local.begin());
        queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(m_local_count));
        // Counts the samples just taken as well as those still queued. At 48000 Hz mono, 12000
        // samples are 250 ms and ask for nothing, while 11999 round down to 249 and do.
        left_ms = (m_local_count + queue.size()) * 1000 / per_second;
    }
    // The exchange lets one request through until the flag is cleared again. The feed's lock is
    // already released here, so the two mutexes are never held together.
    if (left_ms < 250 && !m_feed->asked.exchange(true)) {
        {
            std::lock_guard const lock(m_heard->mutex);
            m_heard->events.emplace_back(Wants { m_plugin, m_id, saturated(left_ms) });
        }
        if (m_repaint)
            m_repaint->request();
    }
    if (m_local_at < m_local_count) {
        m_starved = 0;
        return m_local[m_local_at++];
    }
    // Counted in samples: 48000 Hz stereo gives 960000 zeros before the end, and one queued sample
    // starts the count over.
    ++m_starved;
    if (m_starved <= 10 * per_second)
        return 0.0f;
    return std::nullopt;
}

} // namespace wendle_app::sound
