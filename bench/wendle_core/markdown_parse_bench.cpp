// The whole-note parse against the bare parser's event iteration over the
// same text, with and without a column block, at 1 MB and 2 MB.
#include "wendle_core/markdown/parse.hpp"
#include "wendle_core/markdown/parse_adapter.hpp"

#include "commonmark/parser.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using namespace wendle_core::markdown;

// Whole sections are appended until the size is reached, so the text runs past it by up to about a
// section. That is why the benchmarks report text.size() as bytes processed and not the size they
// asked for.
std::string mixed_note(size_t size, bool with_columns)
{
    // The closing blank line lets the next heading or the column block start outside any
    // paragraph. Repeating the section also repeats the definitions of [ref] and [^1].
    static char const* const section
        = "# Heading with a #tag\n"
          "\n"
          "Paragraph with **strong**, *emphasis*, `code`, a [link](other.md) and [[Wiki Note|wiki]],\n"
          "an address https://example.org/path, ==highlight==, $x^2$ and an &amp; entity.\n"
          "\n"
          "- item one #project/alpha\n"
          "- [x] done task\n"
          "  1. nested item with <span style=\"color:red\">red</span> text\n"
          "\n"
          "> [!tip]+ A callout\n"
          "> with a second line and a [ref] link\n"
          "\n"
          "| a | b | c |\n"
          "|---|:-:|--:|\n"
          "| 1 | **2** | #t |\n"
          "\n"
          "```rust\n"
          "fn main() { println!(\"hi\"); }\n"
          "```\n"
          "\n"
          "$$\n"
          "a + b = c\n"
          "$$\n"
          "\n"
          "Text with a footnote[^1] and %%a comment%%.\n"
          "\n"
          "[ref]: https://example.com \"title\"\n"
          "[^1]: The footnote.\n"
          "\n";
    std::string text;
    size_t half = size / 2;
    // Starting out true keeps the block out altogether. Otherwise it is written once, after the
    // first section that brings the text to half the size: at 1 MB, 524,288 bytes or more, with
    // ordinary sections before and after it.
    bool columns_written = !with_columns;
    while (text.size() < size) {
        text += section;
        if (!columns_written && text.size() >= half) {
            text += "::: columns\n::: column 40%\n";
            // No blank line separates these 200 lines, so they make one long paragraph, where the
            // second column is 200 list items.
            for (int i = 0; i < 200; ++i)
                text += "Column text with a [ref] and **bold** #tag.\n";
            text += ":::\n::: column\n";
            for (int i = 0; i < 200; ++i)
                text += "- item in the second column &amp; more\n";
            text += ":::\n:::\n\n";
            columns_written = true;
        }
    }
    return text;
}

double bare_seconds(std::string const& text)
{
    commonmark::Parser parser(parse::note_options(true));
    auto run = [&] {
        // Summing the ranges reads every event, and DoNotOptimize keeps the sum alive, so the
        // compiler can't drop the iteration.
        uint64_t sum = 0;
        for (commonmark::Event const& e : parser.parse(text).events)
            sum += e.range.end - e.range.start;
        benchmark::DoNotOptimize(sum);
    };
    // One untimed pass first, so that cold caches don't weigh on the mean of the five timed ones.
    run();
    auto start = std::chrono::steady_clock::now();
    int const rounds = 5;
    for (int i = 0; i < rounds; ++i)
        run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_BareParser(benchmark::State& state)
{
    // The argument is in MB: 2 << 20 is 2,097,152 bytes. Building the text and the parser before
    // the loop keeps both out of the timing.
    std::string text = mixed_note(static_cast<size_t>(state.range(0)) << 20, false);
    commonmark::Parser parser(parse::note_options(true));
    for (auto _ : state) {
        uint64_t sum = 0;
        for (commonmark::Event const& e : parser.parse(text).events)
            sum += e.range.end - e.range.start;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BareParser)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// `times_bare` is the parse's time over the bare parser's on the same text.
void parse_with_bench(benchmark::State& state, bool with_columns)
{
    std::string text = mixed_note(static_cast<size_t>(state.range(0)) << 20, with_columns);
    syntax::SyntaxRegistry registry;
    double seconds = 0;
    for (auto _ : state) {
        // The counter needs its own clock around the parse alone. It is read before `lines` is
        // freed, while the benchmark's own time includes that freeing.
        auto start = std::chrono::steady_clock::now();
        auto lines = parse::parse_with(text, registry);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    // Ten iterations taking 0.3 s in total give a mean of 0.03 s; against 0.01 s for the bare
    // parser the counter shows 3. The bare parser runs after the loop, so it adds nothing to the
    // benchmark's time.
    state.counters["times_bare"] = seconds / static_cast<double>(state.iterations()) / bare_seconds(text);
}

void BM_ParseWith(benchmark::State& state)
{
    parse_with_bench(state, false);
}
BENCHMARK(BM_ParseWith)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ParseWithColumns(benchmark::State& state)
{
    parse_with_bench(state, true);
}
BENCHMARK(BM_ParseWithColumns)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
