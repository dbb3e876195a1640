// An idle frame (no input, the same UI as last frame) must not allocate: the
// context, its layers, the output and the tessellator reuse their storage.
// The application's counting allocator, linked into this program, checks it.

#include <benchmark/benchmark.h>

#include "gui/context.hpp"
#include "gui/tessellator.hpp"
#include "wendle_perf/heap.hpp"

namespace {

using gui::Color32;

void paint_ui(gui::Context& ctx)
{
    gui::Painter bg = ctx.layer_painter(gui::LayerId::background());
    gui::Painter menu = ctx.layer_painter({ gui::Order::Foreground, gui::Id { 77 } });
    for (int row = 0; row < 40; ++row) {
        float y = 10.0f + 18.0f * static_cast<float>(row);
        gui::Rect r { { 10, y }, { 400, y + 16 } };
        bg.rect(r, gui::CornerRadius::same(4), Color32::from_gray(row % 2 ? 240 : 250), { 1, Color32::from_gray(220) });
        bg.circle_filled({ 20, y + 8 }, 4, Color32::from_rgb(70, 110, 220));
        bg.line_segment({ 30, y + 8 }, { 380, y + 8 }, { 1, Color32::from_gray(180) });
        bg.image(gui::TextureId::managed(1), { { 382, y }, { 398, y + 16 } }, { { 0, 0 }, { 1, 1 } }, Color32::WHITE);
    }
    menu.shadow({ { 420, 40 }, { 600, 300 } }, gui::CornerRadius::same(8),
        { { 0, 4 }, 16, 0, Color32::from_rgba_unmultiplied(0, 0, 0, 60) });
    menu.rect_filled({ { 420, 40 }, { 600, 300 } }, gui::CornerRadius::same(8), Color32::WHITE);
}

void BM_IdleFrame(benchmark::State& state)
{
    gui::Context ctx;
    gui::Tessellator tessellator(2.0f);
    gui::FullOutput out;
    gui::RawInput raw;
    std::vector<gui::ClippedPrimitive> primitives;
    auto frame = [&] {
        raw.screen_rect = gui::Rect { { 0, 0 }, { 1280, 800 } };
        raw.viewport.native_pixels_per_point = 2.0f;
        ctx.run(raw, paint_ui, out);
        tessellator.set_pixels_per_point(out.pixels_per_point);
        return tessellator.tessellate_shapes(out.shapes, primitives);
    };
    // Warm up: the first frames create the atlas, the layers and grow the buffers.
    for (int i = 0; i < 3; ++i)
        frame();
    std::uint64_t before = wendle_perf::ALLOCATED.count;
    std::size_t frames = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame());
        ++frames;
    }
    std::uint64_t allocations = wendle_perf::ALLOCATED.count - before;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["shapes"] = static_cast<double>(out.shapes.size());
    if (allocations != 0)
        state.SkipWithError("an idle frame allocated");
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

} // namespace
