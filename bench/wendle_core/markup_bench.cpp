#include "wendle_core/document/document.hpp"
#include "wendle_core/marks.hpp"
#include "wendle_fs/fs.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

namespace {

using namespace wendle_core::document;

constexpr std::array<std::string_view, 5> TOOLBAR_MARKERS = { "**", "*", "~~", "==", "`" };

// A note of paragraphs with bold, italic, highlighted and code words, list
// items and headings.
std::string sample_note(size_t bytes)
{
    std::string const block = "Some **bold** words and *some* ==marked== ones, with `code` and \u00e9.\n"
                              "- an item with ~~struck~~ text\n"
                              "## A heading **here**\n\n";
    std::string text;
    while (text.size() < bytes)
        text += block;
    return text;
}

/// Ten lines selected in the middle of the note.
Document note_with_selection(size_t bytes)
{
    Document doc(sample_note(bytes), [] { return Instant { 0 }; });
    size_t const line = doc.text().len_lines() / 2;
    doc.set_selection(Selection::range(doc.text().line_start(line) + 2, doc.text().line_start(line + 9) + 4));
    return doc;
}

// What the toolbar asks every frame of an unchanged note: five markers,
// answered from the cache.
void is_wrapped_toolbar_frame(benchmark::State& state)
{
    Document doc = note_with_selection(static_cast<size_t>(state.range(0)));
    for (std::string_view marker : TOOLBAR_MARKERS)
        benchmark::DoNotOptimize(doc.is_wrapped(marker));
    for (auto _ : state) {
        for (std::string_view marker : TOOLBAR_MARKERS)
            benchmark::DoNotOptimize(doc.is_wrapped(marker));
    }
}
BENCHMARK(is_wrapped_toolbar_frame)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// The same five answers computed afresh (the note's parse stays cached).
void wrapped_now_toolbar_frame(benchmark::State& state)
{
    Document doc = note_with_selection(static_cast<size_t>(state.range(0)));
    (void)doc.parsed();
    for (auto _ : state) {
        for (std::string_view marker : TOOLBAR_MARKERS)
            benchmark::DoNotOptimize(doc.wrapped_now(marker));
    }
}
BENCHMARK(wrapped_now_toolbar_frame)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// Bold on, then off, over 100 selected list lines (two toggles an
// iteration; each parses the note afresh after the edit before it).
void toggle_wrap_list_lines(benchmark::State& state)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "- list item number " + std::to_string(i) + " with some words\n";
    Document doc(text, [] { return Instant { 0 }; });
    doc.select_all();
    for (auto _ : state) {
        doc.toggle_wrap("**");
        doc.toggle_wrap("**");
    }
    if (doc.text().to_string() != text)
        state.SkipWithError("bold on and off did not give the text back");
}
BENCHMARK(toggle_wrap_list_lines)->Unit(benchmark::kMillisecond);

// Marker runs of one long line of unclosed markers, at 1x, 4x and 16x.
void runs_unclosed_markers(benchmark::State& state)
{
    std::string line;
    for (int64_t i = 0; i < state.range(0); ++i)
        line += "*a ==b **c ~~d `e ";
    for (auto _ : state) {
        for (std::string_view marker : TOOLBAR_MARKERS)
            benchmark::DoNotOptimize(wendle_core::marks::runs(line, marker));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size() * TOOLBAR_MARKERS.size()));
}
BENCHMARK(runs_unclosed_markers)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

// One remote insertion at the start of a note under 1000 undo steps, each
// of which is carried over it.
void apply_remote_under_full_history(benchmark::State& state)
{
    Document doc(sample_note(1 << 16), [] { return Instant { 0 }; });
    for (size_t i = 0; i < UNDO_LIMIT_ENTRIES; ++i) {
        doc.set_selection(Selection::caret(doc.len_chars()));
        doc.paste("word ");
    }
    std::vector<wendle_fs::LiveEdit> const insertion = { { 0, 0, "x" } };
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.apply_remote(insertion));
    if (doc.undo_entries().size() != UNDO_LIMIT_ENTRIES)
        state.SkipWithError("the insertion dropped undo steps");
}
BENCHMARK(apply_remote_under_full_history)->Unit(benchmark::kMicrosecond);

} // namespace
