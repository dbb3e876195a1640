// A steady frame of the whole window at 1280x800 with one note open in a
// tab, beside the sidebar over the fixture vault: the UI thread's cost of a
// frame where nothing happens, and what such an idle frame allocates (it
// should allocate nothing), alone and with two notes under their formatting
// bars, with eight notes in tabs, with a picture shown in a note, and with a
// background picture showing through a translucent page.
// Each runs at least twelve seconds of frames on the injected clock, so the
// half-second look at the open tabs' files is inside the count. Runs on the
// application's counting allocator, whose counts are the UI thread's own.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "gui/headless.hpp"
#include "gui/png.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_perf/heap.hpp"

namespace {

namespace fs = std::filesystem;

// A home folder of its own, holding a copy of the fixture vault as ~/Notes.
struct Home {
    fs::path dir = fs::temp_directory_path() / ("wendle-frame-bench-" + std::to_string(std::random_device {}()));
    Home()
    {
        fs::create_directories(dir);
        setenv("HOME", dir.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        fs::copy(WENDLE_FIXTURE_VAULT, dir / "Notes", fs::copy_options::recursive);
    }
    ~Home()
    {
        std::error_code error;
        fs::remove_all(dir, error);
    }
};

std::string fmt_allocs(std::uint64_t allocations, std::size_t frames)
{
    return "an idle frame allocated (" + std::to_string(allocations) + " in " + std::to_string(frames) + " frames)";
}

// The whole window at 1280x800 over the home's vault, its frames 1/60 s
// apart on the injected clock.
/// Twelve seconds of frames at 60 a second.
constexpr benchmark::IterationCount STEADY_FRAMES = 720;

struct Window {
    Home home;
    gui::headless::Headless headless { { 1280, 800 } };
    std::unique_ptr<wendle_app::app::WendleApp> app
        = wendle_app::app::WendleApp::new_in(headless.ctx(), wendle_app::Launch {}, false, true);
    double clock = 1.0;

    // A new user sees the tour first; the benchmarks measure the window without it.
    Window() { app->settings_mut().welcome_seen = true; }

