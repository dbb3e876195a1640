// A frame of an interactive screen: 600 widgets in a scroll area and three
// floating areas, the pointer resting over one of them. Measures the time of
// a whole frame (interaction, painting, layer order) and counts allocations
// of steady frames, which should be none while no screen reader listens.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "gui/area.hpp"
#include "gui/interact.hpp"
#include "gui/scroll.hpp"
#include "wendle_perf/heap.hpp"

namespace {

using gui::Color32;
using gui::Rect;
using gui::Vec2;

// Ids and places come from the loop indices alone, so each frame asks for the same widgets again.
// The steady-frame count rests on that: a widget new to a frame could need new storage.
void screen(gui::Context& ctx)
{
    gui::Painter bg = ctx.layer_painter(gui::LayerId::background());
    gui::ScrollArea(gui::id::make("list"))
        .show(ctx, bg, Rect::from_min_size({ 0, 0 }, { 400, 800 }), [&](gui::Painter& p, gui::Pos2 origin) {
            for (int i = 0; i < 600; ++i) {
                Rect r = Rect::from_min_size(origin + Vec2(0, 20.0f * static_cast<float>(i)), { 380, 18 });
                // Interaction is asked for before the visibility test, so all 600 rows pay for it,
                // while painting is left to those in view: at 20 a row, about 40 fit the list's
                // height of 800.
                gui::Response resp
                    = gui::interact(ctx, r, gui::make_id(ctx, static_cast<std::uint64_t>(i)), gui::Sense::click_only());
                if (p.is_visible(r))
                    p.rect_filled(r, gui::CornerRadius::same(3),
                        resp.hovered ? Color32::from_rgb(214, 226, 252) : Color32::from_gray(240));
            }
            // The content's size is 600 rows of 20 each and has to be kept in step with the loop
            // above by hand.
            return Vec2 { 380, 12000 };
        });
    for (int a = 0; a < 3; ++a) {
        // The index is part of the id because the three areas share one name and would otherwise
        // share one id too.
        gui::Area(gui::id::child(gui::id::make("popover"), static_cast<std::uint64_t>(a)))
            .fixed_pos({ 420.0f + 30.0f * static_cast<float>(a), 40.0f + 60.0f * static_cast<float>(a) })
            .size({ 200, 300 })
            .show(ctx, [&](gui::Painter& p, Rect r) {
                p.rect_filled(r, gui::CornerRadius::same(8), Color32::WHITE);
                for (int i = 0; i < 10; ++i) {
                    Rect item = Rect::from_min_size(r.min + Vec2(6, 6 + 28.0f * static_cast<float>(i)), { 188, 26 });
                    gui::Response resp = gui::interact(
                        ctx, item, gui::make_id(ctx, static_cast<std::uint64_t>(i)), gui::Sense::click_only());
                    float fade = gui::animate_bool(ctx, resp.id, resp.hovered);
                    p.rect_filled(
                        item, gui::CornerRadius::same(4), Color32::from_gray(245).gamma_multiply(1.0f - 0.1f * fade));
                }
            });
    }
}

void run_frames(benchmark::State& state, bool accessibility)
{
    gui::Context ctx;
    gui::FullOutput out;
    gui::RawInput raw;
    auto frame = [&] {
        raw.screen_rect = Rect { { 0, 0 }, { 1280, 800 } };
        // The point lies in row 5 of the unscrolled list, which spans y 100 to 118, and left of
        // the areas, which begin at x 420.
        raw.events.push_back(gui::input::PointerMovedEvent { { 100, 105 } });
        ctx.run(
            raw,
            [&](gui::Context& c) {
                gui::set_accessibility(c, accessibility);
                screen(c);
            },
            out);
    };
    for (int i = 0; i < 5; ++i)
        frame(); // memory, layers and buffers reach their steady size
    // Read after the warm-up, so that what the first five frames allocate stays out of the figure.
    std::uint64_t before = wendle_perf::ALLOCATED.count;
    std::size_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    // The floor of 1 keeps the division defined when the loop ran no frame.
    state.counters["allocs_per_frame"] = static_cast<double>(wendle_perf::ALLOCATED.count - before)
        / static_cast<double>(std::max<std::size_t>(frames, 1));
    // 600 rows and three areas of 10 items; a change to the loops in screen must be carried over
    // here.
    state.counters["widgets"] = 630;
}

void BM_InteractiveFrame(benchmark::State& state)
{
    run_frames(state, false);
}
BENCHMARK(BM_InteractiveFrame);

void BM_InteractiveFrameWithAccessibilityTree(benchmark::State& state)
{
    run_frames(state, true);
}
BENCHMARK(BM_InteractiveFrameWithAccessibilityTree);

} // namespace
