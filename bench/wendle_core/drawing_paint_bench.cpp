/*
 * Times painting a drawing and turning it into SVG text. Both benchmarks build their drawing ahead
 * of the loop, so its cost stays out of the figures, and each reports how much its last round
 * produced. Kinds, places and seeds follow from the element's index alone, which keeps runs
 * comparable.
 */
#include "wendle_core/excalidraw/paint.hpp"
#include "wendle_core/excalidraw/svg.hpp"

#include <benchmark/benchmark.h>

namespace excalidraw = wendle_core::excalidraw;
using excalidraw::Element;
using excalidraw::Kind;

namespace {

// A busy drawing: rough shapes of every kind, a third of them hatched,
// arrows with heads, freehand strokes and labels.
excalidraw::Drawing busy_drawing(size_t count)
{
    excalidraw::Drawing drawing;
    drawing.elements.reserve(count);
    char const* const fills[] = { "hachure", "solid", "cross-hatch" };
    for (size_t i = 0; i < count; ++i) {
        // Seventy elements to a row: i = 71 lands at x = 140.25, y = 90.5. Both steps exceed the
        // 120.5 by 60.25 box, so neighbouring boxes don't overlap.
        float const x = static_cast<float>(i % 70) * 140.25f;
        float const y = static_cast<float>(i / 70) * 90.5f;
        Kind const kinds[] = { Kind::Rectangle, Kind::Ellipse, Kind::Diamond, Kind::Arrow, Kind::Freedraw, Kind::Text };
        Element element = Element::create(kinds[i % 6], x, y, 120.5f, 60.25f);
        // The cast keeps the low 32 bits; as the factor is odd, indices below 2^32 all get
        // different seeds. For i = 2 the product 5308871522 becomes 1013904226.
        element.seed = static_cast<uint32_t>(i * 2654435761u);
        element.roughness = 1;
        if (i % 3 == 0) {
            element.background_color = "#a5d8ff";
            // Multiples of 3 meet only the kinds at 0 and 3, so rectangles and arrows get a
            // background; i = 0, 3, 6 take hachure, solid and cross-hatch.
            element.fill_style = fills[(i / 3) % 3];
        }
        element.rounded = i % 4 == 0;
        switch (element.kind.tag()) {
        case Kind::Arrow:
            element.points = { { 0, 0 }, { 60, 20 }, { 120, 60 } };
            element.end_arrowhead = "arrow";
            break;
        case Kind::Freedraw:
            for (int p = 0; p < 40; ++p)
                element.points.push_back({ static_cast<float>(p) * 3, static_cast<float>(p % 7) * 4 });
            break;
        case Kind::Text:
            element.text = "Label number " + std::to_string(i) + "\nsecond line";
            break;
        default:
            break;
        }
        drawing.elements.push_back(std::move(element));
    }
    return drawing;
}

void BM_paint(benchmark::State& state)
{
    excalidraw::Drawing const drawing = busy_drawing(static_cast<size_t>(state.range(0)));
    std::vector<excalidraw::Prim> prims;
    for (auto _ : state) {
        // Clearing keeps the capacity, so later rounds don't grow the vector from nothing again.
        prims.clear();
        for (Element const& element : drawing.shown())
            excalidraw::paint(element, prims);
        benchmark::DoNotOptimize(prims.data());
    }
    state.counters["prims"] = static_cast<double>(prims.size());
}
BENCHMARK(BM_paint)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_to_svg(benchmark::State& state)
{
    excalidraw::Drawing const drawing = busy_drawing(static_cast<size_t>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        std::string const svg = excalidraw::to_svg(drawing, true, 16);
        bytes = svg.size();
        benchmark::DoNotOptimize(svg.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_to_svg)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
