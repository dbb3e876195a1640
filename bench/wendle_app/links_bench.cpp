// The links panel's step over a vault of 5,000 notes, 50 of which name the
// shown note (half by a link, half in plain words): a frame where nothing
// changed, which only works out the note's names and draws the kept lists,
// against one that builds all three lists again (the shown note changes
// every time, so nothing kept fits). Only the step itself is timed, by the
// calling thread's CPU clock; the unchanged frame should cost at most 2 % of
// the rebuild.

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <fmt/format.h>

#include "../goal.hpp"
#include "gui/headless.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/panels.hpp"
#include "wendle_core/later.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int NOTES = 5'000;
constexpr int NAMING = 50;

void write(fs::path const& path, std::string const& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A home folder of its own whose ~/Notes holds the vault: two shown notes,
// each named by 50 others, among 5,000 that don't name them.
struct Home {
    fs::path dir = fs::temp_directory_path() / ("wendle-links-bench-" + std::to_string(std::random_device {}()));
    fs::path notes = dir / "Notes";

    Home()
    {
        setenv("HOME", dir.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        std::mt19937 random(7);
        char const* const words[] = { "tide", "lantern", "quay", "ledger", "copper", "meadow", "signal", "orchard",
            "basin", "gravel", "beacon", "thistle" };
        auto prose = [&](int count) {
            std::string text;
            for (int i = 0; i < count; ++i) {
                text += words[random() % std::size(words)];
                text += (i % 12 == 11) ? ".\n" : " ";
            }
            return text;
        };
        for (std::string const shown : { "Harbour Plan", "Tide Chart" }) {
            std::string text = "# " + shown + "\n\n" + prose(120) + "\n";
            for (int n = 0; n < 20; ++n)
                text += fmt::format("- [[Note {}]]\n", n * 97);
            write(notes / (shown + ".md"), text);
        }
        for (int n = 0; n < NOTES; ++n) {
            std::string text = fmt::format("# Note {}\n\n{}\n", n, prose(80));
            if (n % (NOTES / NAMING) < 2) {
                // One in a hundred names each shown note, by a link and in
                // plain words in turn.
                std::string const shown = n % 2 == 0 ? "Harbour Plan" : "Tide Chart";
                text += (n / (NOTES / NAMING)) % 2 == 0 ? fmt::format("See [[{}]] for the rest.\n", shown)
                                                        : fmt::format("As the {} says, {}\n", shown, prose(10));
            }
            write(notes / fmt::format("f{:02}", n % 50) / fmt::format("Note {}.md", n), text);
        }
    }
    ~Home()
    {
        std::error_code error;
        fs::remove_all(dir, error);
    }
};

double thread_seconds()
{
    timespec at {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &at);
    return static_cast<double>(at.tv_sec) + static_cast<double>(at.tv_nsec) * 1e-9;
}

struct Panel {
    Home home;
    gui::headless::Headless headless { { 1280, 800 } };
    std::unique_ptr<wendle_app::app::WendleApp> app
        = wendle_app::app::WendleApp::new_in(headless.ctx(), wendle_app::Launch {}, false, true);
    double clock = 1.0;
    std::size_t tabs[2] = { 0, 0 };

    // Both notes open in tabs, the vault walked and its search corpus read.
    Panel()
    {
        app->settings_mut().welcome_seen = true;
        app->open_looking(home.notes / "Harbour Plan.md", true);
        app->open_looking(home.notes / "Tide Chart.md", true);
        for (std::size_t i = 0; i < 2; ++i)
            tabs[i] = *app->tabs().index_of_path(home.notes / (i == 0 ? "Harbour Plan.md" : "Tide Chart.md"));
        app->toggle_panel("links");
        for (int i = 0; i < 6000 && !(app->search().ready && app->corpus().docs().size() > NOTES); ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        wendle_core::later::wait();
    }

    void frame()
    {
        gui::input::RawInput raw;
        clock += 1.0 / 60.0;
        raw.time = clock;
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    // One frame in which only the panel's step runs; its CPU time.
    double step(std::size_t tab)
    {
        gui::input::RawInput raw;
        clock += 1.0 / 60.0;
        raw.time = clock;
        double took = 0.0;
        headless.run(std::move(raw), [&](gui::Context& ctx) {
            gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("bench"), ctx.screen_rect());
            gui::Rect const body = gui::Rect::from_min_size({ 900, 76 }, { 380, 724 });
            double const started = thread_seconds();
            app->links_panel(ui, tab, body, clock);
            took = thread_seconds() - started;
        });
        return took;
    }

    bool ready(benchmark::State& state) const
    {
        auto const& cache = app->last_read().links;
        if (!app->search().ready || !cache) {
            state.SkipWithError("the vault wasn't read");
            return false;
        }
        return true;
    }
};

Panel& panel()
{
    static Panel the;
    return the;
}

void report(benchmark::State& state, Panel const& p)
{
    auto const& links = p.app->last_read().links->links;
    state.counters["backlinks"] = static_cast<double>(links.backlinks.size());
    state.counters["unlinked"] = static_cast<double>(links.unlinked.size());
    state.counters["outgoing"] = static_cast<double>(links.outgoing.size());
}

/// The unchanged frame's fastest step, for the rebuild's goal.
double unchanged_seconds = 0.0;

void BM_LinksPanelUnchangedFrame(benchmark::State& state)
{
    Panel& p = panel();
    (void)p.step(p.tabs[0]);
    if (!p.ready(state))
        return;
    auto const before = p.app->last_read().builds;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        double const took = p.step(p.tabs[0]);
        fastest.add(took);
        state.SetIterationTime(took);
    }
    unchanged_seconds = fastest.seconds();
    auto const after = p.app->last_read().builds;
    if (after.backlinks != before.backlinks || after.unlinked != before.unlinked || after.outgoing != before.outgoing)
        state.SkipWithError("an unchanged frame built a list again");
    report(state, p);
}
BENCHMARK(BM_LinksPanelUnchangedFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LinksPanelFullRebuild(benchmark::State& state)
{
    Panel& p = panel();
    (void)p.step(p.tabs[0]);
    if (!p.ready(state))
        return;
    std::size_t turn = 1;
    auto const before = p.app->last_read().builds;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        double const took = p.step(p.tabs[turn]);
        fastest.add(took);
        state.SetIterationTime(took);
        turn ^= 1;
    }
    auto const after = p.app->last_read().builds;
    if (after.unlinked - before.unlinked != static_cast<std::uint64_t>(state.iterations()))
        state.SkipWithError("a frame kept a list it should have built");
    report(state, p);
    // Against the unchanged frame of the same run, when it ran.
    if (unchanged_seconds > 0.0) {
        state.counters["x_unchanged"] = unchanged_seconds / fastest.seconds();
        bench_goal::at_most(
            state, "the unchanged frame's share of a rebuild", unchanged_seconds / fastest.seconds(), 0.02);
    }
}
BENCHMARK(BM_LinksPanelFullRebuild)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