    void frame()
    {
        gui::input::RawInput raw;
        clock += 1.0 / 60.0;
        raw.time = clock;
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    // Past two minutes of frames: the window of recent frame figures (a
    // minute long) is full and its storage has grown to its final size, as
    // in any window left open for a while.
    void settle()
    {
        for (int i = 0; i < 8000; ++i)
            frame();
    }

    // Two notes side by side, each group under its formatting bar.
    void two_bars()
    {
        app->settings_mut().formatting_bar = wendle_ui::settings::FormattingBar::Always;
        app->open_looking(home.dir / "Notes" / "Journal" / "Ideas.md", true);
        app->open_looking(home.dir / "Notes" / "Welcome.md", true);
        std::uint64_t const second = app->front_tab()->id;
        app->split_at(app->tabs().groups.focused().id, wendle_app::groups::Side::Right, second);
    }

    // Times steady frames and counts what they allocate; true when nothing.
    bool idle(benchmark::State& state)
    {
        std::uint64_t const before = wendle_perf::ALLOCATED.count;
        std::size_t frames = 0;
        // Frames that asked for another at once: an idle window asks for
        // none (the half-second look at the files is a timed one).
        std::size_t at_once = 0;
        for (auto _ : state) {
            frame();
            ++frames;
            if (headless.output().repaint_delay == 0.0)
                ++at_once;
        }
        std::uint64_t const allocations = wendle_perf::ALLOCATED.count - before;
        state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
        state.counters["repaints_asked_per_frame"] = static_cast<double>(at_once) / static_cast<double>(frames);
        if (at_once != 0) {
            state.SkipWithError("an idle frame asked for another at once");
            return false;
        }
        if (allocations == 0)
            return true;
        state.SkipWithError(fmt_allocs(allocations, frames).c_str());
        return false;
    }
};

void BM_SteadyFrameOneNote(benchmark::State& state)
{
    Window w;
    w.app->open_looking(w.home.dir / "Notes" / "Journal" / "Ideas.md", true);
    w.settle();
    (void)w.idle(state);
}
BENCHMARK(BM_SteadyFrameOneNote)->Iterations(STEADY_FRAMES)->Unit(benchmark::kMillisecond);

// The bars are made once and reused while nothing changes, so this frame
// allocates nothing either.
void BM_SteadyFrameTwoBars(benchmark::State& state)
{
    Window w;
    w.two_bars();
    w.settle();
    auto const& placed = w.app->placed();
    if (placed.size() != 2 || placed[0].tools.height() <= 0.0f || placed[1].tools.height() <= 0.0f) {
        state.SkipWithError("two groups with bars expected");
        return;
    }
    (void)w.idle(state);
}
BENCHMARK(BM_SteadyFrameTwoBars)->Iterations(STEADY_FRAMES)->Unit(benchmark::kMillisecond);

// The same two groups over a background picture: the page is painted in
// pieces around the strips and bars, the surfaces are translucent, and a
// steady frame neither applies the look again nor allocates.
void BM_SteadyFramePicture(benchmark::State& state)
{
    Window w;
    w.app->settings_mut().backdrop = "backdrop.png";
    w.app->settings_mut().opacity.set("page", 0.7f);
    // A real picture in the vault, decoded and uploaded before the frames.
    fs::path const vault = w.app->vault_path().value_or(w.home.dir / "Notes");
    if (!gui::png::write(vault / "backdrop.png", gui::ColorImage(1920, 1080, gui::Color32::from_rgb(60, 90, 120)))) {
        state.SkipWithError("the picture couldn't be written");
        return;
    }
    wendle_ui::images::Images& images = w.app->images_mut();
    for (int round = 0; round < 64; ++round) {
        if (std::holds_alternative<wendle_ui::images::shown::Ready>(images.get_with("backdrop.png", vault, vault)))
            break;
        images.wait_for_result(std::chrono::seconds(20));
        images.poll();
    }
    w.two_bars();
    std::size_t applied = 0;
    w.app->set_trace([&](std::string_view what) { applied += what == "apply_look"; });
    w.settle();
    if (!w.app->backdrop_painted() || !w.app->look_shown() || applied != 1) {
        state.SkipWithError("a translucent look applied once expected");
        return;
    }
    bool const idle = w.idle(state);
    state.counters["looks_applied"] = static_cast<double>(applied - 1);
    if (idle && applied != 1)
        state.SkipWithError("a steady frame applied the look");
}
BENCHMARK(BM_SteadyFramePicture)->Iterations(STEADY_FRAMES)->Unit(benchmark::kMillisecond);

// Eight notes open in tabs, the last one in front: the tabs behind it cost
// an idle frame nothing either.
void BM_SteadyFrameEightNotes(benchmark::State& state)
{
    Window w;
    fs::path const notes = w.home.dir / "Notes";
    std::vector<fs::path> const paths { notes / "Welcome.md", notes / "Journal" / "Ideas.md",
        notes / "Journal" / "2026-12-01.md", notes / "Garden" / "Garden.md", notes / "Garden" / "Seeds.md",
        notes / "Garden" / "Beds.md", notes / "Later.md", notes / "Reading.md" };
    for (fs::path const& path : paths) {
        if (!fs::exists(path)) {
            std::ofstream(path) << "# " << path.stem().string() << "\n\nA few words, a [[Welcome]] link and #tag.\n";
        }
        w.app->open_looking(path, true);
    }
    w.settle();
    if (w.app->tabs().notes.size() != paths.size()) {
        state.SkipWithError("eight tabs expected");
        return;
    }
    (void)w.idle(state);
}
BENCHMARK(BM_SteadyFrameEightNotes)->Iterations(STEADY_FRAMES)->Unit(benchmark::kMillisecond);

// A note showing a picture from the vault in its text: the editor asks for
// the picture in every frame, and finding it allocates nothing.
void BM_SteadyFrameShownPicture(benchmark::State& state)
{
    Window w;
    fs::path const garden = w.home.dir / "Notes" / "Garden";
    std::ofstream(garden / "Pictured.md") << "# Pictured\n\nThe first sprout:\n\n![[sprout.png]]\n\nMore to come.\n";
    w.app->open_looking(garden / "Pictured.md", true);
    fs::path const vault = w.app->vault_path().value_or(w.home.dir / "Notes");
    wendle_ui::images::Images& images = w.app->images_mut();
    bool ready = false;
    for (int round = 0; round < 64 && !ready; ++round) {
        w.frame();
        ready = std::holds_alternative<wendle_ui::images::shown::Ready>(images.get_with("sprout.png", garden, vault));
        if (!ready) {
            images.wait_for_result(std::chrono::seconds(20));
            images.poll();
        }
    }
    if (!ready) {
        state.SkipWithError("the picture didn't come");
        return;
    }
    w.settle();
    (void)w.idle(state);
}
BENCHMARK(BM_SteadyFrameShownPicture)->Iterations(STEADY_FRAMES)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The frame's first nineteen steps (everything taken in before the keys are
// heard, and the keys) of an idle window with a note open and every channel
// in place: a later launch could hand over, page titles could come, plugin
// views could want code coloured. None of them allocates while nothing came.
void BM_IdleFrameStartSteps(benchmark::State& state)
{
    Home home;
    gui::headless::Headless headless { { 1280, 800 } };
    auto app = wendle_app::app::WendleApp::new_in(headless.ctx(), wendle_app::Launch {}, false, true);
    // A new user sees the tour first; the benchmarks measure the window without it.
    app->settings_mut().welcome_seen = true;
    app->open_looking(home.dir / "Notes" / "Journal" / "Ideas.md", true);
    auto [sender, receiver] = wendle_shared::channel::make<wendle_app::instance::Launched>();
    app->hear_launches(std::move(receiver));
    std::uint64_t started = 0;
    std::uint64_t counted = 0;
    bool first_pass = true;
    app->stand_ins().step_hook = [&](int step) {
        if (!first_pass)
            return;
        if (step == 1)
            started = wendle_perf::ALLOCATED.count;
        else if (step == 20)
            counted += wendle_perf::ALLOCATED.count - started;
    };
    double clock = 1.0;
    auto frame = [&] {
        gui::input::RawInput raw;
        clock += 1.0 / 60.0;
        raw.time = clock;
        headless.run(std::move(raw), [&](gui::Context& ctx) {
            first_pass = ctx.current_pass_index() == 0;
            app->update(ctx);
        });
    };
    for (int i = 0; i < 600; ++i)
        frame();
    counted = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    state.counters["start_allocs_per_frame"] = static_cast<double>(counted) / static_cast<double>(frames);
    if (counted != 0)
        state.SkipWithError("the first nineteen steps of an idle frame allocated");
}
BENCHMARK(BM_IdleFrameStartSteps)->Unit(benchmark::kMillisecond);

} // namespace
