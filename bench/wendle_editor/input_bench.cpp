// A keystroke from event to laid-out, painted frame in a 10,000-line note,
// warm: the editor has focus, the note is parsed and the lines in view are
// laid out. Each iteration is one whole headless frame carrying one event, so
// the figure is what the user waits for after pressing a key.

#include <benchmark/benchmark.h>

#include "editor_frames.hpp"

#include <string>

#include "gui/headless.hpp"
#include "gui/ui.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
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
    explicit Typing(std::size_t caret_line)
        : Frames(note_text())
    {
        place(caret_line);
        focus_at({ 640, 300 });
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

gui::Event key(gui::Key k)
{
    return gui::input::KeyEvent { k, true, false, {} };
}

void BM_TypedCharacter(benchmark::State& state)
{
    Typing t(LINES / 2);
    std::uint64_t whole = 0;
    for (auto _ : state) {
        t.frame({ gui::input::TextEvent { "x" } });
        whole += t.editor.last_refresh.whole_parse ? 1 : 0;
    }
    state.counters["edits"] = static_cast<double>(t.editor.document.edits());
    state.counters["whole_parses"] = static_cast<double>(whole);
}
BENCHMARK(BM_TypedCharacter)->Unit(benchmark::kMicrosecond);

/// Typing then deleting, so the line stays the same length over the run.
void BM_Backspace(benchmark::State& state)
{
    Typing t(LINES / 2);
    for (auto _ : state) {
        state.PauseTiming();
        t.frame({ gui::input::TextEvent { "x" } });
        state.ResumeTiming();
        t.frame({ key(gui::Key::Backspace) });
    }
}
BENCHMARK(BM_Backspace)->Unit(benchmark::kMicrosecond);

/// Enter on a list item: the smart newline reads the markdown around the
/// caret. Each one is taken back before the next, so that every Enter
/// continues the same item (a second one would end the list).
void BM_Enter(benchmark::State& state)
{
    Typing t(LINES / 2 + 3);
    std::uint64_t whole = 0;
    for (auto _ : state) {
        t.frame({ key(gui::Key::Enter) });
        whole += t.editor.last_refresh.whole_parse ? 1 : 0;
        state.PauseTiming();
        (void)t.editor.document.undo();
        t.frame({});
        state.ResumeTiming();
    }
    state.counters["whole_parses"] = static_cast<double>(whole);
}
BENCHMARK(BM_Enter)->Unit(benchmark::kMicrosecond);

void BM_Down(benchmark::State& state)
{
    Typing t(0);
    for (auto _ : state) {
        if (t.caret_line() + 2 >= LINES)
            t.place(0);
        t.frame({ key(gui::Key::ArrowDown) });
    }
}
BENCHMARK(BM_Down)->Unit(benchmark::kMicrosecond);

void BM_PageDown(benchmark::State& state)
{
    Typing t(0);
    for (auto _ : state) {
        if (t.caret_line() + 60 >= LINES)
            t.place(0);
        t.frame({ key(gui::Key::PageDown) });
    }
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
