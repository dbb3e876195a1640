#include "wendle_core/document/document.hpp"

#include <benchmark/benchmark.h>

#include "../goal.hpp"
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

namespace {

using namespace wendle_core::document;

std::string sample_text(size_t bytes)
{
    std::string const line = "Some words of a note, with \u00e9 and \u20ac in them.\n";
    std::string text;
    while (text.size() < bytes)
        text += line;
    return text;
}

// Typing one char at a caret in the middle of the note; every commit joins the
// one before (the clock stands still), as a burst of typing does.
void type_mid_text(benchmark::State& state)
{
    Document doc(sample_text(static_cast<size_t>(state.range(0))), [] { return Instant { 0 }; });
    size_t at = doc.len_chars() / 2;
    doc.set_selection(Selection::caret(at));
    for (auto _ : state) {
        auto result = doc.commit({ Change { "a", at, at } }, { Selection::caret(at + 1) }, EditKind::Insert);
        benchmark::DoNotOptimize(result);
        ++at;
    }
}
BENCHMARK(type_mid_text)->Arg(1 << 10)->Arg(1 << 20);

constexpr size_t BURST = 10'000;

void type_burst(Document& doc)
{
    size_t at = doc.len_chars() / 2;
    doc.set_selection(Selection::caret(at));
    for (size_t i = 0; i < BURST; ++i, ++at) {
        auto result = doc.commit({ Change { "a", at, at } }, { Selection::caret(at + 1) }, EditKind::Insert);
        benchmark::DoNotOptimize(result);
    }
}

// The 10,000 commits that make one joined undo entry.
void commit_burst(benchmark::State& state)
{
    std::string const text = sample_text(1 << 20);
    for (auto _ : state) {
        state.PauseTiming();
        Document doc(text, [] { return Instant { 0 }; });
        state.ResumeTiming();
        type_burst(doc);
    }
}
BENCHMARK(commit_burst)->Unit(benchmark::kMillisecond);

// Undo then redo of that entry.
void undo_redo_burst(benchmark::State& state)
{
    Document doc(sample_text(1 << 20), [] { return Instant { 0 }; });
    type_burst(doc);
    if (doc.undo_entries().size() != 1)
        state.SkipWithError("the burst did not join into one entry");
    for (auto _ : state) {
        benchmark::DoNotOptimize(doc.undo());
        benchmark::DoNotOptimize(doc.redo());
    }
}
BENCHMARK(undo_redo_burst)->Unit(benchmark::kMillisecond);

// Writing 1000 entries to JSON text, reading it back into a fresh document.
void history_json_round_trip(benchmark::State& state)
{
    Instant now { 0 };
    Document doc(sample_text(1 << 16), [&] { return now; });
    size_t at = 100;
    doc.set_selection(Selection::caret(at));
    for (size_t i = 0; i < 1000; ++i, ++at) {
        now += std::chrono::seconds(1);
        auto result = doc.commit({ Change { "word", at, at + 1 } }, { Selection::caret(at + 4) }, EditKind::Insert);
        benchmark::DoNotOptimize(result);
        at += 3;
    }
    Document reopened(doc.text().to_string());
    size_t bytes = 0;
    for (auto _ : state) {
        std::string const text = doc.history().dump();
        bytes = text.size();
        nlohmann::json const value = nlohmann::json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(reopened.take_history(value));
    }
    state.counters["json_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(history_json_round_trip)->Unit(benchmark::kMillisecond);

// A key typed at the end of a 10 MB note with no alignment block, then the
// formatting bar's question of the caret's alignment, as each frame after an
// edit asks it. Goal: at most 200 us, far less than reading the lines above
// the caret again would take.
void alignment_after_a_key_at_the_end(benchmark::State& state)
{
    Document doc(sample_text(10 << 20), [] { return Instant { 0 }; });
    size_t at = doc.len_chars();
    doc.set_selection(Selection::caret(at));
    size_t const line = doc.text().len_lines() - 1;
    benchmark::DoNotOptimize(doc.alignment_around(line));
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] {
            auto result = doc.commit({ Change { "a", at, at } }, { Selection::caret(at + 1) }, EditKind::Insert);
            benchmark::DoNotOptimize(result);
            benchmark::DoNotOptimize(doc.alignment_around(line));
        });
        ++at;
    }
    state.counters["fastest_us"] = fastest.us();
    bench_goal::at_most(state, "a key at the end of a 10 MB note and its alignment", fastest.us(), 200.0, " us");
}
BENCHMARK(alignment_after_a_key_at_the_end)->Unit(benchmark::kMicrosecond);

} // namespace
