// The history panel of a note with 500 kept versions, timed on the UI
// thread's CPU clock around the panel alone: the frame that builds its model
// (listing the versions, rebuilding the listed texts, comparing each with
// the one before) against later frames: within the model's second of grace,
// and past it, where a frame starts a look at the history's stamp on a
// worker or reads the answer of the one before.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>

#include "gui/headless.hpp"
#include "gui/ui.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/history/history.hpp"

namespace {

namespace fs = std::filesystem;

struct Home {
    fs::path dir = fs::temp_directory_path() / ("wendle-history-bench-" + std::to_string(std::random_device {}()));
    Home()
    {
        fs::create_directories(dir / "Notes");
        setenv("HOME", dir.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    ~Home()
    {
        std::error_code error;
        fs::remove_all(dir, error);
    }
};

// A note that grows by a line at each version, with every tenth line
// rewritten now and then, so each version differs from the one before.
std::string version_text(int n)
{
    std::string text = "# Plan\n";
    for (int line = 0; line < 40 + n / 10; ++line)
        text += "Line " + std::to_string(line) + (line % 10 == n % 10 ? " changed " + std::to_string(n) : "") + "\n";
    return text;
}

struct Panel {
    Home home;
    gui::headless::Headless headless { { 1280, 800 } };
    std::unique_ptr<wendle_app::app::WendleApp> app;
    fs::path note = home.dir / "Notes" / "Plan.md";
    double clock = 10.0;

    Panel()
    {
        std::ofstream(note) << version_text(499);
        app = wendle_app::app::WendleApp::new_in(headless.ctx(), wendle_app::Launch {}, false, true);
        // A new user sees the tour first; the benchmarks measure the window without it.
        app->settings_mut().welcome_seen = true;
        // Ten computers' lists of fifty, as a list of one computer is
        // thinned once it holds a hundred.
        for (int n = 0; n < 500; ++n) {
            auto const history = wendle_core::history::History::new_in(
                app->storage(), n % 10 == 0 ? app->device_id() : "computer-" + std::to_string(n % 10));
            (void)history.record("Plan.md", version_text(n), 1000 + 400 * static_cast<std::uint64_t>(n),
                wendle_core::history::Force::Yes);
        }
        app->open_looking(note, true);
    }

    // One frame; gives the seconds of this thread's CPU the panel took,
    // leaving out the toolkit's own work around it.
    double draw(double step = 1.0 / 60.0)
    {
        gui::input::RawInput raw;
        clock += step;
        raw.time = clock;
        double spent = 0.0;
        headless.run(std::move(raw), [&](gui::Context& ctx) {
            gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
            double const start = thread_seconds();
            app->history_panel(ui, 0, gui::Rect::from_min_size({ 900, 60 }, { 340, 700 }), clock);
            spent = thread_seconds() - start;
        });
        return spent;
    }

    static double thread_seconds()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }
};

void BM_HistoryPanelFirstFrame(benchmark::State& state)
{
    Panel panel;
    for (auto _ : state) {
        panel.app->drop_history_models();
        state.SetIterationTime(panel.draw());
    }
    auto const history = wendle_core::history::History::new_in(panel.app->storage(), panel.app->device_id());
    state.counters["versions"] = static_cast<double>(history.list("Plan.md").size());
}
BENCHMARK(BM_HistoryPanelFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

// A frame at 60 a second: within the model's second it is used as it is.
void BM_HistoryPanelLaterFrame(benchmark::State& state)
{
    Panel panel;
    (void)panel.draw();
    for (auto _ : state)
        state.SetIterationTime(panel.draw());
}
BENCHMARK(BM_HistoryPanelLaterFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

// Every frame past the second, as one frame a second is: each asks a worker
// to look at the history's stamp, or takes its answer and asks again.
void BM_HistoryPanelLaterFrameStamped(benchmark::State& state)
{
    Panel panel;
    (void)panel.draw();
    for (auto _ : state)
        state.SetIterationTime(panel.draw(1.5));
}
BENCHMARK(BM_HistoryPanelLaterFrameStamped)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
