#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/icons/pack.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "gui/context.hpp"

namespace {

using wendle_ui::icons::Icon;
using wendle_ui::icons::IconPack;

// The last built-in id: a walk in declaration order would take longest here.
void find_last_builtin(benchmark::State& state)
{
    std::string_view id = "file-archive";
    for (auto _ : state) {
        benchmark::DoNotOptimize(id);
        benchmark::DoNotOptimize(Icon::find(id));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(find_last_builtin);

// A name created at run time, behind the table's lock, among a thousand others.
void find_run_time_name(benchmark::State& state)
{
    for (int i = 0; i < 1000; ++i)
        Icon::named("bench.icon-" + std::to_string(i), Icon::Plus);
    std::string_view name = "bench.icon-999";
    for (auto _ : state) {
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(Icon::find(name));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(find_run_time_name);

// A pack folder of 200 small SVG icons of the usual 24-unit kind.
class SvgPack {
public:
    SvgPack()
        : m_folder(std::filesystem::temp_directory_path() / ("wendle-bench-pack-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(m_folder);
        for (int i = 0; i < 200; ++i) {
            std::ofstream file(m_folder / ("icon-" + std::to_string(i) + ".svg"));
            file << "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24' fill='none' "
                    "stroke='#000' stroke-width='2' stroke-linecap='round' stroke-linejoin='round'>"
                    "<circle cx='12' cy='12' r='"
                 << 3 + i % 7
                 << "'/><path d='M4 4l16 16M20 4L4 20'/><rect x='6' y='6' width='12' height='12' rx='2'/></svg>";
        }
    }
    ~SvgPack() { std::filesystem::remove_all(m_folder); }
    std::filesystem::path const& folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
};

void load_svg_pack(benchmark::State& state)
{
    SvgPack pack;
    gui::Context ctx;
    for (auto _ : state) {
        IconPack loaded = IconPack::load(ctx, pack.folder());
        benchmark::DoNotOptimize(loaded.pictures.size());
        // Collect the uploads and frees so the context's queue does not grow.
        ctx.run(gui::input::RawInput {}, [](gui::Context&) {});
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(load_svg_pack)->Unit(benchmark::kMillisecond);

} // namespace
