// Bringing waypoints in line after a walk of 10,000 notes in 50 folders, each
// with a folder note holding a waypoint, when nothing changed: what every
// walk of such a vault costs the UI thread.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>

#include <fmt/format.h>

#include "gui/headless.hpp"
#include "wendle_app/app.hpp"

namespace {

namespace fs = std::filesystem;
using namespace wendle_app;

constexpr int NOTES = 10'000;
constexpr int HOLDERS = 50;

struct Vault {
    fs::path base;
    fs::path root;

    Vault()
    {
        char pattern[] = "/tmp/wendle-bench-XXXXXX";
        base = ::mkdtemp(pattern);
        root = base / "Vault";
        for (int f = 0; f < HOLDERS; ++f) {
            fs::path const folder = root / fmt::format("Folder {:02}", f);
            fs::create_directories(folder);
            std::ofstream(folder / fmt::format("Folder {:02}.md", f))
                << fmt::format("# Folder {:02}\n\n%% Waypoint %%\n", f);
        }
        for (int n = 0; n < NOTES - HOLDERS; ++n)
            std::ofstream(root / fmt::format("Folder {:02}", n % HOLDERS) / fmt::format("Note {}.md", n))
                << fmt::format("# Note {}\n\n{}\n", n, std::string(200, 'x'));
    }
    ~Vault() { fs::remove_all(base); }
};

void BM_refresh_unchanged(benchmark::State& state)
{
    Vault v;
    gui::headless::Headless headless({ 900, 600 });
    auto app = app::WendleApp::new_in(headless.ctx(), Launch {}, false, false);
    // The walk of opening fills every placeholder; from then on the lists
    // stand as the tree says.
    app->switch_vault(v.root);
    if (app->index().waypoints().size() != HOLDERS)
        state.SkipWithError("the holders weren't indexed");
    for (auto _ : state)
        app->refresh_waypoints();
    state.counters["holders"] = HOLDERS;
}
BENCHMARK(BM_refresh_unchanged)->Unit(benchmark::kMillisecond);

} // namespace
