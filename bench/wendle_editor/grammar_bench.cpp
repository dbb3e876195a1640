// Colouring with the grammars on the highlighting thread: the path from a
// keystroke in a 40-line Rust block to its new colours, the throughput of
// 100 KB texts, and a language's second job, which must compile no query.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>

#include "wendle_editor/highlight/blocks.hpp"
#include "wendle_editor/highlight/grammars.hpp"
#include "wendle_editor/highlight/highlighter.hpp"

namespace {

namespace hl = wendle_editor::highlight;

// Cycles through four kinds of line that together make one whole function: a doc comment, the
// signature, a sum, and a tail whose last brace closes the body. A multiple of four leaves no
// brace open, so 40 lines give ten complete functions. The result has no newline at its end.
std::string rust_block(int lines)
{
    std::string text;
    // The size test forces one line even when `lines` is zero or negative, so the `pop_back` below
    // never meets an empty string.
    for (int i = 0; text.size() < 1 || i < lines; ++i) {
        switch (i % 4) {
        case 0:
            text += "/// Adds the weights of row " + std::to_string(i) + ".\n";
            break;
        case 1:
            text += "pub fn weigh_" + std::to_string(i) + "(rows: &[Row], limit: u64) -> Option<u64> {\n";
            break;
        case 2:
            text += "    let total: u64 = rows.iter().map(|r| r.weight * 2).sum(); // \"sum\" " + std::to_string(i)
                + "\n";
            break;
        default:
            text += "    if total > limit { None } else { Some(total + 0x1f) } }\n";
            break;
        }
    }
    text.pop_back();
    return text;
}

// Appends whole copies of `unit` until there are at least `bytes` bytes, so the result may run
// over by less than one unit. `unit` must not be empty unless `bytes` is 0, or the loop would
// never end.
std::string sized(std::string_view unit, size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += unit;
    return text;
}

// Braces balance and the last line ends in a newline, so copies can be joined end to end without
// one running into the next.
constexpr std::string_view CPP_UNIT = "// A small cache of measured rows.\n"
                                      "template <typename T> class Cache {\n"
                                      "public:\n"
                                      "    explicit Cache(std::size_t limit) : m_limit(limit) { }\n"
                                      "    T const* find(std::string const& key) const {\n"
                                      "        auto it = m_items.find(key);\n"
                                      "        return it == m_items.end() ? nullptr : &it->second; // \"miss\"\n"
                                      "    }\n"
                                      "private:\n"
                                      "    std::map<std::string, T> m_items;\n"
                                      "    std::size_t m_limit = 64;\n"
                                      "};\n";

// Complete in itself like the C++ unit, so it repeats the same way. Its last line puts an
// interpolation inside a template string.
constexpr std::string_view TS_UNIT = "// Rows of a table and their widths.\n"
                                     "interface Row { name: string; width: number }\n"
                                     "export function widest(rows: Row[], min = 12): number {\n"
                                     "  let best = min;\n"
                                     "  for (const row of rows) {\n"
                                     "    if (row.width > best && row.name !== \"skip\") best = row.width * 1.5;\n"
                                     "  }\n"
                                     "  return best;\n"
                                     "}\n"
                                     "const ROWS: Row[] = [{ name: `a${1}`, width: 3 }];\n";

// One typed character in a 40-line block: a new text and key, sent to the
// worker, coloured, and taken in by the polls of the frames that follow.
void keystroke_to_colour_rust40(benchmark::State& state)
{
    auto made = hl::Highlighter::create(std::make_shared<gui::RepaintSignal>(), hl::grammar_highlighting());
    // Only a reference into `made`, which therefore has to live as long as `h` is used.
    hl::Highlighter& h = *made;
    std::string base = rust_block(40);
    // The first job of a language compiles its queries: not a keystroke's cost.
    {
        auto text = std::make_shared<std::string const>(base);
        uint64_t key = hl::key(hl::Lang::Rust, *text);
        h.get(key, hl::Lang::Rust, text);
        while (!h.ready(key))
            h.poll();
    }
    uint64_t typed = 0;
    for (auto _ : state) {
        std::string edited = base;
        // The running number goes in at the same place of a fresh copy of `base`, "0" in the first
        // iteration and "12" in the thirteenth, so no two texts are equal and none can be answered
        // from an earlier colouring. The copy and the key's computation are timed too.
        edited.insert(edited.size() / 2, std::to_string(typed++));
        auto text = std::make_shared<std::string const>(std::move(edited));
        uint64_t key = hl::key(hl::Lang::Rust, *text);
        h.get(key, hl::Lang::Rust, text);
        while (!h.ready(key)) {
            // Gives the processor up between polls, so that waiting here does not hold back the
            // worker that does the colouring.
            std::this_thread::yield();
            h.poll();
        }
        benchmark::DoNotOptimize(h.ready(key));
    }
    state.counters["lines"] = 40;
}
// Measured in wall-clock time because the colouring runs on another thread, whose work the default
// CPU time of this thread would leave out.
BENCHMARK(keystroke_to_colour_rust40)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Calls the grammars directly on the benchmark's own thread, so no queue, polling or key is part
// of the figure.
void colour_100kb(benchmark::State& state, hl::Lang lang, std::string text)
{
    hl::Grammars grammars;
    // An untimed first run, so that the compiling of the language's queries stays out of the
    // throughput.
    benchmark::DoNotOptimize(grammars.colour(lang, text));
    size_t spans = 0;
    for (auto _ : state) {
        auto coloured = grammars.colour(lang, text);
        if (!coloured) {
            state.SkipWithError("the text did not colour");
            // Leaves the timed loop at once, which also keeps `coloured` from being read below
            // when it holds no value.
            return;
        }
        spans = coloured->size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["spans"] = static_cast<double>(spans);
    state.counters["configurations built"] = static_cast<double>(grammars.builds());
}
// 2,400 lines are 600 functions and come to more than 100,000 bytes, so `substr` cuts to exactly
// that size, possibly in the middle of a line. The text is plain ASCII, so the cut cannot split a
// character.
BENCHMARK_CAPTURE(colour_100kb, rust, hl::Lang::Rust, rust_block(2400).substr(0, 100'000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(colour_100kb, cpp, hl::Lang::Cpp, sized(CPP_UNIT, 100'000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(colour_100kb, typescript, hl::Lang::TypeScript, sized(TS_UNIT, 100'000))
    ->Unit(benchmark::kMillisecond);

// The first job of a language (the queries compile) against every later one.
void first_job(benchmark::State& state)
{
    std::string text = rust_block(40);
    for (auto _ : state) {
        // Made anew in each iteration, so nothing compiled for the last one is left over. Making
        // and destroying the object is timed along with the job.
        hl::Grammars grammars;
        benchmark::DoNotOptimize(grammars.colour(hl::Lang::Rust, text));
    }
}
// A fixed count of five replaces the library's own choice, which would repeat this until enough
// time had passed.
BENCHMARK(first_job)->Unit(benchmark::kMillisecond)->Iterations(5);

// Colours the same text as `first_job` but keeps one `Grammars` throughout, so the gap between the
// two figures is what the first use of a language costs.
void second_job(benchmark::State& state)
{
    std::string text = rust_block(40);
    hl::Grammars grammars;
    benchmark::DoNotOptimize(grammars.colour(hl::Lang::Rust, text));
    for (auto _ : state)
        benchmark::DoNotOptimize(grammars.colour(hl::Lang::Rust, text));
    // Stays 1 however many jobs ran: no query compiled after the first.
    state.counters["configurations built"] = static_cast<double>(grammars.builds());
}
BENCHMARK(second_job)->Unit(benchmark::kMicrosecond);

} // namespace
