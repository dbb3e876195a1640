#include "wendle_ui/fonts.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "gui/context.hpp"

namespace {

namespace fonts = wendle_ui::fonts;

// The "fonts" file of a start after the first: both picks remembered.
std::filesystem::path const& remembered_file()
{
    static std::filesystem::path const file = [] {
        auto path = std::filesystem::temp_directory_path() / ("wendle-fonts-bench-" + std::to_string(getpid()));
        std::filesystem::remove(path);
        fonts::remember_faces_in(path);
        return path;
    }();
    return file;
}

fonts::Picked const PICKED { "DejaVu Serif", "JetBrains Mono", true };

// Every start installs the fonts: the toolkit's defaults, the system files,
// both picks from the "fonts" file, and the code font's unligatured copy.
void install_picked_warm(benchmark::State& state)
{
    fonts::remember_faces_in(remembered_file());
    gui::Context ctx;
    (void)fonts::install_picked(ctx, fonts::SystemFonts::Used, PICKED); // found and remembered
    fonts::remember_faces_in(remembered_file());
    auto const queries = fonts::database_queries();
    for (auto _ : state)
        benchmark::DoNotOptimize(fonts::install_picked(ctx, fonts::SystemFonts::Used, PICKED));
    if (fonts::database_queries() != queries)
        state.SkipWithError("installing asked the database although both picks are remembered");
    std::filesystem::remove(remembered_file());
}
BENCHMARK(install_picked_warm)->Unit(benchmark::kMillisecond);

// A remembered family's faces: the lookup behind every installation and
// every typesetter hand-over.
void faces_of_remembered(benchmark::State& state)
{
    fonts::remember_faces_in(remembered_file());
    if (!fonts::faces_of("JetBrains Mono")) {
        state.SkipWithError("JetBrains Mono is not installed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(fonts::faces_of("JetBrains Mono"));
    state.SetItemsProcessed(state.iterations());
    std::filesystem::remove(remembered_file());
}
BENCHMARK(faces_of_remembered);

} // namespace
