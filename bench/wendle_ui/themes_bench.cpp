/*
 * Times how long it takes to list the themes of a configuration folder, and to load a single
 * palette by its id. The two listing benchmarks each build a temporary folder before their timed
 * loop, and its destructor removes it after. They differ in one call: the second announces changed
 * plugins before every listing, so that cost falls inside the loop.
 */
#include "wendle_ui/theme/palettes.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "wendle_ui/theme/file.hpp"
#include "wendle_ui/theme/looks.hpp"

namespace {

// A configuration folder with ten saved themes and a plugin that brings two.
class Config {
public:
    Config()
    {
        // mkdtemp writes the folder's name over the X's in place, so it needs a mutable string.
        // The pointer it returns is into `pattern`, and `m_path` takes a copy.
        std::string pattern = (std::filesystem::temp_directory_path() / "wendle-themes-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
        for (int i = 0; i < 10; ++i) {
            // Each saved theme starts from another palette, so PALETTES must hold at least ten
            // entries; "Saved 3" is PALETTES[3] with the opacity of cards at 0.9.
            wendle_ui::theme::Theme theme
                = wendle_ui::theme::load(wendle_ui::theme::PALETTES[i].id, std::nullopt).theme;
            theme.opacity.set("cards", 0.9f);
            (void)wendle_ui::theme::save(theme, "Saved " + std::to_string(i), m_path);
        }
        // This makes the plugin's own folder too. It has to come before the writes, since a file
        // stream creates no folders.
        std::filesystem::create_directories(m_path / "plugins/acme.tools/themes");
        // The theme paths in the manifest are relative to the plugin's folder and must match the
        // two files written below.
        write("plugins/acme.tools/plugin.toml",
            "id = \"acme.tools\"\nname = \"Acme Tools\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\n"
            "colors = [{ name = \"ink\", label = \"Ink\", dark = \"#112233\", light = \"#445566\" }]\n"
            "[contributes]\nthemes = [\"themes/dusk.toml\", \"themes/dawn.toml\"]\n");
        write("plugins/acme.tools/themes/dusk.toml", std::string(wendle_ui::theme::PALETTES[0].text));
        write("plugins/acme.tools/themes/dawn.toml", std::string(wendle_ui::theme::PALETTES[9].text));
    }
    ~Config() { std::filesystem::remove_all(m_path); }

    std::filesystem::path const& path() const { return m_path; }

private:
    void write(std::string const& relative, std::string const& text) const
    {
        // The temporary stream closes at the end of the statement, so the file is complete when
        // this returns.
        std::ofstream(m_path / relative, std::ios::binary) << text;
    }

    std::filesystem::path m_path;
};

// What opening the settings waits on: every theme loaded for the pickers.
void available_with_user_and_plugin_themes(benchmark::State& state)
{
    Config config;
    std::size_t count = 0;
    for (auto _ : state) {
        auto entries = wendle_ui::theme::available(config.path());
        // Taken in the loop because `entries` ends with each pass; the last pass gives the
        // counter.
        count = entries.size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["themes"] = static_cast<double>(count);
}
BENCHMARK(available_with_user_and_plugin_themes)->Unit(benchmark::kMillisecond);

// The same after the application loaded its plugins again: manifests read afresh.
void available_after_plugins_changed(benchmark::State& state)
{
    Config config;
    for (auto _ : state) {
        wendle_ui::theme::plugins_changed();
        benchmark::DoNotOptimize(wendle_ui::theme::available(config.path()));
    }
}
BENCHMARK(available_after_plugins_changed)->Unit(benchmark::kMillisecond);

void load_palette(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(wendle_ui::theme::load("tokyo-night", std::nullopt));
}
BENCHMARK(load_palette)->Unit(benchmark::kMicrosecond);

} // namespace
