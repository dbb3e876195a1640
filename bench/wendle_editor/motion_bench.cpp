// Caret motion, scrolling and the table reformat on large notes, warm (the
// note parsed, galleys of the lines involved cached as after a frame):
//   - Page Down with 100 carets spread over a 10,000-line note whose lines
//     wrap, over lines laid out before: a caret lays out the line it starts
//     on and the one it ends on, and passes those between by their rows;
//     and the first press on a note just opened, where every line is shaped;
//   - `scroll_by` one view height, on the 10,000-line note and on a 100-line
//     one: the walk must cost what the lines passed cost, not the note;
//   - `finish_edits` of a 200 × 6 table whose one row outgrew its column.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/texture_manager.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/layout/layouter.hpp"
#include "wendle_editor/motion.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

namespace layout = wendle_editor::layout;
using wendle_core::document::Selection;

constexpr float VIEW_HEIGHT = 800.0f;
constexpr float TEXT_SIZE = 16.0f;

std::string wrapped_note(std::size_t lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        if (i % 7 == 6) {
            text += '\n';
            continue;
        }
        text += "Line " + std::to_string(i)
            + " holds a paragraph long enough to wrap onto a second row and a third one in a column of this width, "
              "with <span style=\"color:red\">coloured</span> and **strong** words among the plain ones.\n";
    }
    return text;
}

struct Setup {
    explicit Setup(std::string const& text)
        : theme(wendle_ui::theme::Theme::dark())
        , editor(wendle_core::document::Document(text), 11)
    {
        editor.refresh_blocks(nullptr);
        editor.view_height = VIEW_HEIGHT;
        editor.font_size = TEXT_SIZE;
    }

    layout::Layouter layouter()
    {
        return layout::Layouter { .ctx = ctx, .theme = theme, .fonts = fonts, .images = images, .width = 640.0f };
    }

    void end_frame() { ctx.fonts().end_frame(textures); }

    gui::context::Context ctx;
    gui::TextureManager textures;
    wendle_ui::theme::Theme theme;
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::images::Images images;
    wendle_editor::Editor editor;
};

constexpr std::size_t PAGE_LINES = 10'000;
constexpr std::size_t CARETS = 100;
/// Page moves before the carets go back to where they started.
constexpr std::size_t PAGES = 8;

void spread_carets(wendle_editor::Editor& editor)
{
    std::vector<Selection> carets;
    rope::Rope const& text = editor.document.text();
    for (std::size_t i = 0; i < CARETS; ++i)
        carets.push_back(Selection::caret(text.line_start(i * (PAGE_LINES / CARETS)) + 10));
    editor.document.set_selections(std::move(carets));
}

void BM_PageDownHundredCarets(benchmark::State& state)
{
    Setup s(wrapped_note(PAGE_LINES));
    layout::Layouter const lay = s.layouter();
    std::size_t const rows = wendle_editor::motion::page_rows(VIEW_HEIGHT, TEXT_SIZE);
    // Every page walked first, as the frames that showed the carets there
    // would have laid their lines out; twice, since the first walk lays out
    // more lines than the toolkit keeps (it empties its cache when full), and
    // the second leaves only what later walks read.
    for (int round = 0; round < 2; ++round) {
        spread_carets(s.editor);
        for (std::size_t page = 0; page < PAGES; ++page)
            s.editor.move_vertical(lay, false, false, rows);
    }
    spread_carets(s.editor);
    std::uint64_t const laid_before = s.editor.lines_laid_out;
    std::size_t moves = 0;
    for (auto _ : state) {
        s.editor.move_vertical(lay, false, false, rows);
        // Back to the start before the carets run into one another.
        if (++moves % PAGES == 0) {
            state.PauseTiming();
            spread_carets(s.editor);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["lines_laid_out"] = benchmark::Counter(
        static_cast<double>(s.editor.lines_laid_out - laid_before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PageDownHundredCarets)->Unit(benchmark::kMicrosecond);

// The first press on a note just opened: no line the carets pass was laid
// out before, so every one of them is shaped.
void BM_PageDownHundredCaretsCold(benchmark::State& state)
{
    std::string const note = wrapped_note(PAGE_LINES);
    std::size_t const rows = wendle_editor::motion::page_rows(VIEW_HEIGHT, TEXT_SIZE);
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Setup>(note);
        layout::Layouter const lay = s->layouter();
        spread_carets(s->editor);
        state.ResumeTiming();
        s->editor.move_vertical(lay, false, false, rows);
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PageDownHundredCaretsCold)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScrollByAViewHeight(benchmark::State& state)
{
    std::size_t const lines = static_cast<std::size_t>(state.range(0));
    Setup s(wrapped_note(lines));
    layout::Layouter const lay = s.layouter();
    bool down = true;
    s.editor.top_line = 0;
    s.editor.top_offset = 0.0f;
    for (auto _ : state) {
        // Down and up again, so both notes scroll over the same lines.
        s.editor.scroll_by(lay, down ? VIEW_HEIGHT : -VIEW_HEIGHT);
        down = !down;
        benchmark::DoNotOptimize(s.editor.top_line);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScrollByAViewHeight)->Arg(100)->Arg(10'000)->Unit(benchmark::kMicrosecond);

std::string table_note(std::size_t rows)
{
    std::string text = "Before the table.\n\n| One | Two | Three | Four | Five | Six |\n"
                       "| --- | --- | ----- | ---- | ---- | --- |\n";
    for (std::size_t r = 0; r < rows; ++r)
        text += "| a   | b   | c     | d    | e    | f   |\n";
    return text + "\nAfter the table.\n";
}

void BM_FinishEditsOfAWideTable(benchmark::State& state)
{
    constexpr std::size_t ROWS = 200;
    std::string const note = table_note(ROWS);
    Setup s(note);
    // The first body row's first cell outgrows its column, as typing leaves it.
    std::string const outgrown = "| abcde | b   | c     | d    | e    | f   |";
    rope::Rope const& text = s.editor.document.text();
    std::size_t const row_line = 4;
    for (auto _ : state) {
        state.PauseTiming();
        (void)s.editor.document.replace_range(text.line_start(row_line), text.line_end(row_line), outgrown);
        s.editor.refresh_blocks(nullptr);
        s.editor.document.set_selection(Selection::caret(text.line_start(row_line) + 4));
        s.editor.stale_table = 2;
        state.ResumeTiming();
        s.editor.finish_edits();
        state.PauseTiming();
        if (s.editor.stale_table || text.line_text(3).rfind("| ----- |", 0) != 0)
            state.SkipWithError("the table wasn't reformatted");
        // Back to the narrow table for the next round.
        (void)s.editor.document.replace_range(0, s.editor.document.len_chars(), note);
        s.editor.refresh_blocks(nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FinishEditsOfAWideTable)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
