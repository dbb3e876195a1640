#pragma once

// The sources of script sounds: the voice the mixer plays for every sound
// (volume, a 6 ms fade once stopped, the end reported once), synthesized
// notes and fed streams. All run on the audio thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gui/repaint_signal.hpp"
#include "wendle_app/sound/source.hpp"
#include "wendle_script/sound.hpp"

namespace wendle_app::sound {

/// A sound has ended, by itself or after a stop.
struct Ended {
    std::string plugin;
    std::uint64_t id = 0;
    friend bool operator==(Ended const&, Ended const&) = default;
};
/// A stream has fewer than 250 ms queued.
struct Wants {
    std::string plugin;
    std::uint64_t id = 0;
    std::uint32_t left_ms = 0;
    friend bool operator==(Wants const&, Wants const&) = default;
};
using Heard = std::variant<Ended, Wants>;

/// Events gathered on the audio thread for the UI thread.
struct HeardList {
    std::mutex mutex;
    std::vector<Heard> events;
};

using Cell = std::atomic<float>;
using Flag = std::atomic<bool>;

/// What a playing sound needs to report its end.
struct EndReport {
    std::string plugin;
    std::shared_ptr<gui::RepaintSignal> repaint;
    std::uint64_t id = 0;
    /// None for sounds that report nothing.
    std::shared_ptr<HeardList> heard;
};

class Voice final : public Source {
public:
    Voice(EndReport ended, std::unique_ptr<Source> source, std::shared_ptr<Cell> master, std::shared_ptr<Flag> stop,
        float volume);
    /// A voice dropped before it ended reports its end now.
    ~Voice() override;

    std::optional<float> next() override;
    std::uint16_t channels() const override { return m_source->channels(); }
    std::uint32_t rate() const override { return m_source->rate(); }
    std::optional<std::chrono::milliseconds> total() const override { return m_source->total(); }
    std::optional<std::size_t> span() const override { return m_source->span(); }
    std::size_t take(std::span<float> out) override;

    /// 6 ms of the source's samples, all channels, at least 1.
    static std::uint32_t fade_length(Source const& source);

private:
    void end();

    std::optional<EndReport> m_ended;
    std::optional<std::uint32_t> m_fade_left;
    std::unique_ptr<Source> m_source;
    std::shared_ptr<Cell> m_master;
    std::shared_ptr<Flag> m_stop;
    float m_volume;
    std::uint32_t m_fade_len;
    std::uint16_t m_channel = 0;
};

/// A synthesized note at 48 kHz, mono.
class Note final : public Source {
public:
    static constexpr std::uint32_t RATE = 48000;
    static constexpr std::uint32_t FIRST_NOISE = 0x9E3779B9u;

    explicit Note(wendle_script::sound::Note const& asked);
    std::optional<float> next() override;
    std::uint16_t channels() const override { return 1; }
    std::uint32_t rate() const override { return RATE; }
    std::optional<std::chrono::milliseconds> total() const override { return std::chrono::milliseconds(m_ms); }
    std::optional<std::size_t> span() const override { return m_len - m_pos; }
    std::uint32_t length() const { return m_len; }

private:
    float wave_value();

    std::uint32_t m_pos = 0;
    std::uint32_t m_len;
    float m_phase = 0.0f;
    std::uint32_t m_noise = FIRST_NOISE;
    float m_hz;
    float m_to_hz;
    std::uint32_t m_ms;
    std::uint32_t m_attack;
    std::uint32_t m_release;
    std::uint8_t m_wave;
};

/// A stream's queue, shared between the record (which pushes) and the
/// playing stream (which drains it).
struct Feed {
    Feed(std::uint32_t rate, std::uint16_t channels);
    std::mutex mutex;
    std::deque<float> queue;
    std::uint32_t rate;
    std::uint16_t channels;
    /// A `Wants` was sent and not yet answered by enough samples.
    Flag asked { false };
};

/// The source of a stream sound: silence while starving, the end after 10
/// seconds of it.
class Fed final : public Source {
public:
    Fed(std::shared_ptr<Feed> feed, std::string plugin, std::uint64_t id, std::shared_ptr<HeardList> heard,
        std::shared_ptr<gui::RepaintSignal> repaint);
    std::optional<float> next() override;
    std::uint16_t channels() const override { return m_feed->channels; }
    std::uint32_t rate() const override { return m_feed->rate; }

    /// Samples taken from the feed under one lock, at most.
    static constexpr std::size_t TAKE = 1024;

private:
    // Refilled only once empty, so a plain array needs no allocation.
    std::array<float, TAKE> m_local {};
    std::size_t m_local_at = 0;
    std::size_t m_local_count = 0;
    std::string m_plugin;
    std::shared_ptr<Feed> m_feed;
    std::shared_ptr<HeardList> m_heard;
    std::shared_ptr<gui::RepaintSignal> m_repaint;
    std::uint64_t m_starved = 0;
    std::uint64_t m_id;
};

} // namespace wendle_app::sound
