// The whole window at 1280x800 with no tab open, beside the sidebar over the
// fixture vault: a frame while the rows fade in (the mark, the greeting and
// four rows with their key caps) and a settled one, which should allocate
// nothing. Runs on the application's counting allocator.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "gui/headless.hpp"
#include "wendle_app/app.hpp"
#include "wendle_perf/heap.hpp"

namespace {

namespace fs = std::filesystem;

struct Home {
    fs::path dir = fs::temp_directory_path() / ("wendle-empty-bench-" + std::to_string(std::random_device {}()));
    Home()
    {
        fs::create_directories(dir);
        setenv("HOME", dir.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        fs::copy(WENDLE_FIXTURE_VAULT, dir / "Notes", fs::copy_options::recursive);
    }
    ~Home()
    {
        std::error_code error;
        fs::remove_all(dir, error);
    }
};

// Frames at `at` seconds into the empty window, the clock held there: the
// rows stay as they are at that moment.
void empty_frames(benchmark::State& state, double at)
{
    Home home;
    gui::headless::Headless headless { { 1280, 800 } };
    auto app = wendle_app::app::WendleApp::new_in(headless.ctx(), wendle_app::Launch {}, false, true);
    // A new user sees the tour first; the benchmarks measure the window without it.
    app->settings_mut().welcome_seen = true;
    double clock = 1.0;
    auto frame = [&](double time) {
        gui::input::RawInput raw;
        raw.time = time;
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    };
    frame(clock);
    double const since = *app->empty_since();
    // Past two minutes of frames, as for any window left open a while.
    for (int i = 0; i < 8000; ++i)
        frame(since + at + 1e-6 * i);
    std::uint64_t const before = wendle_perf::ALLOCATED.count;
    std::size_t frames = 0;
    // Frames that asked for another at once: a window at rest asks for none.
    std::size_t at_once = 0;
    for (auto _ : state) {
        frame(since + at + 0.01 + 1e-6 * static_cast<double>(frames));
        ++frames;
        if (headless.output().repaint_delay == 0.0)
            ++at_once;
    }
    std::uint64_t const allocations = wendle_perf::ALLOCATED.count - before;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["repaints_asked_per_frame"] = static_cast<double>(at_once) / static_cast<double>(frames);
    if (at > 5.23 && allocations != 0)
        state.SkipWithError("a settled empty window allocated");
    if (at > 5.23 && at_once != 0)
        state.SkipWithError("a settled empty window asked for frames");
}

void BM_EmptyWindowFadingIn(benchmark::State& state)
{
    empty_frames(state, 4.75);
}
BENCHMARK(BM_EmptyWindowFadingIn)->Unit(benchmark::kMillisecond);

void BM_EmptyWindowSettled(benchmark::State& state)
{
    empty_frames(state, 8.0);
}
BENCHMARK(BM_EmptyWindowSettled)->Unit(benchmark::kMillisecond);

} // namespace
