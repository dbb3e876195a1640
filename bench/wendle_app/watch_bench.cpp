// Starting to watch a vault of 2,000 folders: one inotify watch each, set
// before the first frame can take the flag.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "wendle_app/watch.hpp"

namespace {

namespace fs = std::filesystem;

struct Folders {
    fs::path root;
    Folders()
    {
        char pattern[] = "/tmp/wendle-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 50; ++j)
                fs::create_directories(root / ("f" + std::to_string(i)) / ("g" + std::to_string(j)));
    }
    ~Folders()
    {
        std::error_code error;
        fs::remove_all(root, error);
    }
};

void BM_WatchOn2000Folders(benchmark::State& state)
{
    static Folders folders;
    auto repaint = std::make_shared<gui::RepaintSignal>();
    for (auto _ : state) {
        auto watch = wendle_app::watch::Watch::on({ folders.root, std::nullopt, true }, repaint);
        if (!watch)
            state.SkipWithError("the system's watch limit is below 2,000 folders");
        benchmark::DoNotOptimize(watch);
    }
}
BENCHMARK(BM_WatchOn2000Folders)->Unit(benchmark::kMillisecond);

} // namespace
