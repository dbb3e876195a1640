#pragma once

// The output engine: the device is open only while something plays. A
// source added to the mixer wakes an output thread that opens a stream; when
// the mix runs dry the thread closes it, parks the mixer's output side here
// and ends, and the next source starts a new thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "wendle_app/sound/mixer.hpp"
#include "wendle_app/sound/system.hpp"

namespace wendle_app::sound {

/// Where the output thread stands, for tests that add a source at the worst
/// moment.
enum class Moment : std::uint8_t {
    /// The callback found the mix dry; the thread is about to test it.
    Dry,
    /// The test found nothing and the output side is parked; the stream is
    /// still open.
    Parked,
};

/// What the engine and its output thread share.
struct Shared {
    explicit Shared(std::shared_ptr<system::Device> device);

    std::shared_ptr<system::Device> device;
    /// How often the output thread looks whether the mix ran dry.
    std::chrono::milliseconds tick { 100 };
    std::mutex parked_mutex;
    /// The output side while no thread owns it.
    std::unique_ptr<MixerOutput> parked;
    std::mutex failure_mutex;
    /// The last error of an output thread.
    std::optional<std::string> failure;
    /// Tests only; called on the output thread, holding no lock.
    std::function<void(Moment)> hook;
    /// The output threads still running, and whether their engine is gone:
    /// an engine waits for its thread to close the device before it goes,
    /// so nothing plays on, or holds the device, after its owner.
    std::mutex run_mutex;
    std::condition_variable run_changed;
    int running = 0;
    bool stopping = false;

    void fail(std::string text);
};

class Engine {
public:
    Engine(Mixer mixer, std::shared_ptr<system::Device> device);
    ~Engine();
    Engine(Engine const&) = delete;
    Engine& operator=(Engine const&) = delete;

    /// Where sources go; call `wake` after each.
    MixerInput& mixer() { return *m_mixer; }
    /// Starts an output thread unless one runs. The caller holds no lock a
    /// source takes.
    void wake();
    /// The stored failure of an output thread, if any.
    std::optional<std::string> failure() const;
    Shared& shared() { return *m_shared; }

private:
    std::shared_ptr<MixerInput> m_mixer;
    std::shared_ptr<Shared> m_shared;
};

/// Under the `parked` lock: one frame pulled from `output`. When every pull
/// yields nothing the output side is parked and none is returned; else it
/// comes back with the frame, gaps as 0.0.
std::optional<std::pair<std::unique_ptr<MixerOutput>, std::vector<float>>> out_of_sound(
    std::unique_ptr<MixerOutput> output, Shared& shared);

} // namespace wendle_app::sound
