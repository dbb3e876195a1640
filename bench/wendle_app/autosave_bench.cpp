// The autosave step at the end of a frame over many open, clean note tabs:
// it should only compare counts, so its time grows with the tabs no faster
// than their number and it allocates nothing. Read from the frame's "autosave"
// part; runs on the application's counting allocator.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "gui/headless.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/later.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_perf/summary.hpp"

namespace {

namespace fs = std::filesystem;

// A home folder of its own with `notes` small notes in ~/Notes.
struct Home {
    fs::path dir = fs::temp_directory_path() / ("wendle-autosave-bench-" + std::to_string(std::random_device {}()));
    explicit Home(int notes)
    {
        fs::create_directories(dir / "Notes");
        setenv("HOME", dir.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        for (int i = 0; i < notes; ++i)
            std::ofstream(dir / "Notes" / ("Note " + std::to_string(i) + ".md")) << "# Note " << i << "\n\nText.\n";
    }
    ~Home()
    {
        std::error_code error;
        fs::remove_all(dir, error);
    }
};

void BM_AutosaveCleanTabs(benchmark::State& state)
{
    int const tabs = static_cast<int>(state.range(0));
    Home home(tabs);
    gui::headless::Headless headless { { 1280, 800 } };
    auto app = wendle_app::app::WendleApp::new_in(headless.ctx(), wendle_app::Launch {}, false, true);
    // A new user sees the tour first; the benchmarks measure the window without it.
    app->settings_mut().welcome_seen = true;
    for (int i = 0; i < tabs; ++i)
        app->open_looking(home.dir / "Notes" / ("Note " + std::to_string(i) + ".md"), true);
    double clock = 1.0;
    auto frame = [&] {
        gui::input::RawInput raw;
        clock += 1.0 / 60.0;
        raw.time = clock;
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    };
    for (int i = 0; i < 5; ++i)
        frame();
    double ms = 0.0;
    std::uint64_t allocations = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        frame();
        state.PauseTiming();
        if (std::optional<wendle_perf::Frame> const last = wendle_perf::last()) {
            for (wendle_perf::Part const& part : last->parts) {
                if (part.name.text() == "autosave") {
                    ms += part.ms;
                    allocations += part.allocations;
                }
            }
        }
        ++frames;
        state.ResumeTiming();
    }
    state.counters["autosave_us"] = 1000.0 * ms / static_cast<double>(frames);
    state.counters["autosave_allocs"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_AutosaveCleanTabs)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);

// What one autosave of an edited note costs the UI thread: the save call that
// hands the text to the background writer, and taking the writer's report in
// afterwards. The write itself runs on the writer's thread, waited for
// outside the timing; the CPU time is this thread's own.
void BM_AutosaveUiShare(benchmark::State& state)
{
    std::size_t const bytes = static_cast<std::size_t>(state.range(0));
    Home home(20);
    std::string text = "# Big\n\nLinks to [[Note 1]] and #tag.\n\n";
    for (int line = 0; text.size() < bytes; ++line)
        text += "Line " + std::to_string(line) + " of a long note, with some words to index and search.\n";
    text.resize(bytes);
    std::ofstream(home.dir / "Notes" / "Big.md") << text;
    gui::headless::Headless headless { { 1280, 800 } };
    auto app = wendle_app::app::WendleApp::new_in(headless.ctx(), wendle_app::Launch {}, false, true);
    // A new user sees the tour first; the benchmarks measure the window without it.
    app->settings_mut().welcome_seen = true;
    double clock = 1.0;
    auto frame = [&] {
        gui::input::RawInput raw;
        clock += 1.0 / 60.0;
        raw.time = clock;
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    };
    // The links panel open, and so the search corpus filled: the save
    // keeps both up to date.
    app->show_panel("links");
    for (int i = 0; i < 1000 && (app->corpus().docs().empty() || app->refreshing() || app->rescanning()); ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    app->open_looking(home.dir / "Notes" / "Big.md", true);
    std::size_t const at = *app->tabs().index_of_path(home.dir / "Notes" / "Big.md");
    wendle_core::document::Document& doc = app->tabs_mut().notes[at].editor->document;
    (void)wendle_core::later::wait();
    std::size_t const place = doc.len_chars() / 2;
    bool odd = false;
    for (auto _ : state) {
        // The edit comes in a frame, which also parses the lines the note
        // editor shows, as typing does.
        state.PauseTiming();
        (void)doc.replace_range(place, place + 1, (odd = !odd) ? "x" : "y");
        frame();
        state.ResumeTiming();
        (void)app->save_tab(at, false, clock);
        state.PauseTiming();
        (void)wendle_core::later::wait();
        state.ResumeTiming();
        app->take_written(clock);
    }
    if (doc.is_unsaved())
        state.SkipWithError("the note wasn't saved");
    state.counters["corpus_notes"] = static_cast<double>(app->corpus().docs().size());
}
BENCHMARK(BM_AutosaveUiShare)->Arg(10 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

} // namespace
