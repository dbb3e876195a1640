// The history panel of a note with 500 kept versions: the frame that builds
// its model (listing the versions, rebuilding the listed texts, comparing
// each with the one before) against a later frame, past the model's second
// of grace, that only compares the history's stamp of the note.

#include <benchmark/benchmark.h>

#include <cstdlib>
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
        auto const history = wendle_core::history::History::new_in(app->storage(), app->device_id());
        for (int n = 0; n < 500; ++n)
            (void)history.record("Plan.md", version_text(n), 1000 + 400 * static_cast<std::uint64_t>(n),
                wendle_core::history::Force::Yes);
        app->open_looking(note, true);
    }

    void draw()
    {
        gui::input::RawInput raw;
        clock += 1.5;
        raw.time = clock;
        headless.run(std::move(raw), [&](gui::Context& ctx) {
            gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
            app->history_panel(ui, 0, gui::Rect::from_min_size({ 900, 60 }, { 340, 700 }), clock);
        });
    }
};

void BM_HistoryPanelFirstFrame(benchmark::State& state)
{
    Panel panel;
    for (auto _ : state) {
        panel.app->drop_history_models();
        panel.draw();
    }
}
BENCHMARK(BM_HistoryPanelFirstFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_HistoryPanelLaterFrame(benchmark::State& state)
{
    Panel panel;
    panel.draw();
    for (auto _ : state)
        panel.draw();
}
BENCHMARK(BM_HistoryPanelLaterFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
