// Painting the view of a 10,000-line note with a whole-note selection
// against without one (the selection must cost what the view holds, not what
// the note holds), as whole frames and as the painting alone; and find
// matches painted from a list of 10 and of 10,000 with the same ten in view
// (the first in view is found by binary search, so both cost about the same).

#include <benchmark/benchmark.h>

#include "editor_frames.hpp"

#include <string>
#include <utility>
#include <vector>

#include "gui/headless.hpp"
#include "gui/ui.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/marks.hpp"
#include "wendle_editor/paint.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

constexpr std::size_t LINES = 10000;

std::string note_text()
{
    static char const* const SAMPLES[] = {
        "## Section heading",
        "Plain text of a paragraph with a few words that wraps onto a second row once it runs long enough to pass "
        "the column's width.",
        "Some **bold**, *italic*, `inline code` and ~~struck~~ words.",
        "- [ ] A task to do with a [[Wiki link|alias]]",
        "> [!note] A callout title",
        "> A quoted line with #tag in it.",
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

struct Setup : wendle_bench::editor::Frames {
    Setup()
        : Frames(note_text())
    {
        editor.document.set_selection(wendle_core::document::Selection::caret(0));
        editor.top_line = LINES / 2;
    }
};

void BM_ViewWithSelection(benchmark::State& state)
{
    Setup s;
    if (state.range(0) != 0)
        s.editor.document.set_selection(
            wendle_core::document::Selection::range(0, s.editor.document.text().len_chars()));
    for (int i = 0; i < 3; ++i)
        s.frame();
    for (auto _ : state)
        s.frame();
    state.SetLabel(state.range(0) != 0 ? "whole-note selection" : "no selection");
}
BENCHMARK(BM_ViewWithSelection)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

/// The painting alone, without the frame around it: the lines in view and
/// their backgrounds, with the selection's boxes under them or not.
void BM_PaintViewWithSelection(benchmark::State& state)
{
    Setup s;
    s.frame();
    rope::Rope const& text = s.editor.document.text();
    std::vector<wendle_editor::LineBounds> bounds;
    wendle_editor::bounds_of(text, s.editor.visible, bounds);
    bool const selected = state.range(0) != 0;
    gui::Context& ctx = s.headless.ctx();
    float const left = 270.0f;
    float const width = 740.0f;
    for (auto _ : state) {
        gui::Painter painter = ctx.layer_painter(gui::LayerId::background());
        s.editor.paint_blocks(painter, s.editor.visible, s.theme, left, width, 0.0f);
        if (selected)
            wendle_editor::paint_range(
                painter, s.editor.visible, bounds, left, width, 0, text.len_chars(), s.theme.selection);
        for (wendle_editor::layout::Visible const& v : s.editor.visible)
            wendle_editor::paint_line(
                painter, v.layout, s.theme, std::nullopt, left + v.layout.indent, v.y + v.layout.top);
        // The shapes pile up in the layer; a frame now and then clears them.
        if (state.iterations() % 64 == 0) {
            state.PauseTiming();
            s.frame();
            state.ResumeTiming();
        }
    }
    state.SetLabel(selected ? "whole-note selection" : "no selection");
}
BENCHMARK(BM_PaintViewWithSelection)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FindMatches(benchmark::State& state)
{
    Setup s;
    s.frame();
    rope::Rope const& text = s.editor.document.text();
    // Ten matches on lines in view either way; the larger list adds one a
    // line everywhere else, so only finding the first one in view differs.
    auto const count = static_cast<std::size_t>(state.range(0));
    std::size_t const first = s.editor.visible.front().line;
    std::size_t const last = s.editor.visible.back().line;
    std::vector<std::pair<std::size_t, std::size_t>> matches;
    for (std::size_t line = 0; line < LINES && matches.size() < count; ++line) {
        bool const first_ten = line >= first && line < first + 10;
        bool const elsewhere = line < first || line > last;
        if (!first_ten && !(elsewhere && count > 10))
            continue;
        std::size_t const start = text.line_start(line);
        matches.emplace_back(start, std::min(start + 2, text.line_end(line) + 1));
    }
    std::vector<wendle_editor::LineBounds> bounds;
    wendle_editor::bounds_of(text, s.editor.visible, bounds);
    gui::Context& ctx = s.headless.ctx();
    for (auto _ : state) {
        gui::Painter painter = ctx.layer_painter(gui::LayerId::background());
        wendle_editor::paint_sorted_ranges(
            painter, s.editor.visible, bounds, 100.0f, 740.0f, matches, 0, s.theme.highlight_bg, s.theme.accent_soft);
        // The shapes pile up in the layer; a frame now and then clears them.
        if (state.iterations() % 256 == 0) {
            state.PauseTiming();
            s.frame();
            state.ResumeTiming();
        }
    }
    state.counters["matches"] = static_cast<double>(matches.size());
}
BENCHMARK(BM_FindMatches)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
