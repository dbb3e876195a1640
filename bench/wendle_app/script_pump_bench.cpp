// The frame's script pump with ten plugins running (on no thread, so what
// is timed is the UI thread's own work): a frame where no script sent
// anything and no look at their folders is due, and messages that change
// nothing (a zone closed that was never opened), handled as fast as a frame
// takes them.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "fake_scripts.hpp"
#include "gui/headless.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/frame_steps.hpp"
#include "wendle_app/app/scripts.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int PLUGINS = 10;

struct Pump {
    fs::path dir = fs::temp_directory_path() / ("wendle-pump-bench-" + std::to_string(std::random_device {}()));
    gui::headless::Headless headless { { 1280, 800 } };
    std::unique_ptr<wendle_app::app::WendleApp> app;
    wendle_test::FakeScripts scripts;
    std::vector<std::string> ids;

    Pump()
    {
        fs::create_directories(dir / "Notes");
        setenv("HOME", dir.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        app = wendle_app::app::WendleApp::new_in(headless.ctx(), wendle_app::Launch {}, false, true);
        for (int i = 0; i < PLUGINS; ++i) {
            ids.push_back("acme.plugin" + std::to_string(i));
            scripts.run(app->plugins_mut(), ids.back());
        }
        // The folders were looked at just now: no look is due while timed.
        app->plugins_mut().scripts->looked = 0.0;
    }
    ~Pump()
    {
        app.reset();
        std::error_code error;
        fs::remove_all(dir, error);
    }

    /// Runs `body` with the pump of one frame's context: the toolkit's own
    /// frame, which costs more than the pump, is left out of the timing.
    template<typename Body> void in_frame(Body body)
    {
        headless.run({}, [&](gui::Context& ctx) { body([&] { wendle_app::app::FrameSteps::pump(*app, ctx); }); });
    }
};

void BM_PumpNothingQueued(benchmark::State& state)
{
    Pump p;
    p.in_frame([&](auto const& pump) {
        pump();
        for (auto _ : state)
            pump();
    });
    state.counters["us_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_PumpNothingQueued)->Unit(benchmark::kMicrosecond);

void BM_PumpNoOpMessages(benchmark::State& state)
{
    Pump p;
    constexpr int A_FRAME = 1000;
    p.in_frame([&](auto const& pump) {
        for (auto _ : state) {
            state.PauseTiming();
            for (int i = 0; i < A_FRAME; ++i)
                p.scripts.say(
                    p.ids[static_cast<std::size_t>(i % PLUGINS)], wendle_script::from_script::CloseZone { "none" });
            state.ResumeTiming();
            pump();
        }
    });
    state.counters["messages_per_s"]
        = benchmark::Counter(static_cast<double>(state.iterations() * A_FRAME), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PumpNoOpMessages)->Unit(benchmark::kMicrosecond);

} // namespace
