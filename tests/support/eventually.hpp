#pragma once

// Waiting for what another thread or process does. A busy machine can hold a
// worker back for seconds, so a test never gives it a deadline of its own:
// it waits for the result itself, up to a bound that only a hung run
// reaches.

#include <chrono>
#include <thread>

namespace wendle_test {

/// Longer than any worker takes on a machine however loaded; reached only
/// when what is awaited never comes. CTest's own timeout stays above it.
inline constexpr std::chrono::seconds HUNG { 300 };

/// Calls `step` (a frame, a poll) until `done()` holds; false when HUNG
/// passed first. Between two tries the thread yields for a moment, so the
/// worker gets the processor.
template<typename Done, typename Step> bool eventually(Done&& done, Step&& step)
{
    auto const until = std::chrono::steady_clock::now() + HUNG;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        step();
    }
    return true;
}

/// Waits until `done()` holds; false when HUNG passed first.
template<typename Done> bool eventually(Done&& done)
{
    return eventually(done, [] {});
}

} // namespace wendle_test
