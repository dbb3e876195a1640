// The drawing view's costs: a steady frame of 2,000 elements painted from
// the kept primitives against the frame that makes them afresh; a dashed
// rectangle a hundred times the view's size at zoom 8, whose dashes are cut
// only where they show; hit tests over 5,000 elements, 1,000 of them
// free-hand strokes of 100 points; and a frame with the stamps panel open
// over 200 stamps.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/painter.hpp"
#include "gui/ui.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

using wendle_core::excalidraw::Drawing;
using wendle_core::excalidraw::Element;
using wendle_core::excalidraw::Kind;

// Rectangles, ellipses, diamonds and texts in a grid, and `strokes` of them
// free-hand strokes of 100 points.
Drawing drawing_of(std::size_t count, std::size_t strokes)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> wobble(-12.0f, 12.0f);
    Drawing d;
    Kind::Tag const kinds[] = { Kind::Rectangle, Kind::Ellipse, Kind::Diamond, Kind::Text };
    for (std::size_t i = 0; i < count; ++i) {
        float const x = static_cast<float>(i % 50) * 120.0f;
        float const y = static_cast<float>(i / 50) * 90.0f;
        Kind::Tag const kind = i < strokes ? Kind::Freedraw : kinds[i % 4];
        Element e = Element::create(kind, x, y, 100, 70);
        if (kind == Kind::Freedraw) {
            for (int p = 0; p < 100; ++p)
                e.points.push_back({ static_cast<float>(p), 35.0f + wobble(random) });
        }
        if (kind == Kind::Text)
            e.text = "Note " + std::to_string(i);
        if (i % 3 == 0)
            e.fill_style = "hachure", e.background_color = "#a5d8ff";
        d.elements.push_back(std::move(e));
    }
    return d;
}

struct Frames {
    explicit Frames(Drawing d)
        : view(std::move(d), gui::id::make("bench drawing"))
    {
        fonts.has_weight_axis = true;
    }

    void frame()
    {
        gui::RawInput raw;
        raw.screen_rect = screen;
        raw.time = static_cast<double>(++frames) / 60.0;
        ctx.run(
            raw,
            [&](gui::Context& c) {
                gui::ui::Ui ui(c, gui::LayerId::background(), gui::Id { 1 }, screen);
                benchmark::DoNotOptimize(view.show_with(ui, screen, theme, fonts, {}));
            },
            out);
    }

    gui::Context ctx;
    gui::FullOutput out;
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::light();
    wendle_ui::fonts::FontSet fonts;
    wendle_editor::drawing::DrawingView view;
    gui::Rect screen = gui::Rect::from_min_size({ 0, 0 }, { 1920, 1080 });
    std::uint64_t frames = 0;
};

/// A frame of 2,000 elements all in view: with the primitives kept (range 1)
/// or made afresh because the looks changed (range 0).
void BM_DrawingFrame(benchmark::State& state)
{
    bool const kept = state.range(0) != 0;
    Frames f(drawing_of(2000, 0));
    for (int i = 0; i < 3; ++i)
        f.frame();
    for (auto _ : state) {
        if (!kept)
            f.view.painted.hash ^= 1; // as if an element changed its looks
        f.frame();
    }
    state.counters["primitives"] = static_cast<double>(f.view.painted.prims.size());
    state.counters["rebuilds"] = static_cast<double>(f.view.rebuilds);
    state.SetLabel(kept ? "kept" : "rebuilt");
}
BENCHMARK(BM_DrawingFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

/// One dashed rectangle a hundred views wide painted at zoom 8, through the
/// painter alone.
void BM_DashedAtZoom8(benchmark::State& state)
{
    Element e = Element::create(Kind::Rectangle, -9000, -5000, 19200, 10800);
    e.stroke_style = "dashed";
    e.roughness = 0;
    std::vector<wendle_core::excalidraw::Prim> prims;
    wendle_core::excalidraw::paint(e, prims);
    gui::Context ctx;
    gui::FullOutput out;
    wendle_ui::fonts::FontSet fonts;
    gui::Rect const screen = gui::Rect::from_min_size({ 0, 0 }, { 1920, 1080 });
    std::size_t shapes = 0;
    for (auto _ : state) {
        gui::RawInput raw;
        raw.screen_rect = screen;
        ctx.run(
            raw,
            [&](gui::Context& c) {
                gui::Painter painter = c.layer_painter(gui::LayerId::background());
                // The rectangle's left edge runs through the view.
                for (auto const& prim : prims)
                    wendle_editor::drawing::paint_prim(painter, prim, false, { 72'200, 40'500 }, 8.0f, fonts);
            },
            out);
        shapes = out.shapes.size();
    }
    state.counters["shapes"] = static_cast<double>(shapes);
}
BENCHMARK(BM_DashedAtZoom8)->Unit(benchmark::kMicrosecond);

/// Hit tests at random points over 5,000 elements, 1,000 of them free-hand
/// strokes of 100 points.
void BM_Hit(benchmark::State& state)
{
    Drawing const d = drawing_of(5000, 1000);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> x(0.0f, 6000.0f);
    std::uniform_real_distribution<float> y(0.0f, 9000.0f);
    std::vector<gui::Pos2> points;
    for (int i = 0; i < 1024; ++i)
        points.push_back({ x(random), y(random) });
    std::size_t at = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(wendle_editor::drawing::DrawingView::hit(d.elements, points[at++ % 1024], 6.0f));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_Hit)->Unit(benchmark::kMicrosecond);

/// A frame of an empty drawing with the stamps panel open over 200 stamps
/// of five shapes each, in ten groups: only the rows in view are painted.
void BM_StampsPanel(benchmark::State& state)
{
    std::vector<wendle_editor::drawing::Stamp> stamps;
    for (std::size_t i = 0; i < 200; ++i) {
        Drawing const shapes = drawing_of(5, 0);
        stamps.push_back({ "Stamp " + std::to_string(i), "Group " + std::to_string(i / 20), shapes.elements });
    }
    Frames f(Drawing {});
    f.view.stamps_open = true;
    auto const frame = [&] {
        gui::RawInput raw;
        raw.screen_rect = f.screen;
        raw.time = static_cast<double>(++f.frames) / 60.0;
        f.ctx.run(
            raw,
            [&](gui::Context& c) {
                gui::ui::Ui ui(c, gui::LayerId::background(), gui::Id { 1 }, f.screen);
                benchmark::DoNotOptimize(
                    f.view.show_with(ui, f.screen, f.theme, f.fonts, { .buttons = {}, .stamps = stamps }));
            },
            f.out);
    };
    for (int i = 0; i < 3; ++i)
        frame();
    for (auto _ : state)
        frame();
    state.counters["frames/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StampsPanel)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
