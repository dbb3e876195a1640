// The block refresh of a 10,000-line note: after a one-character edit in a
// paragraph (to be held against a whole parse of the note), and when nothing
// changed (which must allocate nothing); and a line break with 5,000 and
// 10,000 lines below it, whose cost must not grow with the spans below.

#include <benchmark/benchmark.h>

#include <span>
#include <string>

#include "wendle_core/document/document.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_perf/heap.hpp"

namespace {

constexpr std::size_t LINES = 10'000;

/// `lines` lines cycling through `samples`, each but the blank ones
/// numbered by its line.
std::string repeated(std::span<char const* const> samples, std::size_t lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        std::string_view const sample = samples[i % samples.size()];
        text += sample;
        if (!sample.empty())
            text += " " + std::to_string(i);
        text += '\n';
    }
    return text;
}

std::string note_text()
{
    static char const* const SAMPLES[] = {
        "## Section heading",
        "",
        "Plain text of a paragraph with a few words that wraps onto a second row once it runs long enough to pass "
        "the column's width.",
        "",
        "Some **bold**, *italic*, `inline code`, ==highlight== and ~~struck~~ words.",
        "- [ ] A task to do with a [[Wiki link|alias]]",
        "- A bullet with a [link](https://example.com/path) in it",
        "",
        "> [!note]- A callout title",
        "> A quoted line with #tag and a footnote[^1].",
        "",
        "1. An ordered item",
        "",
    };
    return repeated(SAMPLES, LINES);
}

/// A paragraph line near the middle of the note.
std::size_t paragraph_line(wendle_editor::Editor const& e)
{
    for (std::size_t line = LINES / 2;; ++line) {
        if (e.document.text().line_text(line).starts_with("Plain text"))
            return line;
    }
}

void BM_WholeParse(benchmark::State& state)
{
    std::string const text = note_text();
    wendle_core::markdown::syntax::SyntaxRegistry const registry;
    for (auto _ : state)
        benchmark::DoNotOptimize(wendle_core::markdown::parse::parse_with(text, registry));
}
BENCHMARK(BM_WholeParse)->Unit(benchmark::kMicrosecond);

void BM_RefreshAfterOneCharacter(benchmark::State& state)
{
    wendle_editor::Editor e(wendle_core::document::Document(note_text()), 1);
    e.refresh_blocks(nullptr);
    std::size_t const at = e.document.text().line_start(paragraph_line(e)) + 6;
    bool typed = false;
    std::uint64_t whole = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Typing then deleting keeps the note the same over the run.
        if (typed)
            (void)e.document.replace_range(at, at + 1, "");
        else
            (void)e.document.replace_range(at, at, "x");
        typed = !typed;
        state.ResumeTiming();
        e.refresh_blocks(nullptr);
        whole += e.last_refresh.whole_parse ? 1 : 0;
    }
    state.counters["whole_parses"] = static_cast<double>(whole);
}
BENCHMARK(BM_RefreshAfterOneCharacter)->Unit(benchmark::kMicrosecond);

/// Sections of a heading, paragraphs, list items and a quote, without
/// callouts (which are found from every line's record).
std::string sections(std::size_t lines)
{
    static char const* const SAMPLES[] = {
        "## Section heading",
        "Plain text of a paragraph with a few words that wraps onto a second row once it runs long enough to pass "
        "the column's width.",
        "Some **bold**, *italic*, `inline code`, ==highlight== and ~~struck~~ words.",
        "- [ ] A task to do with a [[Wiki link|alias]]",
        "- A bullet with a [link](https://example.com/path) in it",
        "> A quoted line with #tag.",
        "1. An ordered item",
        "",
    };
    return repeated(SAMPLES, lines);
}

/// Enter at the end of a paragraph's line and Backspace at the start of the
/// line it made, each refreshed, with 5,000 lines of sections above and the
/// argument's below: a key costs the same however many fold spans lie below.
void BM_LineBreakWithSpansBelow(benchmark::State& state)
{
    std::size_t const below = static_cast<std::size_t>(state.range(0));
    wendle_editor::Editor e(wendle_core::document::Document(sections(LINES / 2 + below)), 1);
    e.refresh_blocks(nullptr);
    std::size_t const at = e.document.text().line_end(paragraph_line(e));
    std::uint64_t whole = 0;
    for (auto _ : state) {
        (void)e.document.replace_range(at, at, "\n");
        e.refresh_blocks(nullptr);
        whole += e.last_refresh.whole_parse ? 1 : 0;
        (void)e.document.replace_range(at, at + 1, "");
        e.refresh_blocks(nullptr);
        whole += e.last_refresh.whole_parse ? 1 : 0;
    }
    state.counters["spans"] = static_cast<double>(e.folds.size());
    state.counters["per_key_us"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 2, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["whole_parses"] = static_cast<double>(whole);
}
BENCHMARK(BM_LineBreakWithSpansBelow)->Arg(5'000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void BM_UnchangedRefresh(benchmark::State& state)
{
    wendle_editor::Editor e(wendle_core::document::Document(note_text()), 1);
    e.refresh_blocks(nullptr);
    std::uint64_t const before = wendle_perf::ALLOCATED.count;
    for (auto _ : state)
        e.refresh_blocks(nullptr);
    std::uint64_t const made = wendle_perf::ALLOCATED.count - before;
    state.counters["allocations"] = static_cast<double>(made);
    if (made != 0)
        state.SkipWithError("an unchanged refresh allocated");
}
BENCHMARK(BM_UnchangedRefresh)->Unit(benchmark::kNanosecond);

} // namespace
