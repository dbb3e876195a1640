#pragma once

// The sound record: what plugin scripts play (files, samples, notes and fed
// streams), each plugin's playing sounds by id, the events heard on the
// audio thread, and the output through which the media player plays. Its
// engine is made on the first sound. Everything here runs on the UI thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/repaint_signal.hpp"
#include "wendle_app/sound/engine.hpp"
#include "wendle_app/sound/player/out.hpp"
#include "wendle_app/sound/voice.hpp"
#include "wendle_script/sound.hpp"

namespace wendle_app::sound {

using wendle_shared::Result;

/// One script sound started and not yet heard ended.
struct Playing {
    std::string plugin;
    std::shared_ptr<Flag> stop;
    std::uint64_t id = 0;
    /// A stream's queue; none for other kinds.
    std::shared_ptr<Feed> feed;
};

class Sounds final : public player::Out {
public:
    /// How many sounds of one plugin play at once; another stops the oldest.
    static constexpr std::size_t MOST_PER_PLUGIN = 8;

    explicit Sounds(std::shared_ptr<gui::RepaintSignal> repaint, std::shared_ptr<system::Device> device = nullptr);
    ~Sounds() override;

    /// Starts a script's sound. Fails with the sound's own fault or the
    /// engine's text; nothing is started then.
    Result<void> play(std::string const& plugin, std::uint64_t id, wendle_script::sound::SoundSource source,
        float volume, bool looped);
    /// Queues samples on a playing stream.
    Result<void> push(std::string const& plugin, std::uint64_t id, std::vector<float> const& samples);
    void stop(std::string const& plugin, std::uint64_t id);
    /// Every sound of `plugin`, no other plugin's.
    void stop_all(std::string const& plugin);
    /// Every script sound of every plugin (the media player's play on).
    void stop_everything();
    /// The events since the last call, in order; ended sounds leave the list.
    std::vector<Heard> heard();

    /// The master volume of script sounds, 0 to 1.
    void set_volume(float volume);
    std::vector<Playing> const& playing() const { return m_playing; }

    /// The engine, made on first use. A stored failure is returned once as
    /// the error and the engine thrown away, so the next call tries afresh.
    Result<Engine*> engine();
    bool has_engine() const { return m_engine != nullptr; }

    Result<void> play(std::unique_ptr<Source> source, std::shared_ptr<Flag> stop) override;
    std::optional<std::string> trouble() const override;

private:
    Result<std::unique_ptr<Source>> inner(std::string const& plugin, std::uint64_t id,
        wendle_script::sound::SoundSource source, bool looped, std::shared_ptr<Feed>& feed);

    std::vector<Playing> m_playing;
    std::shared_ptr<gui::RepaintSignal> m_repaint;
    std::shared_ptr<Cell> m_volume = std::make_shared<Cell>(1.0f);
    std::shared_ptr<Cell> m_full = std::make_shared<Cell>(1.0f);
    std::shared_ptr<HeardList> m_heard = std::make_shared<HeardList>();
    std::shared_ptr<system::Device> m_device;
    std::unique_ptr<Engine> m_engine;
};

} // namespace wendle_app::sound
