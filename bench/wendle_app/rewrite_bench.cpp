// The replace dialog's preview, computed again on every change of what is
// typed: over 10,000 notes of about 2 KB each (20 MB), of which the search
// corpus's sieve lets 100 through for the find text ("harbourmaster"). Each
// iteration changes the replacement, so the whole preview is built anew:
// the candidates taken from the corpus, their matches and the cards. Timed
// by the calling thread's CPU clock; it runs while the user types, so it
// should stay within 50 ms.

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
#include "wendle_core/later.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int NOTES = 10'000;
constexpr int HOLDING = 100;
constexpr std::size_t NOTE_BYTES = 2'000;

void write(fs::path const& path, std::string const& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct Home {
    fs::path dir = fs::temp_directory_path() / ("wendle-rewrite-bench-" + std::to_string(std::random_device {}()));
    fs::path notes = dir / "Notes";

    Home()
    {
        setenv("HOME", dir.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        std::mt19937 random(11);
        char const* const words[] = { "tide", "lantern", "quay", "ledger", "copper", "meadow", "signal", "orchard",
            "basin", "gravel", "beacon", "thistle", "harbour", "master", "keel", "rope" };
        for (int n = 0; n < NOTES; ++n) {
            std::string text = fmt::format("# Note {}\n\n", n);
            int word = 0;
            while (text.size() < NOTE_BYTES) {
                text += words[random() % std::size(words)];
                text += (++word % 12 == 0) ? ".\n" : " ";
            }
            if (n % (NOTES / HOLDING) == 0)
                text += "Ask the harbourmaster, then the harbourmaster's clerk.\n";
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

struct Dialog {
    Home home;
    gui::headless::Headless headless { { 1280, 800 } };
    std::unique_ptr<wendle_app::app::WendleApp> app
        = wendle_app::app::WendleApp::new_in(headless.ctx(), wendle_app::Launch {}, false, true);
    double clock = 1.0;

    // The dialog open and the vault's corpus read.
    Dialog()
    {
        app->ask_replace_in_notes();
        for (int i = 0; i < 12000 && !(app->search().ready && app->corpus().docs().size() >= NOTES); ++i) {
            gui::input::RawInput raw;
            clock += 1.0 / 60.0;
            raw.time = clock;
            headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        wendle_core::later::wait();
    }
};

Dialog& dialog()
{
    static Dialog the;
    return the;
}

void BM_ReplacePreview(benchmark::State& state)
{
    Dialog& d = dialog();
    auto& rewrite = d.app->modals_mut().rewrite;
    if (!d.app->search().ready || !rewrite) {
        state.SkipWithError("the vault wasn't read");
        return;
    }
    rewrite->text = "harbourmaster";
    auto& replacing = std::get<wendle_app::app::rewrite_kind::Replacing>(rewrite->kind);
    // The dialog outlives each run of this function, and the last run's
    // preview may be for the replacement this one starts with.
    rewrite->previewed.reset();
    std::size_t turn = 0;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        replacing.with = (turn++ % 2 == 0) ? "pilot" : "pilots";
        double const started = thread_seconds();
        bool const computed = d.app->preview_rewrite(*rewrite);
        double const took = thread_seconds() - started;
        fastest.add(took);
        state.SetIterationTime(took);
        if (!computed)
            state.SkipWithError("the preview wasn't computed");
    }
    std::size_t bytes = 0;
    for (auto const& [path, doc] : d.app->corpus().docs())
        bytes += doc.text.size();
    state.counters["notes"] = static_cast<double>(d.app->corpus().docs().size());
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["sieved"] = static_cast<double>(d.app->replace_candidates("harbourmaster", false).size());
    state.counters["changed"] = static_cast<double>(rewrite->preview.size());
    bench_goal::at_most(state, "the preview took", fastest.ms(), 50.0, " ms");
}
BENCHMARK(BM_ReplacePreview)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
