/*
 * Lets tests watch and break the output side without hardware. open() counts a stream and hands it
 * out, start() launches the thread that calls the fill function over and over, and destroying the
 * stream joins that thread before the close is counted. The counters and the kept samples are
 * shared between threads under one mutex. The error fields, has_device, shape and frames are read
 * without it, so they must be set while no other thread can be reading them. A stream refers back
 * to its device, which must outlive it.
 */
#pragma once

// A sound device for tests: it records every stream it opens and closes,
// keeps what was written to it, and pulls buffers on a thread of its own as
// a real device's callback would, a little faster than real time.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "wendle_app/sound/system.hpp"

namespace wendle_app_test::sound {

namespace system = wendle_app::sound::system;

class FakeDevice final : public system::Device {
public:
    // Read by present() alone; open() succeeds even when this is false.
    bool has_device = true;
    // A text set in one of these three makes its step fail with it, time after time until it is
    // reset.
    std::optional<std::string> configuration_error;
    std::optional<std::string> open_error;
    std::optional<std::string> start_error;
    system::Shape shape { 2, 48000 };
    /// Frames per buffer the callback fills.
    std::size_t frames = 256;
    /// Off: streams open and start but never pull, so nothing plays.
    std::atomic<bool> pulls { true };

    bool present() override { return has_device; }

    wendle_shared::Result<system::Shape> configuration() override
    {
        if (configuration_error)
            return wendle_shared::fail(wendle_shared::ErrorKind::Other, *configuration_error);
        return shape;
    }

    wendle_shared::Result<std::unique_ptr<system::Stream>> open(
        system::Shape asked, system::Fill fill, system::Trouble /*trouble*/) override
    {
        // Fails before anything is counted, so a refused open needs no matching close.
        if (open_error)
            return wendle_shared::fail(wendle_shared::ErrorKind::Other, *open_error);
        {
            std::lock_guard const lock(m_mutex);
            ++m_opened;
            m_asked = asked;
        }
        return std::unique_ptr<system::Stream>(std::make_unique<FakeStream>(*this, asked, std::move(fill)));
    }

    int opened() const
    {
        std::lock_guard const lock(m_mutex);
        return m_opened;
    }
    int closed() const
    {
        std::lock_guard const lock(m_mutex);
        return m_closed;
    }
    /// Whether a stream is open now.
    bool open_now() const
    {
        // Both counters are read under one lock, so the comparison can't mix an old value with a
        // new one.
        std::lock_guard const lock(m_mutex);
        return m_opened > m_closed;
    }
    std::vector<float> written() const
    {
        // Hands out a copy, as the stream's thread may be growing the vector.
        std::lock_guard const lock(m_mutex);
        return m_written;
    }

private:
    class FakeStream final : public system::Stream {
    public:
        FakeStream(FakeDevice& device, system::Shape shape, system::Fill fill)
            : m_device(device)
            , m_shape(shape)
            , m_fill(std::move(fill))
        {
        }
        ~FakeStream() override
        {
            // The order matters: the flag ends the loop, the join waits for the last fill, and the
            // lock comes after it because the thread takes the same mutex and would otherwise
            // never finish. A stream that didn't start has no thread to join.
            m_running = false;
            if (m_thread.joinable())
                m_thread.join();
            std::lock_guard const lock(m_device.m_mutex);
            ++m_device.m_closed;
        }
        // To be called once per stream: assigning over a running std::thread ends the program.
        wendle_shared::Result<void> start() override
        {
            if (m_device.start_error)
                return wendle_shared::fail(wendle_shared::ErrorKind::Other, *m_device.start_error);
            m_thread = std::thread([this] {
                std::vector<float> buffer(m_device.frames * m_shape.channels);
                while (m_running) {
                    if (!m_device.pulls) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        continue;
                    }
                    // Called without the device's lock, so the counters stay readable while the
                    // mix is computed.
                    m_fill(buffer);
                    {
                        std::lock_guard const lock(m_device.m_mutex);
                        // Tested before adding a whole buffer, so the total can pass KEEP by less
                        // than one buffer; later sound is still pulled but not kept.
                        if (m_device.m_written.size() < KEEP)
                            m_device.m_written.insert(m_device.m_written.end(), buffer.begin(), buffer.end());
                    }
                    // 256 frames at 48 kHz are 5.3 ms of sound but take little over 0.5 ms here,
                    // so a 300 ms note is gone after 57 buffers.
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                }
            });
            return {};
        }

    private:
        static constexpr std::size_t KEEP = 1 << 20;
        FakeDevice& m_device;
        system::Shape m_shape;
        system::Fill m_fill;
        std::atomic<bool> m_running { true };
        std::thread m_thread;
    };

    mutable std::mutex m_mutex;
    int m_opened = 0;
    int m_closed = 0;
    std::optional<system::Shape> m_asked;
    std::vector<float> m_written;
};

} // namespace wendle_app_test::sound
