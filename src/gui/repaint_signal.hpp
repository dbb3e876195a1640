#pragma once
// A repaint request any thread may make: a worker that finished something the
// window shows holds the signal, not the context, which lives on the UI thread.

#include <atomic>
#include <functional>
#include <mutex>

namespace gui::repaint_signal {

class RepaintSignal {
public:
    /// Asks for another frame; safe from any thread. The platform's waker (when
    /// one is set) runs on the calling thread, so a window waiting for input
    /// wakes up.
    void request();
    /// Whether a request came since the last `take`.
    bool pending() const { return m_requested.load(std::memory_order_acquire); }
    /// Clears the request and tells whether there was one (the UI thread, once a frame).
    bool take() { return m_requested.exchange(false, std::memory_order_acq_rel); }
    /// What wakes the platform's event loop; empty to stop waking it (before
    /// the loop goes away).
    void set_waker(std::function<void()> waker);

private:
    std::atomic<bool> m_requested { false };
    std::mutex m_mutex;
    std::function<void()> m_waker;
};

} // namespace gui::repaint_signal

namespace gui {
using repaint_signal::RepaintSignal;
} // namespace gui
