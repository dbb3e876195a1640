// What a board of plugin cards costs a frame before any view is drawn: for
// every card, whether a registered kind claims it, its view's key and
// version (the card written as JSON and hashed), and the hub's look-up of
// the view it holds. Goal: 500 claimed cards at 500 frames a second or more,
// and 5,000 cards at most 11 times the time of 500.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../goal.hpp"
#include "wendle_app/app/plugin_cards.hpp"
#include "wendle_core/board/board.hpp"
#include "wendle_ui/plugin_view.hpp"

namespace {

using wendle_core::board::Node;

std::vector<Node> claimed_cards(int count)
{
    std::vector<Node> cards;
    cards.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Node card = Node::create(wendle_core::board::kind::Text { "Tasks" }, static_cast<float>(i % 50) * 300.0f,
            static_cast<float>(i / 50) * 200.0f, 260.0f, 160.0f);
        card.extra["wendle"] = wendle_core::json::Value::object({ { "card", "acme.tasks/tasks" },
            { "data",
                wendle_core::json::Value::object({ { "open", i % 7 }, { "title", "Week " + std::to_string(i) } }) } });
        cards.push_back(std::move(card));
    }
    return cards;
}

/// The fastest frame of 500 cards, for the goal of 5,000.
double fastest_of_500 = 0.0;

void BM_ClaimedCardsAFrame(benchmark::State& state)
{
    std::vector<Node> const cards = claimed_cards(static_cast<int>(state.range(0)));
    wendle_app::app::PluginCards kinds;
    wendle_app::app::BoardCardKind tasks;
    tasks.plugin = "acme.tasks";
    tasks.key = "tasks";
    kinds.add(tasks);
    auto hub = std::make_shared<wendle_ui::plugin_view::HubCell>();
    // Every card's view already came back from the script, as on a board
    // shown for a while.
    for (Node const& card : cards) {
        auto view = kinds.view_of(card);
        hub->borrow()->put(view->key, view->version, wendle_plugin::view::Node::note("3 open"));
    }
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        std::size_t drawn = 0;
        fastest.time([&] {
            for (Node const& card : cards) {
                if (!kinds.claims(card))
                    continue;
                std::optional<wendle_app::app::PluginCards::CardView> const view = kinds.view_of(card);
                auto borrowed = hub->borrow();
                borrowed->want(view->key, view->version);
                drawn += borrowed->shown.count(view->key);
            }
        });
        benchmark::DoNotOptimize(drawn);
        if (!hub->borrow()->wanted.empty()) {
            state.SkipWithError("an unchanged card was asked for again");
            break;
        }
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (state.range(0) == 500) {
        fastest_of_500 = fastest.seconds();
        bench_goal::at_least(state, "500 cards at", 1.0 / fastest.seconds(), 500.0, " frames a second");
    } else if (state.range(0) == 5000 && fastest_of_500 > 0.0) {
        state.counters["x_500"] = fastest.seconds() / fastest_of_500;
        bench_goal::at_most(state, "5,000 cards against 500:", fastest.seconds() / fastest_of_500, 11.0, "x");
    }
}

} // namespace

BENCHMARK(BM_ClaimedCardsAFrame)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
