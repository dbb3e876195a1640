// A script's card added to a closed board of 10,000 cards: the file read,
// parsed, changed and written back in one question. Goal: 30 ms or less.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "../goal.hpp"
#include "gui/headless.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/board/board.hpp"
#include "wendle_core/later.hpp"
#include "wendle_script/question.hpp"

namespace {

namespace fs = std::filesystem;

// A home folder of its own holding ~/Notes/big.canvas.
struct Home {
    fs::path dir
        = fs::temp_directory_path() / ("wendle-board-changes-bench-" + std::to_string(std::random_device {}()));
    // HOME is process-wide and has to point here before the app is created, so a Home is declared
    // ahead of the app. Unsetting XDG_CONFIG_HOME keeps the user's own settings folder out of the
    // run.
    explicit Home(int cards)
    {
        fs::create_directories(dir / "Notes");
        setenv("HOME", dir.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        wendle_core::board::Board board;
        for (int i = 0; i < cards; ++i) {
            // A grid of 100 cards to a row, with gaps of 40 across and 60 down: card 250 is in
            // column 50 of row 2, at x 15000, y 400.
            board.nodes.push_back(
                wendle_core::board::Node::create(wendle_core::board::kind::Text { "Card " + std::to_string(i) },
                    static_cast<float>(i % 100) * 300.0f, static_cast<float>(i / 100) * 200.0f, 260.0f, 140.0f));
        }
        // Joins cards in pairs, 0 to 1, 2 to 3 and so on, so 10,000 cards get 5,000 edges and no
        // card has more than one. The ids come from the nodes, which must therefore exist by now.
        for (int i = 1; i < cards; i += 2)
            board.edges.push_back(wendle_core::board::Edge::create(board.nodes[static_cast<std::size_t>(i - 1)].id,
                std::nullopt, board.nodes[static_cast<std::size_t>(i)].id, std::nullopt));
        std::ofstream(dir / "Notes" / "big.canvas") << board.to_json();
    }
    ~Home()
    {
        std::error_code error;
        fs::remove_all(dir, error);
    }
};

void BM_AddToAClosedBoard(benchmark::State& state)
{
    Home home(static_cast<int>(state.range(0)));
    gui::headless::Headless headless { { 1280, 800 } };
    auto app = wendle_app::app::WendleApp::new_in(headless.ctx(), wendle_app::Launch {}, false, true);
    app->settings_mut().welcome_seen = true;
    fs::path const board = home.dir / "Notes" / "big.canvas";
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        wendle_script::Answer answer = wendle_script::Answer::done();
        // Only the call is timed; looking at the answer stays outside. Nothing takes the card out
        // again, so each round finds the board one card larger than the last.
        fastest.time([&] {
            answer = app->change_board("bench.plugin", board, wendle_script::board_change::Add { R"({"text":"New"})" });
        });
        benchmark::DoNotOptimize(answer);
        if (answer.get<wendle_script::Answer::Failed>()) {
            state.SkipWithError("the card wasn't added");
            break;
        }
    }
    // Background work is waited for while the home folder still exists, since Home's destructor
    // deletes it on return.
    app->on_exit();
    (void)wendle_core::later::wait();
    state.counters["fastest_ms"] = fastest.ms();
    bench_goal::at_most(state, "adding the card took", fastest.ms(), 30, " ms");
}

} // namespace

BENCHMARK(BM_AddToAClosedBoard)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
