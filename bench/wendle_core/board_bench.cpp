#include "wendle_core/board/board_doc.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace board = wendle_core::board;

namespace {

// Ids as the application makes them: 16 hexadecimal digits, one past the
// length that std::string keeps without an allocation.
std::string id_of(char const* kind, size_t i)
{
    char text[24];
    std::snprintf(text, sizeof text, "\"%s%012zx\"", kind, i);
    return text;
}

// A large board as other editors write it: every card kind, fractional
// positions, colours, kept keys, labelled connections with style attributes.
std::string large_board_text(size_t cards)
{
    std::string text = "{\"nodes\":[";
    for (size_t i = 0; i < cards; ++i) {
        std::string const id = id_of("card", i);
        std::string const at
            = "\"x\":" + std::to_string(i % 100 * 300) + ".5,\"y\":" + std::to_string(i / 100 * 300) + ".25";
        if (i > 0)
            text += ',';
        switch (i % 4) {
        case 0:
            text += "{\"id\":" + id + ",\"type\":\"text\",\"text\":\"Some text with \\\"quotes\\\" and é\\n\"," + at
                + ",\"width\":250,\"height\":60}";
            break;
        case 1:
            text += "{\"id\":" + id + ",\"type\":\"file\",\"file\":\"Notes/Note " + std::to_string(i) + ".md\"," + at
                + ",\"width\":400,\"height\":400,\"color\":\"3\"}";
            break;
        case 2:
            text += "{\"id\":" + id + ",\"type\":\"link\",\"url\":\"https://example.org/" + std::to_string(i) + "\","
                + at + ",\"width\":260,\"height\":140,\"custom\":{\"tags\":[\"a\",\"b\"],\"n\":1.5}}";
            break;
        default:
            text += "{\"id\":" + id + ",\"type\":\"group\",\"label\":\"Group\"," + at
                + ",\"width\":1000,\"height\":800}";
        }
    }
    text += "],\"edges\":[";
    for (size_t i = 0; i < cards; ++i) {
        if (i > 0)
            text += ',';
        text += "{\"id\":" + id_of("edge", i) + ",\"fromNode\":" + id_of("card", i)
            + ",\"fromSide\":\"right\",\"toNode\":" + id_of("card", (i * 7 + 1) % cards)
            + ",\"toSide\":\"left\",\"label\":\"next\",\"styleAttributes\":{\"path\":\"dashed\"}}";
    }
    text += "]}";
    return text;
}

void parse_and_write(benchmark::State& state)
{
    std::string const text = large_board_text(10'000);
    for (auto _ : state) {
        wendle_shared::Result<board::Board> read = board::Board::parse(text);
        if (!read) {
            state.SkipWithError(read.error().message().c_str());
            break;
        }
        std::string written = read->to_json();
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parse_and_write)->Unit(benchmark::kMillisecond);

// The first step of a drag: one snapshot of the whole board.
void change_snapshot(benchmark::State& state)
{
    board::BoardDoc doc;
    doc.board = *board::Board::parse(large_board_text(10'000));
    for (auto _ : state) {
        doc.change(board::Merge::No, board::Touched::all());
        state.PauseTiming();
        doc.undo.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(change_snapshot)->Unit(benchmark::kMillisecond);

// Hostile boards: every card keeps a value nested 500 deep and a text made
// of escapes, at 1x, 4x and 16x; the rate must stay flat as they grow.
void hostile(benchmark::State& state)
{
    size_t const cards = static_cast<size_t>(state.range(0));
    std::string const deep = std::string(500, '[') + std::string(500, ']');
    std::string escapes;
    for (int i = 0; i < 200; ++i)
        escapes += "\\\"\\n\\u00e9\\ud83d\\ude00";
    std::string text = "{\"nodes\":[";
    for (size_t i = 0; i < cards; ++i) {
        if (i > 0)
            text += ',';
        text += "{\"id\":" + id_of("card", i) + ",\"text\":\"" + escapes + "\",\"kept\":" + deep + "}";
    }
    text += "]}";
    for (auto _ : state) {
        wendle_shared::Result<board::Board> read = board::Board::parse(text);
        if (!read) {
            state.SkipWithError(read.error().message().c_str());
            break;
        }
        std::string written = read->to_json();
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(hostile)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);

} // namespace
