// Asking whether a plugin may use a permission, as every question a script
// asks does, with 50 plugins installed and the last one asking: the lookup
// and the gate for the open vault are made afresh each time.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "wendle_app/app/plugins.hpp"
#include "wendle_plugin/installed.hpp"

namespace {

namespace fs = std::filesystem;
using wendle_plugin::permission::Permission;

constexpr int PLUGINS = 50;

void write(fs::path const& path, std::string const& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void BM_PluginMay(benchmark::State& state)
{
    fs::path const config = fs::temp_directory_path() / ("wendle-plugin-may-" + std::to_string(::getpid()));
    for (int i = 0; i < PLUGINS; ++i) {
        std::string const id = "acme.plugin" + std::to_string(100 + i);
        write(config / "plugins" / id / "plugin.toml",
            "id = \"" + id
                + "\"\nname = \"Plugin\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = "
                  "\"main.rn\"\npermissions = [\"notes.read\", \"editor\", \"ui\"]\n[net]\nhosts = [\"a.acme.dev\"]\n");
        write(config / "plugins" / id / "main.rn", "pub fn load() {}\n");
    }
    wendle_app::app::Plugins plugins;
    (void)plugins.load(config, false);
    for (auto const& installed : plugins.installed)
        plugins.grants.approve(*installed.manifest);
    // An encrypted vault that keeps plugins out: the slow road, withholding.
    plugins.reach = [] { return wendle_app::app::VaultReach { "vault", false, false }; };
    std::string const last = "acme.plugin" + std::to_string(100 + PLUGINS - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(plugins.plugin_may(last, Permission::Ui));
    state.counters["calls_per_s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    std::error_code ignored;
    fs::remove_all(config, ignored);
}
BENCHMARK(BM_PluginMay);

} // namespace
