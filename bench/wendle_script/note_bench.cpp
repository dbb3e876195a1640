// What scripts ask a note for, on a note of 1 MB.
// - `headings` and `links` parse the whole note each call: each takes no
//   more than 1.5 times `parse_with` of the same text (BM_NoteParseWith).
// - `words` counts at least 200 MB/s.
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

void BM_NoteParseWith(benchmark::State& state)
{
    wendle_core::markdown::syntax::SyntaxRegistry const registry;
    for (auto _ : state)
        benchmark::DoNotOptimize(wendle_core::markdown::parse::parse_with(text(), registry));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text().size()));
}
BENCHMARK(BM_NoteParseWith)->Unit(benchmark::kMillisecond);

void BM_NoteHeadings(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(note::headings(text()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text().size()));
}
BENCHMARK(BM_NoteHeadings)->Unit(benchmark::kMillisecond);

void BM_NoteLinks(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(note::links(text()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text().size()));
}
BENCHMARK(BM_NoteLinks)->Unit(benchmark::kMillisecond);

void BM_NoteWords(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(note::words(text()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text().size()));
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
