/*
 * Times one round trip of a drawing through its JSON form: the text is read, then the result is
 * written out again. The text is generated once ahead of the loop, so only parsing and serializing
 * are measured. A failed read ends the run with its message instead of a figure.
 */
#include "wendle_core/excalidraw/drawing.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace excalidraw = wendle_core::excalidraw;
using excalidraw::Element;
using excalidraw::Kind;

namespace {

// A large drawing as the editor saves it: shapes with labels and bindings,
// arrows, and freehand strokes of many points, written in the pretty form.
std::string large_drawing_text(size_t count)
{
    excalidraw::Drawing drawing;
    drawing.elements.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        float const x = static_cast<float>(i % 70) * 140.25f;
        float const y = static_cast<float>(i / 70) * 90.5f;
        switch (i % 5) {
        case 0:
        case 1: {
            // The parity still varies within these two cases: i = 0 and 6 give rectangles, 1 and 5
            // ellipses.
            Element shape = Element::create(i % 2 ? Kind::Ellipse : Kind::Rectangle, x, y, 120.5f, 60.25f);
            shape.rounded = true;
            // Twenty consecutive indices share a group, eight of them shapes: 0, 1, 5, 6, 10, 11,
            // 15 and 16 all get group0.
            shape.group_ids = { "group" + std::to_string(i / 20) };
            shape.extra["boundElements"] = wendle_core::json::Value::parse(R"([{"id":"label","type":"text"}])");
            shape.touched(1'700'000'000'000 + i);
            drawing.elements.push_back(std::move(shape));
            break;
        }
        case 2: {
            Element text = Element::create(Kind::Text, x, y, 80, 25);
            text.text = "Label number " + std::to_string(i) + " with ümlauts";
            // back() is the shape pushed for i - 1, since this case comes right after case 1 and
            // every case pushes one element. A case that pushed nothing, or another order of
            // remainders, would break that pairing.
            text.container_id = drawing.elements.back().id;
            text.touched(1'700'000'000'000 + i);
            drawing.elements.push_back(std::move(text));
            break;
        }
        case 3: {
            Element arrow = Element::create(Kind::Arrow, x, y, 100, 40);
            arrow.points = { { 0, 0 }, { 50.5f, 20.25f }, { 100, 40 } };
            arrow.end_arrowhead = "arrow";
            arrow.extra["startBinding"] = wendle_core::json::Value::parse(R"({"elementId":"a","focus":0.1,"gap":4})");
            drawing.elements.push_back(std::move(arrow));
            break;
        }
        default: {
            Element stroke = Element::create(Kind::Freedraw, x, y, 60, 30);
            for (int p = 0; p < 6; ++p)
                stroke.points.push_back({ static_cast<float>(p) * 2.5f, static_cast<float>(p % 7) * 4.25f });
            drawing.elements.push_back(std::move(stroke));
        }
        }
    }
    drawing.app_state["viewBackgroundColor"] = "#ffffff";
    return drawing.to_json();
}

void read_and_write(benchmark::State& state)
{
    std::string const text = large_drawing_text(5'000);
    for (auto _ : state) {
        wendle_shared::Result<excalidraw::Drawing> read = excalidraw::Drawing::read(text);
        if (!read) {
            // The loop must be left after SkipWithError, and there is no drawing to write at this
            // point.
            state.SkipWithError(read.error().message().c_str());
            break;
        }
        std::string written = read->to_json();
        benchmark::DoNotOptimize(written);
    }
    // Only the input's size counts towards the rate, though each round also writes the drawing
    // out.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(read_and_write)->Unit(benchmark::kMillisecond);

} // namespace
