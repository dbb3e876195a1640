// A plugin's sidebar section after its script sent 100,000 items in chains
// 100 levels deep: reading the message's items into the sidebar's tree (what
// the frame that takes the message does), and a steady frame of the whole
// window drawing the section as read (at most 500 entries, 8 levels).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <variant>

#include "gui/headless.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/script_sections.hpp"

namespace {

namespace fs = std::filesystem;
using wendle_plugin::store::Value;

/// 1,000 top-level chains of 100 levels each: 100,000 items.
Value hostile_items()
{
    Value::List top;
    for (int chain = 0; chain < 1000; ++chain) {
        Value deep(Value::Table { { "id", Value("leaf") }, { "name", Value("Leaf") } });
        for (int level = 1; level < 100; ++level)
            deep = Value(Value::Table { { "id", Value(std::to_string(level)) }, { "name", Value("Level") },
                { "children", Value(Value::List { std::move(deep) }) } });
        top.push_back(std::move(deep));
    }
    return Value(std::move(top));
}

struct Window {
    fs::path dir = fs::temp_directory_path() / ("wendle-sections-bench-" + std::to_string(std::random_device {}()));
    fs::path notes = dir / "Notes";
    gui::headless::Headless headless { { 1280, 800 } };
    std::unique_ptr<wendle_app::app::WendleApp> app;
    double clock = 1.0;

    Window()
    {
        fs::create_directories(notes);
        std::ofstream(notes / "Plan.md") << "# Plan\n";
        setenv("HOME", dir.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        app = wendle_app::app::WendleApp::new_in(headless.ctx(), wendle_app::Launch {}, false, true);
        // A new user sees the tour first; the benchmarks measure the window without it.
        app->settings_mut().welcome_seen = true;
    }
    ~Window()
    {
        app.reset();
        std::error_code error;
        fs::remove_all(dir, error);
    }

    gui::FullOutput const& frame()
    {
        gui::input::RawInput raw;
        clock += 1.0 / 60.0;
        raw.time = clock;
        return headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }
};

/// Whether the frame painted a text holding `words`.
bool painted(gui::FullOutput const& out, std::string_view words)
{
    for (auto const& s : out.shapes) {
        if (auto const* t = std::get_if<gui::shape::TextShape>(&s.shape.value);
            t && t->galley->job.text.find(words) != std::string::npos)
            return true;
    }
    return false;
}

void BM_ReadHostileSectionItems(benchmark::State& state)
{
    Value const items = hostile_items();
    std::optional<fs::path> const vault = fs::path("/v");
    for (auto _ : state)
        benchmark::DoNotOptimize(wendle_app::app::script_section_items(items, vault, true));
}
BENCHMARK(BM_ReadHostileSectionItems)->Unit(benchmark::kMillisecond);

void BM_FrameWithHostileSection(benchmark::State& state)
{
    Window w;
    auto& sections = w.app->registries_mut().sections;
    (void)sections.register_section("acme.tasks/tasks", "Tasks");
    (void)sections.set_items("acme.tasks/tasks", wendle_app::app::script_section_items(hostile_items(), w.notes, true));
    for (int i = 0; i < 120; ++i)
        w.frame();
    if (!painted(w.frame(), "TASKS")) {
        state.SkipWithError("the section isn't drawn");
        return;
    }
    for (auto _ : state)
        w.frame();
    state.counters["target_ms"] = 16.0;
}
BENCHMARK(BM_FrameWithHostileSection)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
