// Rendered blocks: a cached block's lookup on a frame of 200 blocks, a
// formula's size through the math helper (new and cached), a 30-line Typst
// block and a 50-node flowchart through their warm helpers, a cache hit of
// the real renderers (which must call no helper), and rasterising a
// 1200 x 800 SVG of 2,000 shapes, which `rsvg-convert` does in comparison:
//   rsvg-convert -w 1200 -h 800 shapes.svg > /dev/null (hyperfine)
// where shapes.svg is what BM_RasterizeShapes writes to $TMPDIR.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "gui/context.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/math.hpp"
#include "wendle_ui/typeset.hpp"

namespace {

namespace dia = wendle_ui::diagrams;

// Hands its source back unchanged and needs no helper. The cache benchmark uses it for cheap
// blocks, and the rasterising one to pass a finished SVG through. Its revision stays 0, so it
// never gives a reason to draw a block again.
class Still final : public dia::BlockRenderer {
public:
    std::string_view id() const override { return "still"; }
    bool draws(std::string_view lang) const override { return lang == "still"; }
    dia::Rendered render(std::string_view source, dia::RenderArgs const&) const override { return std::string(source); }
    bool fills_width() const override { return false; }
    std::uint64_t revision() const override { return 0; }
};

// Asks for each block once to create its cache entry, completes the entries by hand, then times
// lookups alone, going round the 200 sources in turn.
void BM_GetInHits(benchmark::State& state)
{
    gui::Context ctx;
    dia::Diagrams blocks(ctx);
    blocks.register_renderer(std::make_shared<Still>());
    std::vector<std::string> sources;
    // The letters repeat after 26 blocks: sources 0 and 26 both start with 1,024 times `a`. The
    // number at the end keeps all 200 distinct.
    for (int i = 0; i < 200; ++i)
        sources.push_back(std::string(1024, static_cast<char>('a' + i % 26)) + std::to_string(i));
    dia::DiagramColors const colors;
    // Put every block in the cache as drawn.
    for (std::string const& s : sources)
        (void)blocks.get_in("still", s, 1.0f, std::nullopt, colors);
    // The keys are read back from the cache, so each result matches its entry without the
    // benchmark having to know how a key is made.
    for (auto const& [key, entry] : blocks.cache()) {
        dia::Picture picture;
        picture.frames.emplace_back(2, 2);
        (void)blocks.done_sender().send(dia::Done { key, std::move(picture) });
    }
    // Must come after the sends and before the timed loop, as it takes the sent pictures into the
    // cache.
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
    // An untimed formula shows whether the helper answers, and keeps its first reply out of the
    // timings.
    if (!wendle_ui::math::layout("x", false, { 0, 0, 0, 1 }, wendle_ui::math::Output::MetricsOnly)) {
        state.SkipWithError("the math helper isn't installed (scripts/setup)");
        return;
    }
    std::size_t n = 0;
    for (auto _ : state) {
        // The counter gives `x_{0}`, `x_{1}` and so on, so no round of a run can reuse an earlier
        // round's formula.
        std::string const formula = "x_{" + std::to_string(n++) + "}^2 + \\frac{a}{b}";
        benchmark::DoNotOptimize(
            wendle_ui::math::layout(formula, false, { 0, 0, 0, 1 }, wendle_ui::math::Output::MetricsOnly));
    }
}
BENCHMARK(BM_NewFormulaThroughTheHelper)->Unit(benchmark::kMillisecond);

void BM_CachedFormula(benchmark::State& state)
{
    wendle_ui::math::Measures measures;
    // This first call measures the formula and fills `measures`, so the loop's calls find it
    // there. A string in the result stands for a failure.
    if (std::holds_alternative<std::shared_ptr<std::string const>>(measures.get("e^{i\\pi}+1=0", false))) {
        state.SkipWithError("the math helper isn't installed (scripts/setup)");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(measures.get("e^{i\\pi}+1=0", false));
}
BENCHMARK(BM_CachedFormula);

// Gives a title and 29 lines: parts at 10 and 20, nine list items at the other multiples of 3, and
// 18 lines of running text. Only the title depends on `n`, so blocks differ while their work stays
// alike.
std::string typst_block(std::size_t n)
{
    std::string text = "= Notes " + std::to_string(n) + "\n";
    for (int i = 1; i < 30; ++i) {
        if (i % 10 == 0)
            text += "== Part " + std::to_string(i / 10) + "\n";
        else if (i % 3 == 0)
            text += "- item " + std::to_string(i) + " with _emphasis_ and $x_" + std::to_string(i) + "^2$\n";
        else
            text += "A line of running text, *strong* and `raw`, number " + std::to_string(i) + ".\n";
    }
    return text;
}

void BM_WarmTypstBlock(benchmark::State& state)
{
    wendle_ui::typeset::Typst const typst;
    dia::RenderArgs args;
    args.width = 600.0f;
    // Block 0 is rendered untimed to test and warm the helper; the rounds start at 1 and don't ask
    // for it again.
    if (!typst.render(typst_block(0), args)) {
        state.SkipWithError("the Typst helper isn't installed (scripts/setup)");
        return;
    }
    // Each round's block differs (as while typing), so nothing is reused whole.
    std::size_t n = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(typst.render(typst_block(n++), args));
}
BENCHMARK(BM_WarmTypstBlock)->Unit(benchmark::kMillisecond);

// The 49 edges join N0 to N49, which makes 50 nodes. `n` appears only in the last node's label, so
// each chart is a new source of the same shape.
std::string flowchart(std::size_t n)
{
    std::string text = "flowchart TD\n";
    for (int i = 0; i < 49; ++i)
        text += "  N" + std::to_string(i) + "[Step " + std::to_string(i) + "] --> N" + std::to_string(i + 1) + "\n";
    text += "  N49[End " + std::to_string(n) + "]\n";
    return text;
}

void BM_WarmFlowchart50(benchmark::State& state)
{
    dia::Mermaid const mermaid;
    dia::RenderArgs args;
    // Chart 0 serves as the untimed trial, so the timed charts begin at 1.
    if (!mermaid.render(flowchart(0), args)) {
        state.SkipWithError("the diagram helper or chromium isn't installed (scripts/setup)");
        return;
    }
    std::size_t n = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(mermaid.render(flowchart(n++), args));
}
BENCHMARK(BM_WarmFlowchart50)->Unit(benchmark::kMillisecond);

/// The real renderers with a count of their renders.
class Counted final : public dia::BlockRenderer {
public:
    explicit Counted(std::shared_ptr<dia::BlockRenderer const> inner)
        : m_inner(std::move(inner))
    {
    }
    // This and the other forwarded answers make the cache treat the wrapper just as it would the
    // renderer inside.
    std::string_view id() const override { return m_inner->id(); }
    bool draws(std::string_view lang) const override { return m_inner->draws(lang); }
    dia::Rendered render(std::string_view source, dia::RenderArgs const& args) const override
    {
        // Raised before the inner call, so the count tells of renders begun, including those that
        // fail.
        ++renders;
        return m_inner->render(source, args);
    }
    bool fills_width() const override { return m_inner->fills_width(); }
    std::uint64_t revision() const override { return m_inner->revision(); }
    // Atomic because the worker raises it while the benchmark's thread reads it, and mutable
    // because `render` is const.
    mutable std::atomic<int> renders { 0 };

private:
    std::shared_ptr<dia::BlockRenderer const> m_inner;
};

void BM_CacheHitOfTheRealRenderers(benchmark::State& state)
{
    gui::Context ctx;
    dia::Diagrams blocks(ctx);
    // The benchmark keeps its own pointers to both wrappers, so it can still read their counts
    // after registering them.
    auto mermaid = std::make_shared<Counted>(std::make_shared<dia::Mermaid>());
    auto typst = std::make_shared<Counted>(std::make_shared<wendle_ui::typeset::Typst>());
    blocks.register_renderer(mermaid);
    blocks.register_renderer(typst);
    dia::DiagramColors const colors;
    std::string const chart = flowchart(0);
    std::string const block = typst_block(0);
    (void)blocks.get_in("mermaid", chart, 1.0f, std::nullopt, colors);
    (void)blocks.get_in("typst", block, 1.0f, 600.0f, colors);
    // The worker renders both misses; their pictures are put in place below.
    auto const started = std::chrono::steady_clock::now();
    // Looks every 10 ms until both renders have begun, and gives up after two minutes so that the
    // benchmark can't wait for ever.
    while (mermaid->renders.load() + typst->renders.load() < 2
        && std::chrono::steady_clock::now() - started < std::chrono::minutes(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (auto const& [key, entry] : blocks.cache()) {
        dia::Picture picture;
        picture.frames.emplace_back(2, 2);
        (void)blocks.done_sender().send(dia::Done { key, std::move(picture) });
    }
    blocks.poll();
    // Taken after the two misses, so the later difference holds only renders begun since; with
    // hits alone it is 0.
    int const before = mermaid->renders.load() + typst->renders.load();
    for (auto _ : state) {
        // Source, scale, width and colours must equal those of the first requests, or the lookup
        // could miss and start a render.
        benchmark::DoNotOptimize(blocks.get_in("mermaid", chart, 1.0f, std::nullopt, colors));
        benchmark::DoNotOptimize(blocks.get_in("typst", block, 1.0f, 600.0f, colors));
    }
    int const during = mermaid->renders.load() + typst->renders.load() - before;
    if (during != 0)
        state.SkipWithError("a cache hit called a renderer");
    state.counters["renders"] = during;
    // Each round makes two lookups, so the rate is per lookup and not per round.
    state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_CacheHitOfTheRealRenderers);

// Makes 1,000 rectangles and 1,000 circles at positions computed from `i`, so every run draws the
// same picture. At 32, x wraps from 1184 to 4 and y is 1696 % 780 = 136. The two cycles meet again
// only after 46,020 steps, so no two shapes share a position.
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
    // The temporary stream closes at the end of this statement, so the file is complete before
    // timing starts.
    std::ofstream(std::filesystem::path(tmp ? tmp : "/tmp") / "shapes.svg") << svg;
    auto renderer = std::make_shared<Still>();
    dia::Job job;
    job.source = svg;
    job.renderer = renderer;
    // With both factors at 1 the 1200 x 800 drawing keeps its size in pixels, as in the
    // `rsvg-convert` command.
    job.scale = 1.0f;
    job.pixels_per_point = 1.0f;
    // Made once and used again for each round, so its construction isn't timed.
    dia::Rasterizer rasterizer;
    for (auto _ : state)
        benchmark::DoNotOptimize(rasterizer.run(job));
}
BENCHMARK(BM_RasterizeShapes)->Unit(benchmark::kMillisecond);

} // namespace
