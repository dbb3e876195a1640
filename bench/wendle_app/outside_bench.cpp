// Keeping tabs true to the disk: a look at 200 open notes nobody else
// touched, and moving one note of a 10,000-note vault with everything that
// follows it, the closing walk of the vault included.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>

#include <fmt/format.h>

#include "gui/headless.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/later.hpp"

namespace {

namespace fs = std::filesystem;
using namespace wendle_app;

// A vault of notes in twenty folders, each linking to the next; made once
// per size and run.
struct Vault {
    fs::path base;
    fs::path root;

    explicit Vault(int notes)
    {
        char pattern[] = "/tmp/wendle-bench-XXXXXX";
        base = ::mkdtemp(pattern);
        root = base / "Vault";
        for (int n = 0; n < notes; ++n) {
            fs::path const folder = root / fmt::format("f{:02}", n % 20);
            if (n < 20)
                fs::create_directories(folder);
            std::ofstream(folder / fmt::format("Note {}.md", n))
                << fmt::format("# Note {}\n\nSee [[Note {}]].\n\n{}\n", n, (n + 1) % notes, std::string(400, 'x'));
        }
    }
    ~Vault() { fs::remove_all(base); }
    Vault(Vault const&) = delete;
    Vault& operator=(Vault const&) = delete;
};

struct Open {
    gui::headless::Headless headless { { 800, 600 } };
    std::unique_ptr<app::WendleApp> app;

    explicit Open(fs::path const& root)
    {
        unsetenv("HOME");
        app = app::WendleApp::new_in(headless.ctx(), {}, false, false);
        // A new user sees the tour first; the benchmarks measure the window without it.
        app->settings_mut().welcome_seen = true;
        app::Clocks clocks;
        clocks.spawn = [](std::function<void()> job) {
            job();
            return true;
        };
        app->set_clocks(std::move(clocks));
        app->switch_vault(root);
        wendle_core::later::wait();
    }
};

void BM_check_disk_unchanged(benchmark::State& state)
{
    static Vault v(200);
    Open open(v.root);
    for (int n = 0; n < 200; ++n)
        open.app->open_looking(v.root / fmt::format("f{:02}", n % 20) / fmt::format("Note {}.md", n), true);
    double now = 10.0;
    for (auto _ : state) {
        now += 1.0;
        open.app->check_disk(false, now);
    }
    state.SetLabel(fmt::format("{} tabs", open.app->tabs().notes.size()));
}
BENCHMARK(BM_check_disk_unchanged)->Unit(benchmark::kMicrosecond);

void BM_relocate_note(benchmark::State& state)
{
    static Vault v(10'000);
    Open open(v.root);
    fs::path const here = v.root / "f05" / "Note 5.md";
    fs::path const there = v.root / "f06" / "Note 5.md";
    bool moved = false;
    std::size_t links = 0;
    for (auto _ : state) {
        auto report = moved ? open.app->relocate(there, here, 1.0) : open.app->relocate(here, there, 1.0);
        if (!report) {
            state.SkipWithError(report.error().message().c_str());
            break;
        }
        links += report->links;
        moved = !moved;
    }
    if (moved)
        (void)open.app->relocate(there, here, 1.0);
    wendle_core::later::wait();
    state.counters["links"] = benchmark::Counter(static_cast<double>(links), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_relocate_note)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
