// Tessellating a frame of 10,000 mixed shapes, headless.

#include <benchmark/benchmark.h>

#include <random>

#include "gui/tessellator.hpp"

namespace {

using gui::Color32;
using gui::Pos2;
using gui::Rect;
using gui::Shape;

// Deals out eight kinds of shape in turn, so 10,000 shapes hold 1,250 of each. The fixed seed
// repeats the same shapes on every run with the same standard library, which keeps the figures
// comparable.
std::vector<gui::ClippedShape> mixed_shapes(std::size_t count)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> coord(0.0f, 1200.0f);
    std::uniform_real_distribution<float> size(4.0f, 120.0f);
    std::vector<gui::ClippedShape> shapes;
    Rect screen { { 0, 0 }, { 1280, 800 } };
    const Color32 fill = Color32::from_rgba_unmultiplied(70, 110, 220, 200);
    const gui::Stroke stroke { 1.5f, Color32::from_rgb(40, 44, 52) };
    for (std::size_t i = 0; i < count; ++i) {
        // Braces evaluate left to right, so x is drawn before y. The factor 0.6 brings y under
        // 720, inside the clip's 800, while a wide shape near x 1200 can still cross the right
        // edge at 1280.
        Pos2 p { coord(rng), coord(rng) * 0.6f };
        float s = size(rng);
        Rect r = Rect::from_min_size(p, { s, s * 0.6f });
        switch (i % 8) {
        case 0:
            shapes.push_back({ screen, Shape::rect_filled(r, gui::CornerRadius::same(6), fill) });
            break;
        case 1:
            shapes.push_back(
                { screen, Shape::rect_stroke(r, gui::CornerRadius { 0, 4, 8, 12 }, stroke, gui::StrokeKind::Inside) });
            break;
        case 2:
            shapes.push_back({ screen, Shape::circle_filled(p, s * 0.5f, fill) });
            break;
        case 3:
            shapes.push_back({ screen, Shape::line_segment(p, p + gui::Vec2 { s, s * 0.3f }, stroke) });
            break;
        case 4:
            shapes.push_back({ screen,
                Shape::line({ p, p + gui::Vec2 { s, 0 }, p + gui::Vec2 { s, s }, p + gui::Vec2 { 0, s } }, stroke) });
            break;
        // The braces give c a scope of its own; without them the later cases would jump past its
        // initialisation, which doesn't compile.
        case 5: {
            gui::shape::CubicBezierShape c;
            // The inner control points lie on opposite sides of the end points' line, which bends
            // the curve both ways.
            c.points = { p, p + gui::Vec2 { s * 0.3f, -s }, p + gui::Vec2 { s * 0.7f, s }, p + gui::Vec2 { s, 0 } };
            c.stroke = stroke;
            shapes.push_back({ screen, c });
            break;
        }
        case 6:
            shapes.push_back({ screen,
                gui::Shadow { { 0, 4 }, 16, 0, Color32::from_rgba_unmultiplied(0, 0, 0, 60) }.as_shape(
                    r, gui::CornerRadius::same(8)) });
            break;
        default:
            // Only i % 8 == 7 gets here, and 1 + i % 3 then takes all three ids: i of 7, 15 and 23
            // give textures 2, 1 and 3, so successive images differ in texture.
            shapes.push_back({ screen,
                Shape::image(gui::TextureId::managed(1 + i % 3), r, { { 0, 0 }, { 1, 1 } }, Color32::WHITE) });
            break;
        }
    }
    return shapes;
}

void BM_Tessellate10000Shapes(benchmark::State& state)
{
    auto shapes = mixed_shapes(10000);
    gui::Tessellator tessellator(static_cast<float>(state.range(0)));
    // Kept outside the loop so that later iterations are handed the same vector again.
    std::vector<gui::ClippedPrimitive> out;
    std::size_t vertices = 0;
    for (auto _ : state) {
        std::size_t n = tessellator.tessellate_shapes(shapes, out);
        benchmark::DoNotOptimize(n);
        // Reset each time, so the counter gives one frame's vertices and not the sum over the
        // iterations. This walk is inside the timed loop and part of the time reported.
        vertices = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (auto* m = std::get_if<gui::Mesh>(&out[i].primitive))
                vertices += m->vertices.size();
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    // The library multiplies this by the iterations and divides by the time, so 10000 must match
    // the count passed to mixed_shapes.
    state.counters["shapes/s"] = benchmark::Counter(10000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Tessellate10000Shapes)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
