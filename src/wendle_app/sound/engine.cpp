/*
 * Passes a single MixerOutput between a parked place and a detached thread; whoever holds it is
 * the one who may play. `wake` takes it from `parked`, `play` counts and starts a thread, and
 * `run` lends it to the device callback through a Slot until the mix is dry. `out_of_sound` then
 * parks it again or gives it back. A source must be added before `wake` is called, or the wake may
 * find nothing to play. `run_mutex` guards the thread count and the stop flag, which the
 * destructor uses to wait for the end.
 */
#include "wendle_app/sound/engine.hpp"

#include <pthread.h>

#include <atomic>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "wendle_app/log.hpp"
#include "wendle_app/sound/slot.hpp"

namespace wendle_app::sound {

Shared::Shared(std::shared_ptr<system::Device> device)
    : device(std::move(device))
{
}

void Shared::fail(std::string text)
{
    // Logged before the lock is taken, so a reader of `failure` doesn't wait for the log.
    log::warn(fmt::format("plugin sound: {}", text));
    std::lock_guard const lock(failure_mutex);
    failure = std::move(text);
}

Engine::Engine(Mixer mixer, std::shared_ptr<system::Device> device)
    : m_mixer(std::move(mixer.input))
    , m_shared(std::make_shared<Shared>(std::move(device)))
{
    m_shared->parked = std::move(mixer.output);
}

Engine::~Engine()
{
    // Setting the flag under the lock settles the race with `play`: a thread counted before this
    // is waited for, and a later `play` sees the flag and deletes its output. The notify also cuts
    // short the tick `run` sleeps in.
    std::unique_lock lock(m_shared->run_mutex);
    m_shared->stopping = true;
    m_shared->run_changed.notify_all();
    m_shared->run_changed.wait(lock, [&] { return m_shared->running == 0; });
}

void Engine::wake()
{
    std::unique_ptr<MixerOutput> output;
    {
        std::lock_guard const lock(m_shared->parked_mutex);
        // While a thread owns the output this yields null and the call does nothing, so two wakes
        // can't start two threads.
        output = std::move(m_shared->parked);
    }
    if (output)
        system::play(std::move(output), m_shared);
}

std::optional<std::string> Engine::failure() const
{
    std::lock_guard const lock(m_shared->failure_mutex);
    return m_shared->failure;
}

std::optional<std::pair<std::unique_ptr<MixerOutput>, std::vector<float>>> out_of_sound(
    std::unique_ptr<MixerOutput> output, Shared& shared)
{
    // Held over both the test and the parking. A source added too late for the pulls is followed
    // by a `wake` that blocks here and then finds the output parked; with the lock around the
    // parking alone, that `wake` could find null and the source would stay silent.
    std::lock_guard const lock(shared.parked_mutex);
    std::vector<float> frame(output->channels(), 0.0f);
    bool heard = false;
    for (float& sample : frame) {
        std::optional<float> const s = output->next();
        heard = heard || s.has_value();
        sample = s.value_or(0.0f);
    }
    if (heard)
        return std::pair { std::move(output), std::move(frame) };
    shared.parked = std::move(output);
    return std::nullopt;
}

namespace system {

    Result<Shape> shape(Device& device)
    {
        if (!device.present())
            return wendle_shared::fail(wendle_shared::ErrorKind::NotFound, "there's no sound device on this computer");
        Result<Shape> got = device.configuration();
        if (!got)
            return wendle_shared::fail(got.error().kind(),
                fmt::format("couldn't ask the sound device how it plays: {}", got.error().message()));
        return got;
    }

    void play(std::unique_ptr<MixerOutput> output, std::shared_ptr<Shared> shared)
    {
        // The thread owns what it plays: a handle it can't get is lost with
        // the output side, and the failure makes the next request rebuild.
        auto* given = output.release();
        {
            std::lock_guard const lock(shared->run_mutex);
            if (shared->stopping) {
                delete given;
                return;
            }
            // Counted before the thread exists, so the destructor can't see 0 while one is about
            // to start.
            ++shared->running;
        }
        // Must run once for each count taken, or the destructor waits forever.
        auto ended = [](Shared& shared) {
            std::lock_guard const lock(shared.run_mutex);
            --shared.running;
            shared.run_changed.notify_all();
        };
        try {
            std::thread([given, shared, ended] {
                pthread_setname_np(pthread_self(), "wendle sound");
                Result<void> const done = run(std::unique_ptr<MixerOutput>(given), *shared);
                if (!done)
                    shared->fail(done.error().message());
                // Comes before the count drops, since the engine may be gone as soon as it reaches
                // 0.
                shared->device->thread_ends();
                ended(*shared);
            }).detach();
        } catch (std::system_error const& error) {
            // The thread's body never ran, so the raw pointer still belongs to this function.
            delete given;
            shared->fail(fmt::format("couldn't start the sound thread: {}", error.what()));
            ended(*shared);
        }
    }

    Result<void> run(std::unique_ptr<MixerOutput> output, Shared& shared)
    {
        if (!shared.device->present())
            return wendle_shared::fail(wendle_shared::ErrorKind::NotFound, "there's no sound device on this computer");
        Shape const shape { output->channels(), output->rate() };
        auto running = std::make_shared<Slot>();
        running->output = std::move(output);
        Result<std::unique_ptr<Stream>> opened = shared.device->open(
            shape, [running](std::span<float> buffer) { fill(*running, buffer); },
            [](std::string const& text) { log::warn(fmt::format("plugin sound: {}", text)); });
        if (!opened)
            return wendle_shared::fail(
                opened.error().kind(), fmt::format("couldn't open the sound device: {}", opened.error().message()));
        std::unique_ptr<Stream> stream = std::move(*opened);
        if (Result<void> started = stream->start(); !started) {
            stream.reset();
            return wendle_shared::fail(
                started.error().kind(), fmt::format("the sound device won't play: {}", started.error().message()));
        }
        for (;;) {
            {
                std::unique_lock lock(shared.run_mutex);
                // Sleeps one tick, 100 ms by default, and returns early just for a stop.
                if (shared.run_changed.wait_for(lock, shared.tick, [&] { return shared.stopping; }))
                    return {}; // the engine is going: the stream closes here
            }
            if (!running->dry.exchange(false))
                continue;
            if (shared.hook)
                shared.hook(Moment::Dry);
            std::unique_ptr<MixerOutput> taken;
            {
                std::lock_guard const lock(running->mutex);
                // The output leaves the slot while it's tested, so it has one puller at a time.
                taken = std::move(running->output);
            }
            if (!taken)
                return {};
            auto back = out_of_sound(std::move(taken), shared);
            if (!back) {
                if (shared.hook)
                    shared.hook(Moment::Parked);
                return {};
            }
            std::lock_guard const lock(running->mutex);
            running->output = std::move(back->first);
        }
    }

} // namespace system

} // namespace wendle_app::sound
