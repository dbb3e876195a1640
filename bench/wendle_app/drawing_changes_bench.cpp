// A script's 2,000 elements added at once to a drawing of 10,000 open in a
// tab: the entries read and built, the ids checked against the drawing, and
// the tab's undo step taken. Goal: 50 ms or less.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <fmt/format.h>

#include "../goal.hpp"
#include "gui/headless.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/excalidraw/drawing.hpp"
#include "wendle_core/later.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_script/question.hpp"

namespace {

namespace fs = std::filesystem;
namespace ex = wendle_core::excalidraw;

// A home folder of its own holding ~/Notes/big.excalidraw.
struct Home {
    fs::path dir
        = fs::temp_directory_path() / ("wendle-drawing-changes-bench-" + std::to_string(std::random_device {}()));
    explicit Home(int elements)
    {
        fs::create_directories(dir / "Notes");
        setenv("HOME", dir.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        ex::Drawing drawing;
        // Ellipses at even and rectangles at odd indexes, 100 to a row and 20 apart both ways:
        // element 250 is an ellipse at x 6000, y 160.
        for (int i = 0; i < elements; ++i)
            drawing.elements.push_back(ex::Element::create(i % 2 ? ex::Kind::Rectangle : ex::Kind::Ellipse,
                static_cast<float>(i % 100) * 120.0f, static_cast<float>(i / 100) * 80.0f, 100.0f, 60.0f));
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the app can open it.
        std::ofstream(dir / "Notes" / "big.excalidraw") << drawing.to_json();
    }
    ~Home()
    {
        // The overload with an error code reports a failed removal without throwing, which a
        // destructor must not do.
        std::error_code error;
        fs::remove_all(dir, error);
    }
};

// Builds a JSON array, with a comma before every entry but the first; a count of 0 gives "[]". The
// entries stand 50 apart and are 40 wide, and they span y -100 to -70, above the existing
// elements, which start at y 0. The doubled braces are fmt's way to write a literal one.
std::string added(int count)
{
    std::string list = "[";
    for (int i = 0; i < count; ++i)
        list
            += fmt::format(R"({}{{"type":"rectangle","x":{},"y":-100,"width":40,"height":30,"strokeColor":"#c92a2a"}})",
                i ? "," : "", i * 50);
    return list + "]";
}

void BM_AddToAnOpenDrawing(benchmark::State& state)
{
    Home home(static_cast<int>(state.range(0)));
    gui::headless::Headless headless { { 1280, 800 } };
    auto app = wendle_app::app::WendleApp::new_in(headless.ctx(), wendle_app::Launch {}, false, true);
    app->settings_mut().welcome_seen = true;
    fs::path const drawing = home.dir / "Notes" / "big.excalidraw";
    app->open_looking(drawing, true);
    // Both the tab and its view are needed below, where the view is dereferenced without another
    // check.
    if (app->tabs().drawings.empty() || !app->tabs().drawings.front().view) {
        state.SkipWithError("the drawing didn't open");
        return;
    }
    // This reference is used in every round, so the tab has to stay open and its view in place
    // until the loop ends.
    wendle_editor::drawing::DrawingView& view = *app->tabs_mut().drawings.front().view;
    std::string const json = added(static_cast<int>(state.range(1)));
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        wendle_script::Answer answer = wendle_script::Answer::done();
        // The JSON is prepared before the loop, so building its text isn't part of the time. The
        // whole addition is one undo step, which is why a single undo afterwards takes back all
        // 2,000 elements.
        fastest.time([&] { answer = app->change_drawing(drawing, wendle_script::drawing_change::Add { json }); });
        benchmark::DoNotOptimize(answer);
        if (answer.get<wendle_script::Answer::Failed>()) {
            state.SkipWithError("the elements weren't added");
            break;
        }
        // Back to the drawing as it was, so every round adds to the same.
        state.PauseTiming();
        (void)view.undo_last();
        state.ResumeTiming();
    }
    app->on_exit();
    (void)wendle_core::later::wait();
    state.counters["fastest_ms"] = fastest.ms();
    // The goal is held against the fastest round, so rounds slowed by other work on the machine
    // don't decide it.
    bench_goal::at_most(state, "adding took", fastest.ms(), 50, " ms");
}

} // namespace

// The first argument is the number of elements in the file, the second the number added in each
// round.
BENCHMARK(BM_AddToAnOpenDrawing)->Args({ 10000, 2000 })->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
