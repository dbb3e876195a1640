// A board written as one SVG document: 2,000 text cards of a few lines and
// 2,000 connections of every route method, dash and arrow (goal: at least
// 20 exports a second); and base64 of a 4 MiB picture (goal: at least
// 500 MB/s), reported as bytes per second.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "wendle_core/board/board.hpp"
#include "wendle_editor/board/export.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

namespace ex = wendle_editor::board::export_;
using wendle_core::board::Board;
using wendle_core::board::Edge;
using wendle_core::board::Node;

Board many(std::size_t cards, std::size_t connections)
{
    std::mt19937 random(7);
    // Needs at least one card, since the range would otherwise end below its start. Both ends of a
    // connection are drawn separately, so one may lead back to its own card.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(cards) - 1);
    // The extra value -1 stands for no side given, which comes up about once in five draws.
    std::uniform_int_distribution<int> side(-1, 3);
    static char const* const METHODS[] = { "curve", "direct", "square" };
    static char const* const DASHES[] = { "solid", "dotted", "short-dashed" };
    Board board;
    for (std::size_t i = 0; i < cards; ++i) {
        Node card;
        // Ids are set by number so that a connection can name its card from a drawn number alone:
        // 17 gives "c17".
        card.id = "c" + std::to_string(i);
        card.kind = wendle_core::board::kind::Text { "# Card " + std::to_string(i)
            + "\nSome **words** that wrap across the card's width\n- a point\n- another" };
        // Fifty cards a row, 40 apart across and 60 down: card 127 lies at 8100, 400.
        card.x = static_cast<float>(i % 50) * 300.0f;
        card.y = static_cast<float>(i / 50) * 200.0f;
        card.width = 260.0f;
        card.height = 140.0f;
        if (i % 5 == 0)
            card.color = std::to_string(1 + i % 6);
        board.nodes.push_back(std::move(card));
    }
    for (std::size_t i = 0; i < connections; ++i) {
        auto sided = [&]() -> std::optional<wendle_core::board::Side> {
            int const s = side(random);
            return s < 0 ? std::nullopt : std::optional(static_cast<wendle_core::board::Side>(s));
        };
        Edge edge
            = Edge::create("c" + std::to_string(pick(random)), sided(), "c" + std::to_string(pick(random)), sided());
        edge.from_arrow = i % 4 == 0;
        edge.set_style("pathfindingMethod", METHODS[i % 3]);
        // Dividing by 3 first makes the dash change only after all three methods had a turn, so
        // nine connections cover every pair: number 5 is square and dotted. With the arrow on
        // every fourth, all mixes come round in 36.
        edge.set_style("path", DASHES[(i / 3) % 3]);
        if (i % 7 == 0)
            edge.label = "step " + std::to_string(i);
        board.edges.push_back(std::move(edge));
    }
    return board;
}

void BM_BoardSvg(benchmark::State& state)
{
    Board const board = many(2'000, 2'000);
    wendle_ui::theme::Theme const theme = wendle_ui::theme::Theme::dark();
    auto const vault = wendle_fs::mem::MemFs::holding("/vault", {});
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string svg = ex::svg(board, theme, *vault, std::filesystem::path("/vault"), std::nullopt, { {}, true });
        bytes = svg.size();
        benchmark::DoNotOptimize(svg);
    }
    state.counters["document_bytes"] = static_cast<double>(bytes);
    // The library multiplies the 1.0 by the iterations and divides by the time taken: 40 exports
    // in 2 seconds show as 20.
    state.counters["exports_per_s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BoardSvg)->Unit(benchmark::kMillisecond);

void BM_Base64(benchmark::State& state)
{
    // 4,194,304 bytes is one more than a multiple of three, so the encoder also meets an
    // incomplete last group.
    std::vector<std::uint8_t> picture(4u << 20);
    std::mt19937 random(3);
    for (std::uint8_t& byte : picture)
        byte = static_cast<std::uint8_t>(random());
    std::string out;
    for (auto _ : state) {
        // append_base64 adds to what is there, so without this the text would grow with every
        // pass.
        out.clear();
        ex::append_base64(out, picture);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the picture's bytes, not the base64 text, which is a third longer.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(picture.size()));
}
BENCHMARK(BM_Base64)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
