// A keystroke in a note of 300,000 very short lines (empty ones, and one word
// each), typed in the middle and at the end: one whole headless frame
// carrying the character, then the alignment the format bar asks for at the
// caret. A pass over every line by its number would cost lines times a leaf
// scan here, far more than the keystroke's own work.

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

constexpr std::size_t LINES = 300'000;

enum class Lines { Empty, OneWord };
enum class Where { Middle, End };

std::string note_text(Lines kind)
{
    std::string text;
    for (std::size_t i = 0; i < LINES; ++i) {
        if (kind == Lines::OneWord)
            text += "word";
        if (i + 1 < LINES)
            text += '\n';
    }
    return text;
}

struct Typing : wendle_bench::editor::Frames {
    Typing(Lines kind, Where where)
        : Frames(note_text(kind))
    {
        focus_at({ 640, 300 });
        rope::Rope const& text = editor.document.text();
        std::size_t const line = where == Where::Middle ? LINES / 2 : LINES - 1;
        editor.document.set_selection(wendle_core::document::Selection::caret(text.line_end(line)));
        reveal_caret();
    }
    std::size_t caret_line() const
    {
        auto const& all = editor.document.selections();
        return editor.document.text().line_of(all[editor.document.primary()].head);
    }
};

/// Each character is taken back unmeasured, so every keystroke meets the
/// same note.
void BM_KeystrokeManyLines(benchmark::State& state)
{
    Typing t(static_cast<Lines>(state.range(0)), static_cast<Where>(state.range(1)));
    std::uint64_t whole = 0;
    for (auto _ : state) {
        t.frame({ gui::input::TextEvent { "x" } });
        benchmark::DoNotOptimize(t.editor.document.alignment_around(t.caret_line()));
        whole += t.editor.last_refresh.whole_parse ? 1 : 0;
        state.PauseTiming();
        t.frame({ gui::input::KeyEvent { gui::Key::Backspace, true, false, {} } });
        state.ResumeTiming();
    }
    state.counters["whole_parses"] = static_cast<double>(whole);
}
BENCHMARK(BM_KeystrokeManyLines)
    ->ArgNames({ "one_word", "at_end" })
    ->Args({ 0, 0 })
    ->Args({ 0, 1 })
    ->Args({ 1, 0 })
    ->Args({ 1, 1 })
    ->Unit(benchmark::kMillisecond);

} // namespace
