#pragma once
// A benchmark's own goal, checked where its figures are made: a goal missed
// is the run's error, "goal missed: ..." with the figure and the goal, which
// a run of every program names at its end (scripts/bench --once). Times
// against a goal are the fastest round, so a busy machine's stalls don't
// decide them; ratios are of two figures taken in the same run.
//
// Google Benchmark first runs a round or a few to learn how many a run
// needs, and a run that fails ends the benchmark at once. So while a
// `Fastest` is timing a run, its goals are checked only once it timed 40 ms
// or more, as the runs reported under --benchmark_min_time=0.05 and up do,
// and never in a first cold round alone unless that took 100 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace bench_goal {

/// The fastest of the rounds it timed; the thread's goals are checked
/// through it while it lives.
class Fastest {
public:
    Fastest()
        : m_before(current())
    {
        current() = this;
    }
    ~Fastest() { current() = m_before; }
    Fastest(Fastest const&) = delete;
    Fastest& operator=(Fastest const&) = delete;

    /// Runs `body` and keeps its time when it's the fastest yet.
    template<typename Body> void time(Body&& body)
    {
        auto const start = std::chrono::steady_clock::now();
        body();
        add(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    /// A round timed otherwise (on a processor clock, say).
    void add(double seconds)
    {
        m_seconds = std::min(m_seconds, seconds);
        m_total += seconds;
        ++m_rounds;
    }
    /// The fastest round in seconds; a huge number before any.
    double seconds() const { return m_seconds; }
    double ms() const { return 1000.0 * m_seconds; }
    double us() const { return 1e6 * m_seconds; }
    /// Whether the rounds timed make a run to check goals in: 40 ms of
    /// them, and more than the first round unless that alone took 100 ms.
    bool settled() const { return m_total >= 0.040 && (m_rounds >= 2 || m_total >= 0.100); }

    /// The one timing this thread's run, if any.
    static Fastest const*& current()
    {
        thread_local Fastest const* timing = nullptr;
        return timing;
    }

private:
    Fastest const* m_before;
    double m_seconds = 1e30;
    double m_total = 0.0;
    int m_rounds = 0;
};

/// A figure with three significant digits, as the error shows it.
inline std::string shown(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

/// Ends the run with "goal missed", the figure and the goal, and gives
/// false; a run that failed already is left as it is, and a run still too
/// short to tell (see above) passes.
inline bool missed(benchmark::State& state, std::string_view what, double value, std::string_view bound, double goal,
    std::string_view unit)
{
    if (Fastest const* timing = Fastest::current(); timing && !timing->settled())
        return true;
    if (!state.error_occurred())
        state.SkipWithError(("goal missed: " + std::string(what) + " " + shown(value) + std::string(unit) + " (goal "
            + std::string(bound) + " " + shown(goal) + std::string(unit) + ")")
                                .c_str());
    return false;
}

/// Whether `value` is at most `most`; the run fails when it isn't.
inline bool at_most(
    benchmark::State& state, std::string_view what, double value, double most, std::string_view unit = "")
{
    return value <= most || missed(state, what, value, "at most", most, unit);
}

/// Whether `value` is at least `least`; the run fails when it isn't.
inline bool at_least(
    benchmark::State& state, std::string_view what, double value, double least, std::string_view unit = "")
{
    return value >= least || missed(state, what, value, "at least", least, unit);
}

} // namespace bench_goal
