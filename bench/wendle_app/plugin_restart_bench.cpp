// A plugin's restart as its author meets it: from its main.rn written again
// to the new script's `load` having run, in an application drawn frame by
// frame at the real clock, with the plugin's script on its own thread. The
// goal is 2 s or less (`seconds`, each iteration's own time): a changed file
// is looked at once a second and taken once it was left alone for a second.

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
    /// Frames at about 60 a second until the run's line is in the log.
    void until_logged(int run)
    {
        std::string const wanted = line(run);
        auto const logged = [&] { return std::ranges::find(lines, wanted) != lines.end(); };
        while (!logged()) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }
};

void BM_RestartAfterItsScriptIsWritten(benchmark::State& state)
{
    Restarting r;
    r.until_logged(0);
    int run = 0;
    double total = 0.0;
    for (auto _ : state) {
        r.write(++run);
        auto const written = std::chrono::steady_clock::now();
        r.until_logged(run);
        double const took = std::chrono::duration<double>(std::chrono::steady_clock::now() - written).count();
        total += took;
        state.SetIterationTime(took);
    }
    state.counters["goal_s"] = 2.0;
    // The mean, as the time reported: where a write falls between two
    // looks moves each restart by up to a second, the mean by little.
    bench_goal::at_most(state, "a restart took", total / static_cast<double>(state.iterations()), 2.0, " s");
}
BENCHMARK(BM_RestartAfterItsScriptIsWritten)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
