// A plugin's restart as its author meets it: from its main.rn written again
// to the new script's `load` having run, in an application drawn frame by
// frame at the real clock, with the plugin's script on its own thread. The
// goal is a mean of 2 s or less (`seconds`, each iteration's own time): a
// changed file is looked at once a second and taken once it was left alone
// for a second, so a save waits one to two seconds by where it falls between
// two looks. A user saves at no particular moment: the writes here fall
// evenly over the second between looks, not each just after the look that
// took the one before (which would time the slowest place alone).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "../goal.hpp"
#include "gui/headless.hpp"
#include "wendle_app/app.hpp"

namespace {

namespace fs = std::filesystem;

constexpr char const* PLUGIN = "acme.restart";
constexpr int ITERATIONS = 5;

struct Restarting {
    fs::path dir = fs::temp_directory_path() / ("wendle-restart-bench-" + std::to_string(std::random_device {}()));
    fs::path script = dir / ".config" / "wendle" / "plugins" / PLUGIN / "main.rn";
    gui::headless::Headless headless { { 1280, 800 } };
    std::unique_ptr<wendle_app::app::WendleApp> app;
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
    std::vector<std::string> lines;

    Restarting()
    {
        fs::create_directories(dir / "Notes");
        fs::create_directories(script.parent_path());
        std::ofstream(script.parent_path() / "plugin.toml")
            << "id = \"" << PLUGIN << "\"\nname = \"Restart\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\n"
            << "license = \"MIT\"\nmain = \"main.rn\"\npermissions = []\n";
        write(0);
        setenv("HOME", dir.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        app = wendle_app::app::WendleApp::new_in(headless.ctx(), wendle_app::Launch {}, false, true);
        app->settings_mut().welcome_seen = true;
        app->plugins_mut().log_sink
            = [this](std::string_view, std::int64_t, std::string_view text) { lines.emplace_back(text); };
        app->load_plugins();
        app->approve_plugin(PLUGIN);
    }
    ~Restarting()
    {
        app->on_exit();
        app.reset();
        std::error_code error;
        fs::remove_all(dir, error);
    }

    static std::string line(int run) { return "run " + std::to_string(run); }
    void write(int run)
    {
        std::ofstream(script, std::ios::binary)
            << "use wendle::log;\npub fn load() { log::info(\"" << line(run) << "\"); }\n";
    }
    void frame()
    {
        gui::input::RawInput raw;
        raw.time = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        app->raw_input_hook(headless.ctx(), raw);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }
    /// Frames at about 60 a second until `done` holds.
    template<typename Done> void frames_until(Done const& done)
    {
        while (!done()) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }
    /// Frames until the run's line is in the log.
    void until_logged(int run)
    {
        std::string const wanted = line(run);
        frames_until([&] { return std::ranges::find(lines, wanted) != lines.end(); });
    }
    /// Frames for `seconds`.
    void frames_for(double seconds)
    {
        auto const until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        frames_until([&] { return std::chrono::steady_clock::now() >= until; });
    }
};

void BM_RestartAfterItsScriptIsWritten(benchmark::State& state)
{
    Restarting r;
    r.until_logged(0);
    int run = 0;
    double total = 0.0;
    for (auto _ : state) {
        // The restart before was seen just after the look that took it: the
        // write waits a part of the second between looks, the same parts of
        // it spread evenly over the runs.
        r.frames_for((static_cast<double>(run % ITERATIONS) + 0.5) / ITERATIONS);
        r.write(++run);
        auto const written = std::chrono::steady_clock::now();
        r.until_logged(run);
        double const took = std::chrono::duration<double>(std::chrono::steady_clock::now() - written).count();
        total += took;
        state.SetIterationTime(took);
    }
    state.counters["goal_s"] = 2.0;
    // The mean, as the time reported: where a write falls between two
    // looks moves each restart by up to a second, the mean of writes spread
    // over that second by little.
    bench_goal::at_most(state, "a restart took", total / static_cast<double>(state.iterations()), 2.0, " s");
}
BENCHMARK(BM_RestartAfterItsScriptIsWritten)->UseManualTime()->Iterations(ITERATIONS)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
