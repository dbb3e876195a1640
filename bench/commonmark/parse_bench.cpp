// Parse time of our parser on note-like text, and on hostile inputs at 1x,
// 4x and 16x their size (64 KiB to 1 MiB) against md4c on the same bytes:
// time must grow linearly, and no shape may leave us far behind md4c. Goals:
// each fourfold input at most 6 times the time (linear is 4, quadratic 16),
// and at most 3 times md4c's at any size.

#include "../goal.hpp"
#include "commonmark/hostile.hpp"
#include "commonmark/parser.hpp"
#include "inputs.hpp"

#include <benchmark/benchmark.h>
#include <chrono>
#include <md4c.h>

namespace {

void notes(benchmark::State& state)
{
    std::string text = commonmark_bench::note_like();
    commonmark::Parser parser(commonmark::Options::all());
    // Measure re-parses, as the editor does them: buffers already grown.
    parser.parse(text);
    for (auto _ : state) {
        auto parsed = parser.parse(text);
        benchmark::DoNotOptimize(parsed.events.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(notes)->Unit(benchmark::kMillisecond);

int ignore_block(MD_BLOCKTYPE, void*, void*)
{
    return 0;
}
int ignore_span(MD_SPANTYPE, void*, void*)
{
    return 0;
}
int ignore_text(MD_TEXTTYPE, MD_CHAR const*, MD_SIZE, void*)
{
    return 0;
}

double time_ours(commonmark::Parser& parser, std::string const& text)
{
    auto start = std::chrono::steady_clock::now();
    auto parsed = parser.parse(text);
    benchmark::DoNotOptimize(parsed.events.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double time_md4c(std::string const& text)
{
    MD_PARSER parser {};
    parser.flags
        = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS | MD_FLAG_WIKILINKS | MD_FLAG_LATEXMATHSPANS;
    parser.enter_block = ignore_block;
    parser.leave_block = ignore_block;
    parser.enter_span = ignore_span;
    parser.leave_span = ignore_span;
    parser.text = ignore_text;
    auto start = std::chrono::steady_clock::now();
    md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, nullptr);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr size_t BASE_SIZE = 64 << 10;
constexpr size_t SCALES[] = { 1, 4, 16 };

/// One hostile shape at the three sizes, ours and md4c in turns within each
/// iteration; the best time of each goes into the counters: "x4/x1" and
/// "x16/x4" are our growth per fourfold input (linear is 4), "vs_md4c" our
/// time over md4c's at the size where that is worst. The iteration time is
/// ours at all three sizes.
void hostile(benchmark::State& state, commonmark_test::HostileShape shape)
{
    std::string inputs[3];
    for (size_t i = 0; i < 3; ++i)
        inputs[i] = shape.make(BASE_SIZE * SCALES[i]);
    commonmark::Parser parser(commonmark::Options::all());
    // Re-parses, as the editor does them: the buffers have grown already.
    time_ours(parser, inputs[2]);
    double best_ours[3] = { 1e9, 1e9, 1e9 };
    double best_md4c[3] = { 1e9, 1e9, 1e9 };
    // The goals wait for a run long enough to tell (see goal.hpp).
    bench_goal::Fastest rounds;
    for (auto _ : state) {
        double total = 0;
        for (size_t i = 0; i < 3; ++i) {
            double ours = time_ours(parser, inputs[i]);
            best_ours[i] = std::min(best_ours[i], ours);
            best_md4c[i] = std::min(best_md4c[i], time_md4c(inputs[i]));
            total += ours;
        }
        state.SetIterationTime(total);
        rounds.add(total);
    }
    double worst = 0;
    for (size_t i = 0; i < 3; ++i)
        worst = std::max(worst, best_ours[i] / best_md4c[i]);
    state.counters["ms_x16"] = best_ours[2] * 1e3;
    state.counters["md4c_ms_x16"] = best_md4c[2] * 1e3;
    state.counters["x4/x1"] = best_ours[1] / best_ours[0];
    state.counters["x16/x4"] = best_ours[2] / best_ours[1];
    state.counters["vs_md4c"] = worst;
    state.counters["bytes_x16"] = static_cast<double>(inputs[2].size());
    (void)(bench_goal::at_most(state, "the time from 1x to 4x the input", best_ours[1] / best_ours[0], 6.0, "x")
        && bench_goal::at_most(state, "the time from 4x to 16x the input", best_ours[2] / best_ours[1], 6.0, "x")
        && bench_goal::at_most(state, "the time against md4c's at the worst size", worst, 3.0, "x"));
}

[[maybe_unused]] bool const registered = [] {
    for (commonmark_test::HostileShape const& shape : commonmark_test::HOSTILE_SHAPES)
        benchmark::RegisterBenchmark((std::string("hostile/") + shape.name).c_str(), hostile, shape)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
