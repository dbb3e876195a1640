// Starting to watch a vault of 2,000 folders holding 40,000 notes: what the
// frame that starts the watch waits for, and how long the reader's thread
// takes to give every folder its inotify watch.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "wendle_app/watch.hpp"

namespace {

namespace fs = std::filesystem;

struct Folders {
    fs::path root;
    Folders()
    {
        char pattern[] = "/tmp/wendle-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        for (int i = 0; i < 40; ++i) {
            for (int j = 0; j < 50; ++j) {
                fs::path const folder = root / ("f" + std::to_string(i)) / ("g" + std::to_string(j));
                fs::create_directories(folder);
                for (int k = 0; k < 20; ++k)
                    std::ofstream(folder / ("note " + std::to_string(k) + ".md")) << "x";
            }
        }
    }
    ~Folders()
    {
        std::error_code error;
        fs::remove_all(root, error);
    }
};

Folders& folders()
{
    static Folders made;
    return made;
}

std::unique_ptr<wendle_app::watch::Watch> start(benchmark::State& state)
{
    static auto const repaint = std::make_shared<gui::RepaintSignal>();
    auto watch = wendle_app::watch::Watch::on({ folders().root, std::nullopt, true }, repaint);
    if (!watch)
        state.SkipWithError("the vault's folder can't be watched");
    return watch;
}

void wait_until_set_up(benchmark::State& state, wendle_app::watch::Watch const& watch)
{
    while (!watch.set_up())
        std::this_thread::yield();
    if (watch.blind())
        state.SkipWithError("the system's watch limit is below 2,000 folders");
}

/// The frame's share: the call that starts the watch.
void BM_WatchOnTheFramesThread(benchmark::State& state)
{
    (void)folders();
    for (auto _ : state) {
        auto watch = start(state);
        state.PauseTiming();
        if (watch)
            wait_until_set_up(state, *watch);
        watch.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WatchOnTheFramesThread)->Unit(benchmark::kMillisecond)->UseRealTime();

/// From the call to every folder watched, on the reader's thread.
void BM_WatchSetUp2000Folders(benchmark::State& state)
{
    (void)folders();
    for (auto _ : state) {
        auto watch = start(state);
        if (watch)
            wait_until_set_up(state, *watch);
        state.PauseTiming();
        watch.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WatchSetUp2000Folders)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
