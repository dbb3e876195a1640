// Text: laying out a new 10 KB paragraph and a long line wrapped into many
// rows, painting 60 cached rows of 100 characters (layout from the cache,
// shapes and tessellation), headless, and the first line of a script only a
// system font has (its face found and loaded) next to a Latin first line.

#include <benchmark/benchmark.h>

#include <limits>
#include <memory>
#include <string>

#include "gui/context.hpp"
#include "gui/tessellator.hpp"

namespace {

std::string paragraph(std::size_t bytes, int variant)
{
    static char const* const WORDS[] = { "notes", "vault", "the", "quick", "brown", "fox", "jumps", "over", "lazy",
        "dog", "markdown", "editor", "linked", "graph", "canvas", "boards", "plugin", "search", "index", "daily" };
    std::string text = std::to_string(variant) + " ";
    std::size_t i = static_cast<std::size_t>(variant);
    while (text.size() < bytes) {
        text += WORDS[i % 20];
        text += (i % 13 == 0) ? ". " : " ";
        i = i * 7 + 3;
    }
    return text;
}

void BM_LayoutNew10KbParagraph(benchmark::State& state)
{
    gui::Fonts fonts(gui::FontDefinitions::system_default(), 2.0f);
    int variant = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new text every time, so nothing comes from the cache.
        auto job = gui::LayoutJob::simple(paragraph(10 * 1024, variant++),
            gui::FontId { 14, gui::FontFamily::proportional() }, gui::Color32::BLACK, 600);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fonts.layout_uncached(std::move(job)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 10 * 1024);
}
BENCHMARK(BM_LayoutNew10KbParagraph)->Unit(benchmark::kMillisecond);

// A note of one long line wraps into thousands of rows; its layout must stay
// in proportion to its length however many rows it makes.
void BM_LayoutNewLongWrappedLine(benchmark::State& state)
{
    gui::Fonts fonts(gui::FontDefinitions::system_default(), 2.0f);
    auto const bytes = static_cast<std::size_t>(state.range(0));
    int variant = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto job = gui::LayoutJob::simple(
            paragraph(bytes, variant++), gui::FontId { 14, gui::FontFamily::proportional() }, gui::Color32::BLACK, 600);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fonts.layout_uncached(std::move(job)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_LayoutNewLongWrappedLine)->Arg(100 * 1024)->Arg(400 * 1024)->Unit(benchmark::kMillisecond);

void BM_Paint60CachedRows(benchmark::State& state)
{
    gui::Context ctx;
    gui::Tessellator tessellator(2.0f);
    gui::FullOutput out;
    gui::RawInput raw;
    std::vector<gui::ClippedPrimitive> primitives;
    std::vector<std::string> rows;
    for (int r = 0; r < 60; ++r)
        rows.push_back(paragraph(100, r).substr(0, 100));
    auto ui = [&](gui::Context& c) {
        gui::Painter p = c.layer_painter(gui::LayerId::background());
        float y = 0;
        for (const std::string& text : rows) {
            auto g = c.layout_job(gui::LayoutJob::single_line(
                text, gui::FontId { 13, gui::FontFamily::proportional() }, gui::Color32::from_gray(30)));
            p.galley({ 8, y }, g, gui::Color32::BLACK);
            y += 18;
        }
    };
    auto frame = [&] {
        raw.screen_rect = gui::Rect { { 0, 0 }, { 1280, 1100 } };
        raw.viewport.native_pixels_per_point = 2.0f;
        ctx.run(raw, ui, out);
        tessellator.set_font_atlas_size(out.font_atlas_size);
        return tessellator.tessellate_shapes(out.shapes, primitives);
    };
    frame(); // lays out and fills the atlas once
    std::size_t vertices = 0;
    for (auto _ : state) {
        std::size_t n = frame();
        vertices = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (auto* m = std::get_if<gui::Mesh>(&primitives[i].primitive))
                vertices += m->vertices.size();
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_Paint60CachedRows)->Unit(benchmark::kMicrosecond);

// The first layout of a line with fresh fonts: no glyph is cached yet. The
// Thai line also asks fontconfig for a face and loads it.
void first_line(benchmark::State& state, char const* text)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto fonts = std::make_unique<gui::Fonts>(gui::FontDefinitions::system_default(), 1.0f);
        auto job = gui::LayoutJob::simple(
            text, gui::FontId { 14, gui::FontFamily::proportional() }, gui::Color32::BLACK, 600);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fonts->layout_uncached(std::move(job)));
        state.PauseTiming();
        fonts.reset();
        state.ResumeTiming();
    }
}
void BM_FirstLineLatin(benchmark::State& state)
{
    first_line(state, "Notes in plain words, laid out for the first time");
}
void BM_FirstLineNeedingASystemFace(benchmark::State& state)
{
    first_line(state, "ภาษาไทยเป็นภาษาราชการของประเทศไทย");
}
BENCHMARK(BM_FirstLineLatin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstLineNeedingASystemFace)->Unit(benchmark::kMillisecond);

} // namespace
