// Frames of a note that is one long line full of inline markup (emphasis,
// links and code spans taking turns), at 100 KB, 300 KB and 1 MB: a frame
// that changes nothing with the caret outside the line and inside it, and a
// frame that types a char in the line. None may grow faster than the line.

#include <benchmark/benchmark.h>

#include "editor_frames.hpp"

#include <string>
#include <utility>
#include <vector>

#include "gui/headless.hpp"
#include "gui/ui.hpp"
#include "rope/rope.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

std::string marked_line(std::size_t bytes)
{
    static char const* const PIECES[] = {
        "some *emphasis* here ",
        "a [link](https://example.com/a) there ",
        "and `code span` too ",
        "with **strong** words ",
    };
    std::string text = "# Long\n\n";
    for (std::size_t i = 0; text.size() < bytes; ++i)
        text += PIECES[i % std::size(PIECES)];
    text += '\n';
    return text;
}

struct Setup : wendle_bench::editor::Frames {
    /// Focused, with the caret on the heading or in the middle of the line.
    Setup(std::size_t bytes, bool caret_in_line)
        : Frames(marked_line(bytes))
    {
        focus_at({ 640, 60 });
        rope::Rope const& text = editor.document.text();
        std::size_t const line = text.line_start(2);
        editor.document.set_selection(
            wendle_core::document::Selection::caret(caret_in_line ? line + (text.line_end(2) - line) / 2 : 0));
        reveal_caret();
    }
};

enum Mode : std::int64_t { CARET_OUTSIDE, CARET_INSIDE, TYPING };

void BM_LongMarkedLine(benchmark::State& state)
{
    auto const mode = static_cast<Mode>(state.range(1));
    Setup s(static_cast<std::size_t>(state.range(0)) << 10, mode != CARET_OUTSIDE);
    for (auto _ : state) {
        if (mode == TYPING)
            s.frame({ gui::input::TextEvent { "x" } });
        else
            s.frame();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * 1024);
    state.SetLabel(mode == TYPING ? "typing in the line" : mode == CARET_INSIDE ? "caret in the line" : "caret above");
}
BENCHMARK(BM_LongMarkedLine)
    ->ArgsProduct({ { 100, 300, 1024 }, { CARET_OUTSIDE, CARET_INSIDE, TYPING } })
    ->Unit(benchmark::kMillisecond);

} // namespace
