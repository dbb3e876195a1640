/*
 * Raises an atomic flag before calling the waker under a mutex, so a loop it wakes finds the
 * request.
 */
#include "gui/repaint_signal.hpp"

namespace gui::repaint_signal {

void RepaintSignal::request()
{
    m_requested.store(true, std::memory_order_release);
    std::lock_guard lock(m_mutex);
    if (m_waker)
        m_waker();
}

void RepaintSignal::set_waker(std::function<void()> waker)
{
    std::lock_guard lock(m_mutex);
    m_waker = std::move(waker);
}

} // namespace gui::repaint_signal
