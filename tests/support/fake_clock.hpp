#pragma once

#include <chrono>
#include <cstdint>

namespace wendle_test {

/// A steady clock that moves only when a test says so, for code that takes an
/// injected time source instead of sleeping in tests.
class FakeClock {
public:
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<FakeClock>;
    static constexpr bool is_steady = true;

    time_point now() const { return m_now; }
    void advance(duration by) { m_now += by; }
    void set(time_point to) { m_now = to; }

private:
    time_point m_now { std::chrono::seconds(1'000'000) };
};

} // namespace wendle_test
