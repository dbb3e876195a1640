// A 200-row, 6-column table: measuring it whole, re-measuring the one row an
// edit changed, and laying out 50 of its rows in view with the measure and
// the galleys warm, as every frame of a scrolled-to table does; and a table
// of thousands of columns measured whole, which must take time in proportion
// to its cells.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/context.hpp"
#include "gui/texture_manager.hpp"
#include "rope/rope.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_editor/layout/layouter.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

namespace layout = wendle_editor::layout;
namespace md = wendle_core::markdown;

constexpr std::size_t BODY_ROWS = 200;
constexpr std::size_t IN_VIEW = 50;
/// The table starts below an opening paragraph and a blank line.
constexpr std::size_t FIRST = 2;
constexpr std::size_t EDITED = FIRST + 2 + 100;

std::string table_text()
{
    std::string text = "A table of the season's beds.\n\n"
                       "| Bed | Crop | Sown | Rows | Yield (kg) | Notes |\n"
                       "| :-- | --- | :-: | --: | --: | --- |\n";
    for (std::size_t i = 0; i < BODY_ROWS; ++i) {
        text += "| " + std::to_string(i + 1) + " | **Tomato** " + std::to_string(i % 7) + " | April "
            + std::to_string(1 + i % 28) + " | " + std::to_string(i % 12) + " | " + std::to_string(i * 3 % 97)
            + ".5 | staked, `pH 6.5`, watered deep" + (i % 5 == 0 ? " and mulched after rain" : "") + " |\n";
    }
    return text + "\nAfter the table.\n";
}

/// A header, a separator and one body row of `columns` columns, the cells
/// alternately plain and bold.
std::string wide_table_text(std::size_t columns)
{
    std::string text = "A wide table.\n\n|";
    for (std::size_t c = 0; c < columns; ++c)
        text += " c" + std::to_string(c) + " |";
    text += "\n|";
    for (std::size_t c = 0; c < columns; ++c)
        text += " --- |";
    text += "\n|";
    for (std::size_t c = 0; c < columns; ++c)
        text += c % 2 == 0 ? " v |" : " **v** |";
    return text + "\n";
}

struct Setup {
    explicit Setup(std::string text = table_text())
        : rope(std::move(text))
        , lines(md::parse::parse_with(rope.to_string(), syntaxes))
        , theme(wendle_ui::theme::Theme::dark())
    {
    }

    layout::Layouter layouter()
    {
        return layout::Layouter {
            .ctx = ctx, .theme = theme, .fonts = fonts, .images = images, .tables = cache, .width = 640.0f
        };
    }

    /// Types or deletes one letter in a cell of the edited row, keeping its
    /// parse current, so each re-measure sees a row that changed.
    void edit_row(bool grow)
    {
        std::size_t const at = rope.line_start(EDITED) + 2;
        if (grow)
            rope.insert(at, "9");
        else
            rope.remove(at, at + 1);
        md::LineInfo info = md::parse::parse_with(rope.line_text(EDITED), syntaxes).at(0);
        info.kind = md::LineKind::Table;
        lines[EDITED] = std::move(info);
    }

    void end_frame() { ctx.fonts().end_frame(textures); }

    md::syntax::SyntaxRegistry syntaxes;
    rope::Rope rope;
    std::vector<md::LineInfo> lines;
    gui::context::Context ctx;
    gui::TextureManager textures;
    wendle_ui::theme::Theme theme;
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::images::Images images;
    std::shared_ptr<layout::TableCache> cache = std::make_shared<layout::TableCache>();
};

// Measures the whole table afresh each time: the cache is emptied first.
void measure_table(benchmark::State& state, Setup& s)
{
    layout::Layouter const lay = s.layouter();
    std::size_t first = 0;
    lay.table_of(s.rope, s.lines, FIRST, first);
    for (auto _ : state) {
        s.cache->clear();
        benchmark::DoNotOptimize(lay.table_of(s.rope, s.lines, FIRST, first));
    }
}

void BM_TableMeasureWhole(benchmark::State& state)
{
    Setup s;
    measure_table(state, s);
}
BENCHMARK(BM_TableMeasureWhole)->Unit(benchmark::kMicrosecond);

void BM_TableMeasureWide(benchmark::State& state)
{
    Setup s(wide_table_text(static_cast<std::size_t>(state.range(0))));
    measure_table(state, s);
}
BENCHMARK(BM_TableMeasureWide)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_TableRemeasureOneRow(benchmark::State& state)
{
    Setup s;
    layout::Layouter const lay = s.layouter();
    std::size_t first = 0;
    lay.table_of(s.rope, s.lines, FIRST, first);
    bool grow = true;
    for (auto _ : state) {
        state.PauseTiming();
        s.edit_row(grow);
        grow = !grow;
        state.ResumeTiming();
        s.cache->rows_changed(FIRST, EDITED, EDITED + 1);
        benchmark::DoNotOptimize(lay.table_of(s.rope, s.lines, FIRST, first));
    }
}
BENCHMARK(BM_TableRemeasureOneRow)->Unit(benchmark::kMicrosecond);

void BM_TableRowsInViewWarm(benchmark::State& state)
{
    Setup s;
    layout::Layouter const lay = s.layouter();
    std::size_t const top = FIRST + 60;
    auto view = [&] {
        for (std::size_t line = top; line < top + IN_VIEW; ++line)
            benchmark::DoNotOptimize(lay.line_hiding(s.rope, s.lines, line, true, {}));
    };
    view();
    s.end_frame();
    for (auto _ : state) {
        view();
        state.PauseTiming();
        s.end_frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TableRowsInViewWarm)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
