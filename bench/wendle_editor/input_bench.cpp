// A keystroke from event to laid-out, painted frame in a 10,000-line note,
// warm: the editor has focus, the note is parsed and the lines in view are
// laid out. Each iteration is one whole headless frame carrying one event, so
// the figure is what the user waits for after pressing a key. A character
// typed into a 10 MB book of prose and code is timed against the same in the
// 10,000-line note, frame by frame in turn. Goals, of the fastest frame: a
// key in the 10,000-line note at most 200 µs, in the book at most 400 µs.

#include <benchmark/benchmark.h>

#include "../goal.hpp"
#include "../wendle_core/prose.hpp"
#include "editor_frames.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "gui/headless.hpp"
#include "gui/ui.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/highlight/grammars.hpp"
#include "wendle_editor/highlight/highlighter.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

constexpr std::size_t LINES = 10'000;

std::string note_text()
{
    static char const* const SAMPLES[] = {
        "## Section heading",
        "Plain text of a paragraph with a few words that wraps onto a second row once it runs long enough to pass "
        "the column's width.",
        "Some **bold**, *italic*, `inline code`, ==highlight== and ~~struck~~ words.",
        "- [ ] A task to do with a [[Wiki link|alias]]",
        "- A bullet with a [link](https://example.com/path) in it",
        "> A quoted line with #tag and a <span style=\"color:red\">coloured</span> word.",
        "1. An ordered item",
        "",
    };
    std::string text;
    for (std::size_t i = 0; i < LINES; ++i) {
        std::string_view const sample = SAMPLES[i % std::size(SAMPLES)];
        text += sample;
        if (!sample.empty())
            text += " " + std::to_string(i);
        text += '\n';
    }
    return text;
}

struct Typing : wendle_bench::editor::Frames {
    explicit Typing(std::size_t caret_line, std::string text = note_text(),
        wendle_editor::highlight::Highlighter* colouring = nullptr)
        : Frames(std::move(text))
    {
        highlighter = colouring;
        // The click that gives the editor the keyboard also places the
        // caret, so the caret is put where it is wanted after it.
        focus_at({ 640, 300 });
        place(caret_line);
        reveal_caret();
    }

    void place(std::size_t line)
    {
        rope::Rope const& text = editor.document.text();
        std::size_t const at = text.line_end(std::min(line, text.len_lines() - 1));
        editor.document.set_selection(wendle_core::document::Selection::caret(at));
    }

    std::size_t caret_line() const
    {
        auto const& all = editor.document.selections();
        return editor.document.text().line_of(all[editor.document.primary()].head);
    }
};

/// The goals of a key's frame, in microseconds.
constexpr double IN_NOTE_US = 200.0;
constexpr double IN_BOOK_US = 400.0;

/// A key's frame against its goal.
void key_goal(benchmark::State& state, bench_goal::Fastest const& fastest, double goal = IN_NOTE_US)
{
    bench_goal::at_most(state, "the fastest frame of the key", fastest.us(), goal, " µs");
}

gui::Event key(gui::Key k)
{
    return gui::input::KeyEvent { k, true, false, {} };
}

/// Every this many characters the typed ones are taken back (untimed), so
/// the line keeps the length of a line being written rather than growing
/// with the number of iterations.
constexpr std::size_t TYPED_RUN = 64;

/// Takes back the last TYPED_RUN characters in one untimed frame.
void take_back_run(benchmark::State& state, Typing& t, std::size_t typed)
{
    if (typed % TYPED_RUN != 0)
        return;
    state.PauseTiming();
    t.frame(std::vector<gui::Event>(TYPED_RUN, key(gui::Key::Backspace)));
    state.ResumeTiming();
}

void BM_TypedCharacter(benchmark::State& state)
{
    Typing t(LINES / 2);
    std::uint64_t whole = 0;
    std::size_t typed = 0;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] { t.frame({ gui::input::TextEvent { "x" } }); });
        whole += t.editor.last_refresh.whole_parse ? 1 : 0;
        take_back_run(state, t, ++typed);
    }
    state.counters["edits"] = static_cast<double>(t.editor.document.edits());
    state.counters["whole_parses"] = static_cast<double>(whole);
    key_goal(state, fastest);
}
BENCHMARK(BM_TypedCharacter)->Unit(benchmark::kMicrosecond);

/// The first line from halfway down `text` that starts with `start`.
std::size_t line_from_halfway(std::string const& text, std::string_view start)
{
    std::size_t const lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    std::size_t line = 0;
    std::size_t at = 0;
    for (; line < lines / 2; ++line)
        at = text.find('\n', at) + 1;
    for (; at < text.size(); ++line, at = text.find('\n', at) + 1) {
        if (text.compare(at, start.size(), start) == 0)
            return line;
    }
    return lines / 2;
}

