// Opening a vault of 10,000 notes: the read-ahead with and without a saved
// index and the walk both share, saving the index when nothing changed
// against when it did, opening with the read-ahead ready, and taking a
// background rescan in against the worker's own run.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "../wendle_core/vault_sample.hpp"
#include "gui/headless.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/saved_index.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/vault/read.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_idx/container.hpp"

namespace {

namespace fs = std::filesystem;
using namespace wendle_app;
using namespace std::chrono_literals;

// The shared sample vault of 10,000 notes, written to disk, with a
// configuration folder holding its saved index; made once per run.
struct Vault {
    fs::path base;
    fs::path root;
    fs::path config;
    fs::path empty_config;

    Vault()
    {
        char pattern[] = "/tmp/wendle-bench-XXXXXX";
        base = ::mkdtemp(pattern);
        root = base / "Vault";
        config = base / "config";
        empty_config = base / "empty";
        for (auto const& [path, text] : wendle_bench::vault::contents().files) {
            fs::path const file = root / path;
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << text;
        }
        fs::create_directories(empty_config);
        auto read = app::ahead::read_now(root, std::nullopt);
        wendle_idx::Container container;
        container.key = app::path_text(root);
        container.sections.push_back(read.index.notes_section());
        auto finished = std::move(container).finish();
        fs::path const file = app::index_file_in(config, root);
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<char const*>(finished.file.data()),
                static_cast<std::streamsize>(finished.file.size()));
    }
    ~Vault() { fs::remove_all(base); }
};

Vault& vault()
{
    static Vault the;
    return the;
}

// The read-ahead's result goes on to the application, so freeing it is not
// part of the work; it is freed with the timer stopped. The threads a
// read-ahead shares its work with are the processors it may run on: pinned
// to one, everything runs on this thread and the times are its work.
void BM_read_ahead(benchmark::State& state)
{
    bool const saved = state.range(0) != 0;
    Vault& v = vault();
    for (auto _ : state) {
        auto read = app::ahead::read_now(v.root, saved ? v.config : v.empty_config);
        benchmark::DoNotOptimize(read);
        state.PauseTiming();
        {
            auto gone = std::move(read);
        }
        state.ResumeTiming();
    }
    state.SetLabel(saved ? "with a saved index" : "without");
}
BENCHMARK(BM_read_ahead)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A read-ahead as a start runs it: once in the process, on a thread of its
// own, its result kept. The runs above reuse the memory the run before them
// freed; this one touches most of its memory for the first time, as a start
// does. One run of the program is one sample: run it several times and take
// the median.
void BM_read_ahead_once(benchmark::State& state)
{
    bool const saved = state.range(0) != 0;
    Vault& v = vault();
    std::optional<app::ahead::Read> kept;
    for (auto _ : state) {
        std::thread([&] { kept = app::ahead::read_now(v.root, saved ? v.config : v.empty_config); }).join();
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_read_ahead_once)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The walk alone, with each file's status as the listing gives it: the part
// of a read-ahead with a saved index that no saved index can spare, as every
// note's size and time must be looked at again. It bounds how much faster
// than reading every note the saved index can make the read-ahead.
void BM_walk_with_status(benchmark::State& state)
{
    Vault& v = vault();
    wendle_fs::disk::DiskFs disk(v.root);
    for (auto _ : state) {
        auto walk = wendle_core::vault::scan_in(disk, wendle_core::vault::Workers {});
        benchmark::DoNotOptimize(walk);
        state.PauseTiming();
        {
            auto gone = std::move(walk);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_walk_with_status)->Unit(benchmark::kMillisecond)->UseRealTime();

// An object with the vault open and its index kept, as a normal run has it.
struct Open {
    gui::headless::Headless headless { { 800, 600 } };
    std::unique_ptr<app::WendleApp> app;
    wendle_perf::Instant now = wendle_perf::Instant(1000s);

    // `inline_workers`: workers run on this thread as they start, so a
    // rescan's result is there at once.
    explicit Open(bool keep, bool inline_workers = true)
    {
        unsetenv("HOME");
        app = app::WendleApp::new_in(headless.ctx(), {}, false, false);
        // A new user sees the tour first; the benchmarks measure the window without it.
        app->settings_mut().welcome_seen = true;
        app->set_config_dir(vault().config);
        app->set_keeps_files(keep);
        app::Clocks clocks;
        clocks.now = [this] { return now; };
        if (inline_workers)
            clocks.spawn = [](std::function<void()> job) {
                job();
                return true;
            };
        app->set_clocks(std::move(clocks));
        app->switch_vault(vault().root);
        wendle_core::later::wait();
    }
};

void BM_save_index(benchmark::State& state)
{
    bool const changed = state.range(0) != 0;
    Open open(true);
    // New pictures every time, across repetitions too: one the saved index
    // already knows wouldn't move the count.
    static int n = 0;
    for (auto _ : state) {
        if (changed) {
            state.PauseTiming();
            open.app->images_mut().know_sizes({ { (vault().root / fmt::format("p{}.png", n++)).string(), { 4, 3 } } });
            state.ResumeTiming();
        }
        open.app->save_index();
    }
    wendle_core::later::wait();
    state.SetLabel(changed ? "changed" : "unchanged");
}
BENCHMARK(BM_save_index)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_open_vault_with_read_ahead(benchmark::State& state)
{
    Open open(false, false);
    for (auto _ : state) {
        state.PauseTiming();
        app::ahead::put(app::ahead::read_now(vault().root, vault().config));
        state.ResumeTiming();
        open.app->open_vault(vault().root, std::make_shared<wendle_fs::disk::DiskFs>(vault().root));
    }
}
BENCHMARK(BM_open_vault_with_read_ahead)->Unit(benchmark::kMillisecond);

void BM_rescan_worker(benchmark::State& state)
{
    Open open(false);
    wendle_fs::disk::DiskFs disk(vault().root);
    for (auto _ : state) {
        auto rescan = wendle_core::vault::Rescan::run_in(disk, open.app->index().stamps());
        benchmark::DoNotOptimize(rescan);
    }
}
BENCHMARK(BM_rescan_worker)->Unit(benchmark::kMillisecond);

void BM_rescan_taken_in(benchmark::State& state)
{
    Open open(false);
    for (auto _ : state) {
        state.PauseTiming();
        open.now += 10s;
        open.app->rescan_in_background(); // the worker runs at once here
        state.ResumeTiming();
        open.app->take_rescan();
    }
}
// Each taking in follows a whole rescan run with the timer stopped: a fixed
// count keeps the program's run short.
BENCHMARK(BM_rescan_taken_in)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

BENCHMARK_MAIN();
