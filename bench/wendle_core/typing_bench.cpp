#include "wendle_core/document/color_markup.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/markdown/parse.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace wendle_core::document;

// A note of plain paragraphs, list items and coloured words, ending in a
// list line that holds a coloured span.
std::string sample_note(size_t bytes)
{
    std::string const red = color_open_tag("red");
    std::string const block = "Some words of a note, with \u00e9 and \u20ac in them.\n"
                              "- an item with "
        + red + "coloured" + std::string(COLOR_CLOSE_TAG) + " words\n1. a numbered item\n\n";
    std::string text;
    while (text.size() < bytes)
        text += block;
    text += "- last line " + red + "coloured span" + std::string(COLOR_CLOSE_TAG) + " here";
    return text;
}

Document open_note(size_t bytes)
{
    return Document(sample_note(bytes), [] { return Instant { 0 }; });
}

// One char typed in the middle of a line in the middle of the note; the clock
// stands still, so the commits join as a burst of typing does.
void type_char_mid_line(benchmark::State& state)
{
    Document doc = open_note(static_cast<size_t>(state.range(0)));
    size_t const line = doc.text().len_lines() / 2;
    doc.set_selection(Selection::caret(doc.text().line_start(line) + 5));
    size_t typed = 0;
    for (auto _ : state) {
        doc.insert("a");
        // The burst is one joined undo step; taking it back now and then
        // keeps the note at its size.
        if (++typed % 256 == 0) {
            state.PauseTiming();
            doc.undo();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(type_char_mid_line)->Arg(1 << 10)->Arg(1 << 20);

// Backspace inside the coloured span on the note's last line, the char typed
// back in between so the span never empties.
void backspace_in_last_line_span(benchmark::State& state)
{
    Document doc = open_note(static_cast<size_t>(state.range(0)));
    size_t const last = doc.text().len_lines() - 1;
    std::string const line = doc.text().line_text(last);
    // Between "colo" and "ured" inside the span.
    size_t const inside = doc.text().line_start(last) + rope::chars_in(line.substr(0, line.rfind("coloured") + 4));
    doc.set_selection(Selection::caret(inside));
    for (auto _ : state) {
        doc.delete_backward(MotionUnit::Grapheme);
        state.PauseTiming();
        doc.insert("o");
        state.ResumeTiming();
    }
    if (doc.text().line_text(last) != line)
        state.SkipWithError("the last line changed");
}
BENCHMARK(backspace_in_last_line_span)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// Smart Enter at the end of the last list line (the parse runs afresh, since
// every edit changes the text); the undo in between is not timed.
void smart_enter_on_list_line(benchmark::State& state)
{
    Document doc = open_note(static_cast<size_t>(state.range(0)));
    doc.set_selection(Selection::caret(doc.len_chars()));
    for (auto _ : state) {
        doc.newline(Smart::Yes);
        state.PauseTiming();
        doc.undo();
        state.ResumeTiming();
    }
}
BENCHMARK(smart_enter_on_list_line)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The parse that smart Enter cannot avoid, for comparison.
void parse_whole_note(benchmark::State& state)
{
    std::string const text = sample_note(static_cast<size_t>(state.range(0)));
    wendle_core::markdown::syntax::SyntaxRegistry const registry;
    for (auto _ : state)
        benchmark::DoNotOptimize(wendle_core::markdown::parse::parse_with(text, registry));
}
BENCHMARK(parse_whole_note)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace
