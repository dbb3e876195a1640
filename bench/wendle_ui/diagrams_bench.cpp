// Rendered blocks: a cached block's lookup on a frame of 200 blocks, a
// formula's size through the math helper (new and cached), and rasterising a
// 1200 x 800 SVG of 2,000 shapes, which `rsvg-convert` does in comparison:
//   rsvg-convert -w 1200 -h 800 shapes.svg > /dev/null (hyperfine)
// where shapes.svg is what BM_RasterizeShapes writes to $TMPDIR.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gui/context.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/math.hpp"

namespace {

namespace dia = wendle_ui::diagrams;

class Still final : public dia::BlockRenderer {
public:
    std::string_view id() const override { return "still"; }
    bool draws(std::string_view lang) const override { return lang == "still"; }
    dia::Rendered render(std::string_view source, dia::RenderArgs const&) const override { return std::string(source); }
    bool fills_width() const override { return false; }
    std::uint64_t revision() const override { return 0; }
};

void BM_GetInHits(benchmark::State& state)
{
    gui::Context ctx;
    dia::Diagrams blocks(ctx);
    blocks.register_renderer(std::make_shared<Still>());
    std::vector<std::string> sources;
    for (int i = 0; i < 200; ++i)
        sources.push_back(std::string(1024, static_cast<char>('a' + i % 26)) + std::to_string(i));
    dia::DiagramColors const colors;
    // Put every block in the cache as drawn.
    for (std::string const& s : sources)
        (void)blocks.get_in("still", s, 1.0f, std::nullopt, colors);
    for (auto const& [key, entry] : blocks.cache()) {
        dia::Picture picture;
        picture.frames.emplace_back(2, 2);
        (void)blocks.done_sender().send(dia::Done { key, std::move(picture) });
    }
    blocks.poll();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(blocks.get_in("still", sources[i], 1.0f, std::nullopt, colors));
        i = (i + 1) % sources.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetInHits);

void BM_NewFormulaThroughTheHelper(benchmark::State& state)
{
    wendle_ui::math::start_helper();
    if (!wendle_ui::math::layout("x", false, { 0, 0, 0, 1 }, wendle_ui::math::Output::MetricsOnly)) {
        state.SkipWithError("the math helper isn't installed (scripts/setup)");
        return;
    }
    std::size_t n = 0;
    for (auto _ : state) {
        std::string const formula = "x_{" + std::to_string(n++) + "}^2 + \\frac{a}{b}";
        benchmark::DoNotOptimize(
            wendle_ui::math::layout(formula, false, { 0, 0, 0, 1 }, wendle_ui::math::Output::MetricsOnly));
    }
}
BENCHMARK(BM_NewFormulaThroughTheHelper)->Unit(benchmark::kMillisecond);

void BM_CachedFormula(benchmark::State& state)
{
    wendle_ui::math::Measures measures;
    if (std::holds_alternative<std::shared_ptr<std::string const>>(measures.get("e^{i\\pi}+1=0", false))) {
        state.SkipWithError("the math helper isn't installed (scripts/setup)");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(measures.get("e^{i\\pi}+1=0", false));
}
BENCHMARK(BM_CachedFormula);

std::string shapes()
{
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='1200' height='800' viewBox='0 0 1200 800'>";
    for (int i = 0; i < 2000; ++i) {
        int const x = (i * 37) % 1180;
        int const y = (i * 53) % 780;
        if (i % 2 == 0)
            svg += "<rect x='" + std::to_string(x) + "' y='" + std::to_string(y)
                + "' width='20' height='14' fill='#3a7' stroke='#123' stroke-width='1'/>";
        else
            svg += "<circle cx='" + std::to_string(x) + "' cy='" + std::to_string(y)
                + "' r='9' fill='#a37' fill-opacity='0.6'/>";
    }
    svg += "</svg>";
    return svg;
}

void BM_RasterizeShapes(benchmark::State& state)
{
    std::string const svg = shapes();
    char const* tmp = std::getenv("TMPDIR");
    std::ofstream(std::filesystem::path(tmp ? tmp : "/tmp") / "shapes.svg") << svg;
    auto renderer = std::make_shared<Still>();
    dia::Job job;
    job.source = svg;
    job.renderer = renderer;
    job.scale = 1.0f;
    job.pixels_per_point = 1.0f;
    dia::Rasterizer rasterizer;
    for (auto _ : state)
        benchmark::DoNotOptimize(rasterizer.run(job));
}
BENCHMARK(BM_RasterizeShapes)->Unit(benchmark::kMillisecond);

} // namespace
