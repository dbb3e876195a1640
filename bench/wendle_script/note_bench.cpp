// What scripts ask a note for, on a note of 1 MB.
// - `headings` and `links` parse the whole note each call: each takes no
//   more than 1.5 times `parse_with` of the same text (BM_NoteParseWith).
// - `words` counts at least 200 MB/s.
#include "../goal.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_script/note.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

namespace note = wendle_script::note;

// Headings, paragraphs with wiki, web and note links, tasks, a quote and
// code, as a long note holds them.
std::string long_note(std::size_t bytes)
{
    std::string out = "---\ntitle: A long note\ntags: [one, two]\n---\n";
    for (int i = 0; out.size() < bytes; ++i) {
        std::string const n = std::to_string(i);
        out += "## Section " + n + " ##\n\n";
        out += "Some text about [[Topic " + n + "]] and [a page](https://example.org/" + n
            + ") with **bold** words, a #tag" + n + " and [another](Notes/Other " + n + ".md).\n";
        out += "- [ ] a task to do " + n + "\n- [x] one done\n";
        out += "> A quote that runs on\u00a0for a while, with `code` in it.\n\n";
        out += "```\nlet x = " + n + ";\n```\n\n";
    }
    out.resize(bytes);
    return out;
}

std::string const& text()
{
    static std::string const made = long_note(1'000'000);
    return made;
}

/// The whole parse's fastest round, for the goals of `headings` and `links`.
double parse_with_seconds = 0.0;

/// `headings` or `links` at most 1.5 times the whole parse, when it ran.
void against_parse(benchmark::State& state, char const* what, bench_goal::Fastest const& fastest)
{
    if (parse_with_seconds <= 0.0)
        return;
    state.counters["x_parse"] = fastest.seconds() / parse_with_seconds;
    bench_goal::at_most(
        state, std::string(what) + " against parse_with:", fastest.seconds() / parse_with_seconds, 1.5, "x");
}

void BM_NoteParseWith(benchmark::State& state)
{
    wendle_core::markdown::syntax::SyntaxRegistry const registry;
    bench_goal::Fastest fastest;
    for (auto _ : state)
        fastest.time([&] { benchmark::DoNotOptimize(wendle_core::markdown::parse::parse_with(text(), registry)); });
    parse_with_seconds = fastest.seconds();
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text().size()));
}
BENCHMARK(BM_NoteParseWith)->Unit(benchmark::kMillisecond);

void BM_NoteHeadings(benchmark::State& state)
{
    bench_goal::Fastest fastest;
    for (auto _ : state)
        fastest.time([&] { benchmark::DoNotOptimize(note::headings(text())); });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text().size()));
    against_parse(state, "headings", fastest);
}
BENCHMARK(BM_NoteHeadings)->Unit(benchmark::kMillisecond);

void BM_NoteLinks(benchmark::State& state)
{
    bench_goal::Fastest fastest;
    for (auto _ : state)
        fastest.time([&] { benchmark::DoNotOptimize(note::links(text())); });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text().size()));
    against_parse(state, "links", fastest);
}
BENCHMARK(BM_NoteLinks)->Unit(benchmark::kMillisecond);

void BM_NoteWords(benchmark::State& state)
{
    bench_goal::Fastest fastest;
    for (auto _ : state)
        fastest.time([&] { benchmark::DoNotOptimize(note::words(text())); });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text().size()));
    bench_goal::at_least(
        state, "words counts", static_cast<double>(text().size()) / 1e6 / fastest.seconds(), 200.0, " MB/s");
}
BENCHMARK(BM_NoteWords)->Unit(benchmark::kMillisecond);

void BM_NoteTasks(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(note::tasks(text()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text().size()));
}
BENCHMARK(BM_NoteTasks)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
