#pragma once

// The computer's sound output behind a small interface: the SDL2 layer in
// the application, a recording fake in tests. A device opens a stream whose
// data callback fills each device buffer with interleaved samples; closing
// the stream is destroying it.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "wendle_shared/result.hpp"

namespace wendle_app::sound {
struct Shared;
class MixerOutput;
} // namespace wendle_app::sound

namespace wendle_app::sound::system {

using wendle_shared::Result;

/// How the default output device plays.
struct Shape {
    std::uint16_t channels = 2;
    std::uint32_t rate = 48000;
    friend bool operator==(Shape const&, Shape const&) = default;
};

/// Fills one buffer of interleaved samples, on the device's own thread.
using Fill = std::function<void(std::span<float>)>;
/// Told what went wrong while the stream runs.
using Trouble = std::function<void(std::string const&)>;

class Stream {
public:
    /// Closes the stream and the device.
    virtual ~Stream() = default;
    /// The error carries the layer's own text.
    virtual Result<void> start() = 0;
};

class Device {
public:
    virtual ~Device() = default;
    /// Whether the computer has a default output device.
    virtual bool present() = 0;
    /// The default device's own channel count and rate; the error carries
    /// the layer's own text.
    virtual Result<Shape> configuration() = 0;
    /// A stream of 32-bit float samples in exactly `shape`, at the device's
    /// default buffer size, not yet started.
    virtual Result<std::unique_ptr<Stream>> open(Shape shape, Fill fill, Trouble trouble) = 0;
    /// What the layer kept for the calling thread, let go as that thread
    /// ends: a sound thread that asked the device.
    virtual void thread_ends() { }
};

/// The SDL2 audio layer. SDL's audio is set up on the first question asked
/// and put away when the last holder lets the device go.
std::shared_ptr<Device> sdl_device();
/// How many streams of the SDL layer are open now.
int sdl_streams_open();

/// How the default device plays: "there's no sound device on this computer"
/// or "couldn't ask the sound device how it plays: {}".
Result<Shape> shape(Device& device);

/// Starts the detached output thread "wendle sound" over `output`. A thread
/// that can't start, or a device that fails it, leaves its text in the
/// engine's failure.
void play(std::unique_ptr<MixerOutput> output, std::shared_ptr<Shared> shared);

/// The output thread's body: opens a stream, plays until the mix runs dry
/// and parks the output side again. The error is the text to report.
Result<void> run(std::unique_ptr<MixerOutput> output, Shared& shared);

} // namespace wendle_app::sound::system
