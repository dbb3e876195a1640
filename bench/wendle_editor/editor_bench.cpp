// Whole editor frames on a headless 1280x800 screen: an idle frame of a short
// and of a long note (it must not grow with the note, nor allocate), and a
// frame that scrolls a whole new screen into view each time, and a frame of a
// drag-selection scrolling the note past the view's bottom.

#include <benchmark/benchmark.h>

#include "editor_frames.hpp"

#include <string>
#include <vector>

#include "gui/headless.hpp"
#include "gui/ui.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_perf/heap.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

std::string note_text(std::size_t lines)
{
    static char const* const SAMPLES[] = {
        "## Section heading",
        "Plain text of a paragraph with a few words that wraps onto a second row once it runs long enough to pass "
        "the column's width.",
        "Some **bold**, *italic*, `inline code`, ==highlight== and ~~struck~~ words.",
        "- [ ] A task to do with a [[Wiki link|alias]]",
        "- A bullet with a [link](https://example.com/path) in it",
        "> [!note] A callout title",
        "> A quoted line with #tag and a footnote[^1].",
        "1. An ordered item",
        "",
    };
    // Each line ends in its number, so no two lines share a laid-out text.
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        std::string_view const sample = SAMPLES[i % std::size(SAMPLES)];
        text += sample;
        if (!sample.empty())
            text += " " + std::to_string(i);
        text += '\n';
    }
    return text;
}

// Its frames count what the editor allocates, so they are its own.
struct Setup : wendle_bench::editor::Frames {
    explicit Setup(std::size_t lines)
        : Frames(note_text(lines))
    {
        editor.document.set_selection(wendle_core::document::Selection::caret(0));
    }

    /// One frame; gives the allocations the editor's `show` made in it.
    std::uint64_t frame(std::vector<gui::Event> events = {})
    {
        std::uint64_t made = 0;
        gui::RawInput raw;
        raw.events = std::move(events);
        raw.time = time += 1.0 / 60.0;
        headless.run(std::move(raw), [&](gui::Context& ctx) {
            gui::Rect const rect = ctx.screen_rect();
            gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, rect);
            wendle_editor::EditorEnv const env { .theme = theme, .fonts = fonts, .images = images };
            std::uint64_t const before = wendle_perf::ALLOCATED.count;
            benchmark::DoNotOptimize(editor.show(ui, rect, env));
            made += wendle_perf::ALLOCATED.count - before;
        });
        return made;
    }
};

void BM_IdleFrame(benchmark::State& state)
{
    Setup s(static_cast<std::size_t>(state.range(0)));
    s.editor.top_line = static_cast<std::size_t>(state.range(0)) / 2;
    for (int i = 0; i < 3; ++i)
        s.frame();
    std::uint64_t allocations = 0;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        allocations += s.frame();
        ++frames;
    }
    state.counters["show_allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_IdleFrame)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_NewScreenPerFrame(benchmark::State& state)
{
    Setup s(10000);
    s.frame();
    std::size_t top = 0;
    for (auto _ : state) {
        // A screen holds about 30 lines of this note: jump past all of them.
        top = (top + 60) % 9000;
        s.editor.top_line = top;
        s.editor.top_offset = 0.0f;
        s.frame();
    }
}
BENCHMARK(BM_NewScreenPerFrame)->Unit(benchmark::kMillisecond);

// A drag-selection held 100 points below the view: every frame scrolls the
// note 30 points and moves the selection's head with it.
void BM_DragAutoScrollFrame(benchmark::State& state)
{
    Setup s(10000);
    s.frame();
    gui::Pos2 const start { 640.0f, 120.0f };
    s.frame({ gui::input::PointerMovedEvent { start },
        gui::input::PointerButtonEvent { start, gui::PointerButton::Primary, true, {} } });
    s.frame({ gui::input::PointerMovedEvent { { 640.0f, 900.0f } } });
    for (auto _ : state) {
        if (s.editor.top_line > 9000) {
            state.PauseTiming();
            s.editor.top_line = 0;
            s.editor.top_offset = 0.0f;
            state.ResumeTiming();
        }
        s.frame();
    }
    if (!s.editor.drag)
        state.SkipWithError("the drag ended");
}
BENCHMARK(BM_DragAutoScrollFrame)->Unit(benchmark::kMicrosecond);

} // namespace
