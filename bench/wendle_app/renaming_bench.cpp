// Renaming a note that 200 of a 10,000-note vault link to: the time on the UI
// thread until every link is rewritten and everything that names the note
// follows it, the closing walk of the vault left out (it is timed apart).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include <fmt/format.h>

#include "gui/headless.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/later.hpp"

namespace {

namespace fs = std::filesystem;
using namespace wendle_app;

// The UI thread's own processor time: the machine is shared, so wall time
// would count other programs' turns.
double thread_seconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Vault {
    fs::path base;
    fs::path root;

    Vault()
    {
        char pattern[] = "/tmp/wendle-bench-XXXXXX";
        base = ::mkdtemp(pattern);
        root = base / "Vault";
        for (int n = 0; n < 10'000; ++n) {
            fs::path const folder = root / fmt::format("f{:02}", n % 20);
            if (n < 20)
                fs::create_directories(folder);
            // Every fiftieth note links to the one renamed.
            std::string const link = n % 50 == 0 ? "See [[Target]] and [it](../Target.md).\n" : "";
            std::ofstream(folder / fmt::format("Note {}.md", n))
                << fmt::format("# Note {}\n\n{}[[Note {}]]\n\n{}\n", n, link, (n + 1) % 10'000, std::string(400, 'x'));
        }
        std::ofstream(root / "Target.md") << "# Target\n";
    }
    ~Vault() { fs::remove_all(base); }
    Vault(Vault const&) = delete;
    Vault& operator=(Vault const&) = delete;
};

void BM_rename_linked_note(benchmark::State& state)
{
    static Vault v;
    gui::headless::Headless headless { { 800, 600 } };
    unsetenv("HOME");
    auto app = app::WendleApp::new_in(headless.ctx(), {}, false, false);
    app::Clocks clocks;
    clocks.spawn = [](std::function<void()> job) {
        job();
        return true;
    };
    app->set_clocks(std::move(clocks));
    app->switch_vault(v.root);
    wendle_core::later::wait();

    double walk_starts = 0.0;
    app->set_trace([&](std::string_view what) {
        if (what == "relocate: walk and save")
            walk_starts = thread_seconds();
    });
    bool renamed = false;
    for (auto _ : state) {
        fs::path const from = v.root / (renamed ? "Renamed.md" : "Target.md");
        double const start = thread_seconds();
        app->rename(from, renamed ? "Target" : "Renamed", 1.0);
        state.SetIterationTime(walk_starts - start);
        renamed = !renamed;
    }
    if (renamed)
        app->rename(v.root / "Renamed.md", "Target", 1.0);
    wendle_core::later::wait();
    state.SetLabel(app->shown_toast() ? std::string(*app->shown_toast()) : std::string("no links updated"));
}
BENCHMARK(BM_rename_linked_note)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