/// A character typed at the end of a line halfway down a 10 MB book, a
/// paragraph's (0) or a code listing's (1; 2 with the grammars colouring the
/// listings and diagrams drawn, as the window has them), each frame followed by one typed in
/// the 10,000-line note; "vs_10k_lines" is the book's time over the note's.
void BM_TypedCharacterInBook(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    std::string book = wendle_bench::prose::book(10 * 1024 * 1024);
    std::size_t const lines = static_cast<std::size_t>(std::count(book.begin(), book.end(), '\n'));
    // A paragraph's line starts with a capital; a listing's with its indent.
    std::size_t const line = line_from_halfway(book, state.range(0) == 0 ? "The " : "    let ");
    std::optional<wendle_editor::highlight::Highlighter> colouring;
    if (state.range(0) == 2) {
        auto made = wendle_editor::highlight::Highlighter::create(
            std::make_shared<gui::RepaintSignal>(), wendle_editor::highlight::grammar_highlighting());
        if (!made) {
            state.SkipWithError("the grammars don't load");
            return;
        }
        colouring.emplace(std::move(*made));
    }
    // As in the window, diagram listings are drawn too.
    wendle_ui::diagrams::Diagrams drawn;
    drawn.register_renderer(std::make_shared<wendle_ui::diagrams::Mermaid>());
    Typing t(line, std::move(book), colouring ? &*colouring : nullptr);
    if (colouring)
        t.diagrams = &drawn;
    Typing reference(LINES / 2);
    Clock::duration in_book {};
    Clock::duration in_note {};
    std::size_t typed = 0;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        auto const start = Clock::now();
        t.frame({ gui::input::TextEvent { "x" } });
        Clock::duration const took = Clock::now() - start;
        in_book += took;
        fastest.add(std::chrono::duration<double>(took).count());
        state.PauseTiming();
        auto const before = Clock::now();
        reference.frame({ gui::input::TextEvent { "x" } });
        in_note += Clock::now() - before;
        state.ResumeTiming();
        if (++typed % TYPED_RUN == 0) {
            take_back_run(state, t, typed);
            take_back_run(state, reference, typed);
        }
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["vs_10k_lines"]
        = std::chrono::duration<double>(in_book).count() / std::chrono::duration<double>(in_note).count();
    key_goal(state, fastest, IN_BOOK_US);
}
BENCHMARK(BM_TypedCharacterInBook)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

/// Typing then deleting, so the line stays the same length over the run.
void BM_Backspace(benchmark::State& state)
{
    Typing t(LINES / 2);
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        state.PauseTiming();
        t.frame({ gui::input::TextEvent { "x" } });
        state.ResumeTiming();
        fastest.time([&] { t.frame({ key(gui::Key::Backspace) }); });
    }
    key_goal(state, fastest);
}
BENCHMARK(BM_Backspace)->Unit(benchmark::kMicrosecond);

/// Backspace at the start of a paragraph's line joins it to the line above:
/// a line fewer, so every line below moves. Each join is taken back
/// (untimed) before the next.
void BM_BackspaceAtLineStart(benchmark::State& state)
{
    Typing t(LINES / 2);
    // The paragraph line of the sample ("Plain text ..."), one below an
    // other paragraph's line.
    std::size_t const line = LINES / 2 - LINES / 2 % 8 + 9;
    rope::Rope const& text = t.editor.document.text();
    std::uint64_t whole = 0;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        state.PauseTiming();
        t.editor.document.set_selection(wendle_core::document::Selection::caret(text.line_start(line)));
        t.frame({});
        state.ResumeTiming();
        fastest.time([&] { t.frame({ key(gui::Key::Backspace) }); });
        whole += t.editor.last_refresh.whole_parse ? 1 : 0;
        state.PauseTiming();
        (void)t.editor.document.undo();
        t.frame({});
        state.ResumeTiming();
    }
    state.counters["whole_parses"] = static_cast<double>(whole);
    key_goal(state, fastest);
}
BENCHMARK(BM_BackspaceAtLineStart)->Unit(benchmark::kMicrosecond);

/// Enter on a list item: the smart newline reads the markdown around the
/// caret. Each one is taken back before the next, so that every Enter
/// continues the same item (a second one would end the list).
void BM_Enter(benchmark::State& state)
{
    Typing t(LINES / 2 + 3);
    std::uint64_t whole = 0;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] { t.frame({ key(gui::Key::Enter) }); });
        whole += t.editor.last_refresh.whole_parse ? 1 : 0;
        state.PauseTiming();
        (void)t.editor.document.undo();
        t.frame({});
        state.ResumeTiming();
    }
    state.counters["whole_parses"] = static_cast<double>(whole);
    key_goal(state, fastest);
}
BENCHMARK(BM_Enter)->Unit(benchmark::kMicrosecond);

void BM_Down(benchmark::State& state)
{
    Typing t(0);
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        if (t.caret_line() + 2 >= LINES)
            t.place(0);
        fastest.time([&] { t.frame({ key(gui::Key::ArrowDown) }); });
    }
    key_goal(state, fastest);
}
BENCHMARK(BM_Down)->Unit(benchmark::kMicrosecond);

void BM_PageDown(benchmark::State& state)
{
    Typing t(0);
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        if (t.caret_line() + 60 >= LINES)
            t.place(0);
        fastest.time([&] { t.frame({ key(gui::Key::PageDown) }); });
    }
    key_goal(state, fastest);
}
BENCHMARK(BM_PageDown)->Unit(benchmark::kMicrosecond);

/// The frame with no event, for comparison: what a keystroke adds is the
/// difference.
void BM_IdleFrameAtTheCaret(benchmark::State& state)
{
    Typing t(LINES / 2);
    for (auto _ : state)
        t.frame({});
}
BENCHMARK(BM_IdleFrameAtTheCaret)->Unit(benchmark::kMicrosecond);

} // namespace
