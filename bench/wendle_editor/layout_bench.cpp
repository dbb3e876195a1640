// Laying out the 50 lines in view of a 10,000-line note, as the editor does
// every frame: after a one-char edit on one of them (the other 49 come from
// the galley cache), and cold (every line new to the cache). Reports the
// allocations of laying out an unchanged line.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/texture_manager.hpp"
#include "rope/rope.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_editor/layout/layouter.hpp"
#include "wendle_perf/heap.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

namespace layout = wendle_editor::layout;
namespace md = wendle_core::markdown;

constexpr std::size_t LINES = 10000;
constexpr std::size_t IN_VIEW = 50;

std::string note_text()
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
    std::string text;
    for (std::size_t i = 0; i < LINES; ++i) {
        text += SAMPLES[i % std::size(SAMPLES)];
        text += '\n';
    }
    return text;
}

struct Setup {
    Setup()
        : text(note_text())
        , rope(text)
        , lines(md::parse::parse_with(text, syntaxes))
        , theme(wendle_ui::theme::Theme::dark())
    {
    }

    layout::Layouter layouter()
    {
        return layout::Layouter { .ctx = ctx, .theme = theme, .fonts = fonts, .images = images, .width = 640.0f };
    }

    void view(layout::Layouter const& lay, std::size_t first)
    {
        for (std::size_t line = first; line < first + IN_VIEW; ++line)
            benchmark::DoNotOptimize(lay.line_hiding(rope, lines, line, line != first + 3, {}));
    }

    /// The galleys not used since the last call are dropped, as at a frame's end.
    void end_frame() { ctx.fonts().end_frame(textures); }

    md::syntax::SyntaxRegistry syntaxes;
    std::string text;
    rope::Rope rope;
    std::vector<md::LineInfo> lines;
    gui::context::Context ctx;
    gui::TextureManager textures;
    wendle_ui::theme::Theme theme;
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::images::Images images;
};

void BM_ViewAfterOneCharEdit(benchmark::State& state)
{
    Setup s;
    layout::Layouter const lay = s.layouter();
    std::size_t const first = 4000;
    std::size_t const edited = first + 10;
    s.view(lay, first);
    s.end_frame();
    char letter = 'a';
    for (auto _ : state) {
        state.PauseTiming();
        // Type one more letter at the start of the edited line, and re-parse it.
        std::size_t const at = s.rope.line_start(edited);
        s.rope.insert(at, std::string_view(&letter, 1));
        letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
        s.lines[edited] = md::parse::parse_with(s.rope.line_text(edited), s.syntaxes).at(0);
        state.ResumeTiming();
        s.view(lay, first);
        state.PauseTiming();
        s.end_frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ViewAfterOneCharEdit)->Unit(benchmark::kMicrosecond);

void BM_ViewCold(benchmark::State& state)
{
    Setup s;
    layout::Layouter const lay = s.layouter();
    // Warm the glyphs once; then each view is of lines no galley was kept for.
    s.view(lay, 0);
    s.end_frame();
    s.end_frame();
    std::size_t first = 0;
    for (auto _ : state) {
        first = (first + IN_VIEW) % (LINES - IN_VIEW);
        s.view(lay, first);
        state.PauseTiming();
        s.end_frame();
        s.end_frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ViewCold)->Unit(benchmark::kMicrosecond);

void BM_UnchangedLine(benchmark::State& state)
{
    Setup s;
    layout::Layouter const lay = s.layouter();
    s.view(lay, 100);
    std::uint64_t allocations = 0;
    std::uint64_t laid_out = 0;
    for (auto _ : state) {
        std::uint64_t const before = wendle_perf::ALLOCATED.count;
        s.view(lay, 100);
        allocations += wendle_perf::ALLOCATED.count - before;
        laid_out += IN_VIEW;
    }
    state.counters["allocs_per_line"] = static_cast<double>(allocations) / static_cast<double>(laid_out);
    state.counters["lines"] = benchmark::Counter(static_cast<double>(laid_out), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UnchangedLine)->Unit(benchmark::kMicrosecond);

} // namespace
